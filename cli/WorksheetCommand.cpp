#include "WorksheetCommand.h"
#include "Failure.h"

#include "Options.h"
#include "generator/TopicRules.h"
#include "output/Export.h"
#include "output/MidiFile.h"
#include "output/Render.h"
#include "output/Score.h"
#include "output/Worksheet.h"

#include <filesystem>
#include <memory>
#include <string>

namespace varto::cli {

namespace {

struct CWorksheetCommand {
    CGenerateOptions options;
    std::string kind = "dictation";
    std::string title;
    std::string paper = "a4";
    std::string output;
    std::string answers;
    int tempo = kTempoSetting.initial;
    std::string language;
};

// "sheet.pdf", exercise 3 of 20, "wav" -> "sheet-03.wav" in the sheet's folder.
std::string SoundPath(const std::string& sheet, int number, int count, const char* suffix) {
    const std::filesystem::path path(sheet);
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    digits.insert(0, width - digits.size(), '0');
    return (path.parent_path() / (path.stem().string() + "-" + digits + "." + suffix)).string();
}

void Run(const CWorksheetCommand& w) {
    CWorksheet sheet;
    if (!WorksheetKindNamed(w.kind, sheet.kind))
        Fail("--kind: no such kind " + w.kind);
    sheet.title = w.title;
    sheet.letter = w.paper == "letter";
    sheet.language = ChosenLanguage(w.language);
    sheet.topicName = TopicName(w.options.topic - 1, sheet.language);

    // Compose first: nothing is written when an exercise cannot be made.
    const std::uint32_t first = FirstSeed(w.options);
    std::vector<CScore> scores;
    for (int i = 0; i < w.options.count; ++i) {
        const CComposition c = Compose(w.options, first + static_cast<std::uint32_t>(i));
        CWorksheetExercise e;
        e.chords = c.core.m_progression;
        e.key = c.key;
        e.meter = c.core.m_nMeter;
        e.seed = c.seed;
        sheet.exercises.push_back(std::move(e));
    }

    std::vector<std::uint32_t> seeds;
    for (const CWorksheetExercise& e : sheet.exercises)
        seeds.push_back(e.seed.value_or(0));
    sheet.code = WorksheetCode(seeds, sheet.kind);

    std::string reason;
    const CPrintApi* print = PrintModule(reason);
    if (!print)
        Fail("cannot print worksheets: " + reason);
    if (!print->writeWorksheetPdf(sheet, w.output, false, reason))
        Fail(reason, WriteFailureStatus(w.output));
    if (!w.answers.empty() && !print->writeWorksheetPdf(sheet, w.answers, true, reason))
        Fail(reason, WriteFailureStatus(w.answers));

    // A dictation is heard: each exercise as a WAV file to play in class and a MIDI file.
    if (sheet.kind != EWorksheetKind::Dictation)
        return;
    CVoiceSettings voices;
    voices.tempo = w.tempo;
    const int count = static_cast<int>(sheet.exercises.size());
    std::vector<CWavJob> sounds;
    for (int i = 0; i < count; ++i) {
        const CWorksheetExercise& e = sheet.exercises[static_cast<std::size_t>(i)];
        CExportSettings settings;
        settings.topic = w.options.topic - 1;
        settings.topicName = sheet.topicName;
        settings.language = sheet.language;
        settings.meter = e.meter;
        settings.seed = e.seed;
        settings.voices = voices;
        const CScore score = BuildScore(
            e.chords, e.key ? *e.key : SpellKey(e.chords.front().m_tonic, e.chords.front().m_minor),
            e.meter);
        const std::string midi = SoundPath(w.output, i + 1, count, "mid");
        if (!WriteMidiFile(midi, score, settings, reason))
            Fail(reason);
        sounds.push_back({e.chords, SoundPath(w.output, i + 1, count, "wav")});
    }
    // The sound files in parallel, one synthesizer a worker; the last chord of each rings out.
    if (!RenderProgressionsToWav(sounds, voices, kDictationRingMs, reason))
        Fail(reason);
}

} // namespace

void AddWorksheetCommand(CLI::App& app) {
    auto state = std::make_shared<CWorksheetCommand>();
    CLI::App* cmd = app.add_subcommand(
        "worksheet", "Print exercises for a class as a PDF sheet, and their answer key");
    AddGenerateOptions(*cmd, state->options);
    std::string kinds;
    for (const std::string& k : WorksheetKindNames())
        kinds += (kinds.empty() ? "" : ", ") + k;
    cmd->add_option("--kind", state->kind,
                    "What the sheet gives: " + kinds +
                        " (dictation also writes each exercise as WAV and MIDI beside the sheet)")
        ->check(CLI::IsMember(WorksheetKindNames()))
        ->capture_default_str();
    cmd->add_option("--title", state->title, "The title over every page");
    cmd->add_option("--paper", state->paper, "Paper size")
        ->check(CLI::IsMember({"a4", "letter"}))
        ->capture_default_str();
    cmd->add_option("-o,--output", state->output, "The sheet to write (PDF)")->required();
    cmd->add_option("--answers", state->answers, "The answer key to write (PDF)");
    cmd->add_option("--tempo", state->tempo, "Tempo of the dictation's sound files")
        ->check(RangeOf(kTempoSetting))
        ->capture_default_str();
    AddLanguageOption(*cmd, state->language, "Language of the sheet's and the files' texts");
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
