#include "GenerateCommand.h"

#include "StandardOutput.h"

#include "generator/TopicRules.h"
#include "output/Export.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"
#include "output/Notation.h"
#include "output/Score.h"
#include "output/Worksheet.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace varto::cli {

namespace {

using Json = nlohmann::ordered_json;

template <typename T, std::size_t N> Json Array(const T (&values)[N]) {
    Json a = Json::array();
    for (const T& v : values)
        a.push_back(v);
    return a;
}

Json ChordJson(const CChord& c) {
    Json notes = Json::array();
    for (short v = 0; v < 4; ++v)
        notes.push_back(c.GetNote(v));
    return Json{
        {"symbol", BuildSequenceText(&c, 1).text},
        {"root", c.m_root},
        {"size", c.m_size},
        {"inversion", c.m_inversion},
        {"extra", c.m_extra},
        {"melody", c.m_melody},
        {"spacing", c.m_spacing},
        {"omit", Array(c.m_omit)},
        {"doubled", Array(c.m_doubled)},
        {"tones", Array(c.m_tones)},
        {"voiceDegree", Array(c.m_voiceDegree)},
        {"scale", Array(c.m_scale)},
        {"tonic", c.m_tonic},
        {"minor", c.m_minor},
        {"notes", notes},
    };
}

Json CompositionJson(const CComposition& c, const std::string& text) {
    const CHarmonyCore& core = c.core;
    Json chords = Json::array();
    for (const CChord& chord : core.m_progression)
        chords.push_back(ChordJson(chord));
    return Json{
        {"settings",
         {{"topic", core.m_nTopic + 1},
          {"key", c.keyName},
          {"mode", core.m_nMode ? "moll" : "dur"},
          {"meter", core.m_nMeter ? "3/4" : "2/4"},
          {"length", core.m_nLength},
          {"style", core.m_nStyle == kStyleStrict ? "strict" : "spec"},
          {"seed", c.seed}}},
        {"text", text},
        {"attempts", c.result.attempts},
        {"chords", chords},
    };
}

struct CGenerateCommand {
    CGenerateOptions options;
    std::string format = "text";
    std::string output;
    int tempo = kTempoSetting.initial;
};

// The score drawn as a picture, by the module that draws (this program links no Qt).
void WriteScorePicture(const std::string& path, const CScore& score) {
    if (IsStandardOutputPath(path))
        throw CLI::ValidationError("--output", "a picture is written to a file, not to stdout");
    std::string error;
    const CPrintApi* print = PrintModule(error);
    if (!print)
        throw CLI::Error("WriteError", "cannot draw the score: " + error, 2);
    if (!print->writeScoreImage(score, path, error))
        throw CLI::Error("WriteError", error, 2);
}

// Writes the progression as a MIDI file or a MusicXML score.
void WriteScore(const CGenerateCommand& g, const CComposition& c) {
    CExportSettings settings;
    settings.topic = c.core.m_nTopic;
    settings.topicName = kTopicNames[c.core.m_nTopic];
    settings.key = c.core.m_nKey;
    settings.mode = c.core.m_nMode;
    settings.meter = c.core.m_nMeter;
    settings.seed = c.seed;
    settings.voices.tempo = g.tempo;
    const CScore score =
        BuildScore(c.core.m_progression,
                   c.key ? *c.key : SpellKey(c.core.m_nKey, c.core.m_nMode != 0), c.core.m_nMeter);
    if (g.format == "png" || g.format == "svg") {
        WriteScorePicture(g.output, score);
        return;
    }
    if (IsStandardOutputPath(g.output)) { // checked as the program ends
        const std::string bytes =
            g.format == "midi" ? BuildMidiFile(score, settings) : BuildMusicXml(score, settings);
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    std::string error;
    const bool written = g.format == "midi" ? WriteMidiFile(g.output, score, settings, error)
                                            : WriteMusicXmlFile(g.output, score, settings, error);
    if (!written)
        throw CLI::Error("WriteError", error, 2);
}

void Run(const CGenerateCommand& g) {
    const bool score =
        g.format == "midi" || g.format == "musicxml" || g.format == "png" || g.format == "svg";
    if (score && g.output.empty())
        throw CLI::ValidationError("--output", "--format " + g.format + " needs -o FILE");
    if (score && g.options.count != 1)
        throw CLI::ValidationError("--count", "--format " + g.format + " writes one exercise");
    if (!score && !g.output.empty() && !IsStandardOutputPath(g.output))
        throw CLI::ValidationError("--output",
                                   "-o FILE goes with --format midi, musicxml, png or svg");

    const std::uint32_t first = FirstSeed(g.options);
    if (score) {
        WriteScore(g, Compose(g.options, first));
        return;
    }
    for (int i = 0; i < g.options.count; ++i) {
        const CComposition c = Compose(g.options, first + static_cast<std::uint32_t>(i));
        const std::string text = BuildSequenceText(c.core.m_progression).text;
        if (g.format == "json")
            std::cout << CompositionJson(c, text).dump() << '\n';
        else
            std::cout << text << '\n';
        if (!StandardOutputGood())
            break; // reported as the program ends
    }
    std::cout.flush();
}

} // namespace

void AddGenerateCommand(CLI::App& app) {
    auto state = std::make_shared<CGenerateCommand>();
    CLI::App* cmd = app.add_subcommand("generate", "Compose progressions and print them");
    AddGenerateOptions(*cmd, state->options);
    cmd->add_option("--format", state->format,
                    "Output format: text or json lines on stdout, a MIDI file, a MusicXML score, "
                    "or the score as a PNG image or an SVG drawing")
        ->check(CLI::IsMember({"text", "json", "midi", "musicxml", "png", "svg"}))
        ->capture_default_str();
    cmd->add_option("-o,--output", state->output, "File to write (midi, musicxml, png, svg)");
    cmd->add_option("--tempo", state->tempo, "Tempo of the MIDI file, as playback takes it")
        ->check(RangeOf(kTempoSetting))
        ->capture_default_str();
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
