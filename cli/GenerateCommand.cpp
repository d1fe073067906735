/*
 * Composes exercises from the parsed options and sends them either to standard output, one line
 * each, or into a single score. The subcommand's callback calls Run, which refuses clashing
 * options before composing, then either prints in a loop or goes through WriteScore to
 * WriteProgressionScore. That last step turns the chords into one CScore and hands it to the
 * writer of the chosen format. Bad combinations of options leave as CLI::ValidationError, failed
 * files and pictures as CFailure.
 */
#include "GenerateCommand.h"
#include "Failure.h"

#include "JsonOutput.h"
#include "StandardOutput.h"

#include "generator/TopicRules.h"
#include "output/Export.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"
#include "output/Notation.h"
#include "output/Score.h"
#include "output/Worksheet.h"

#include <iostream>
#include <memory>

namespace varto::cli {

namespace {

struct CGenerateCommand {
    CGenerateOptions options;
    std::string format = "text";
    std::string output;
    int tempo = kTempoSetting.initial;
    std::string language;
};

// The score drawn as a picture, by the module that draws (this program links no Qt).
void WriteScorePicture(const std::string& path, const CScore& score) {
    // Tested here because Run only asks that an output be named, so "-o -" with png or svg gets
    // this far.
    if (IsStandardOutputPath(path))
        throw CLI::ValidationError("--output", "a picture is written to a file, not to stdout");
    std::string error;
    const CPrintApi* print = PrintModule(error);
    if (!print)
        Fail("cannot draw the score: " + error);
    if (!print->writeScoreImage(score, path, error))
        Fail(error);
}

// Writes the progression as a MIDI file or a MusicXML score.
void WriteScore(const CGenerateCommand& g, const CComposition& c) {
    CExportSettings settings;
    // The values come from the composed core, not from g.options, because with --random the drawn
    // key, mode and meter replace the ones given.
    settings.topic = c.core.m_nTopic;
    settings.language = ChosenLanguage(g.language);
    settings.topicName = TopicName(c.core.m_nTopic, settings.language);
    settings.key = c.core.m_nKey;
    settings.mode = c.core.m_nMode;
    settings.meter = c.core.m_nMeter;
    settings.seed = c.seed;
    settings.voices.tempo = g.tempo;
    // c.key is null when KeyNamed found no spelling for the name in this mode; SpellKey then
    // chooses one from the pitch class and the mode.
    WriteProgressionScore(g.format, g.output, c.core.m_progression,
                          c.key ? *c.key : SpellKey(c.core.m_nKey, c.core.m_nMode != 0), settings);
}

void Run(const CGenerateCommand& g) {
    const bool score =
        g.format == "midi" || g.format == "musicxml" || g.format == "png" || g.format == "svg";
    if (score && g.output.empty())
        throw CLI::ValidationError("--output", "--format " + g.format + " needs -o FILE");
    if (score && g.options.count != 1)
        throw CLI::ValidationError("--count", "--format " + g.format + " writes one exercise");
    // For text and json the output may be absent or name standard output, which is where the lines
    // go anyway.
    if (!score && !g.output.empty() && !IsStandardOutputPath(g.output))
        throw CLI::ValidationError("--output",
                                   "-o FILE goes with --format midi, musicxml, png or svg");

    const std::uint32_t first = FirstSeed(g.options);
    if (score) {
        WriteScore(g, Compose(g.options, first));
        return;
    }
    const bool json = g.format == "json";
    std::string line; // one exercise's output, its buffer kept from one exercise to the next
    for (int i = 0; i < g.options.count; ++i) {
        // The sum is unsigned and wraps: with seed 4294967295 and a count of 2, the second
        // exercise uses seed 0.
        const CComposition c = Compose(g.options, first + static_cast<std::uint32_t>(i));
        const std::string text = BuildSequenceText(c.core.m_progression).text;
        line.clear();
        if (json)
            AppendCompositionJson(line, c, text);
        else
            line += text;
        line += '\n';
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        if (!StandardOutputGood())
            break; // reported as the program ends
    }
    std::cout.flush();
}

} // namespace

void WriteProgressionScore(const std::string& format, const std::string& output,
                           const std::vector<CChord>& chords, const CKeySpelling& key,
                           const CExportSettings& settings) {
    const CScore score = BuildScore(chords, key, settings.meter);
    // Pictures are taken out before the test for standard output, so WriteScorePicture can refuse
    // that path itself. Below this point each format other than "midi" is written as MusicXML.
    if (format == "png" || format == "svg") {
        WriteScorePicture(output, score);
        return;
    }
    if (IsStandardOutputPath(output)) { // checked as the program ends
        const std::string bytes =
            format == "midi" ? BuildMidiFile(score, settings) : BuildMusicXml(score, settings);
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    std::string error;
    const bool written = format == "midi" ? WriteMidiFile(output, score, settings, error)
                                          : WriteMusicXmlFile(output, score, settings, error);
    if (!written)
        Fail(error);
}

void AddGenerateCommand(CLI::App& app) {
    // The options bind to fields of this object and are filled during parsing, after this function
    // has returned; the callback's copy of the pointer keeps it alive until then.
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
    AddLanguageOption(*cmd, state->language, "Language of the MIDI file's and MusicXML's texts");
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
