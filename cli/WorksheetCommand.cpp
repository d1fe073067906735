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
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace varto::cli {

namespace {

struct CWorksheetCommand {
    CGenerateOptions options;
    std::string kind = "dictation";
    std::string title;
    std::string paper = "a4";
    std::string output;
    std::string answers;
    std::string sounds; // the folder of the dictation's sound files, when not beside the sheet
    int tempo = kTempoSetting.initial;
    std::string language;
};

namespace fs = std::filesystem;

// "sheet", exercise 3 of 20, "wav" -> "sheet-03.wav" in `folder`.
std::string SoundPath(const fs::path& folder, const std::string& stem, int number, int count,
                      const char* suffix) {
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    digits.insert(0, width - digits.size(), '0');
    return (folder / (stem + "-" + digits + "." + suffix)).string();
}

// A sheet written to standard output or to a device (a pipe, /dev/stdout) has no folder the
// sound files could go beside. (A folder named as the sheet fails as the sheet is written.)
bool IsRegularPlace(const std::string& path) {
    if (path == "-")
        return false;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return ec || (st.type() != fs::file_type::character && st.type() != fs::file_type::block &&
                  st.type() != fs::file_type::fifo && st.type() != fs::file_type::socket);
}

// What names one file, links and all: the device and inode of a file that is there, else the
// path with every link of its folders resolved. Standard output is one file however named.
std::string FileIdentity(const std::string& path) {
    if (path == "-")
        return FileIdentity("/dev/stdout");
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    // A link to a file yet to be written names that file.
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++depth) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return "path " + (ec ? p.string() : resolved.string());
}

// The files the command has written, removed again when it fails halfway.
class CMadeFiles {
public:
    ~CMadeFiles() {
        if (m_done)
            return;
        for (const std::string& path : m_paths) {
            std::error_code ec;
            if (fs::is_regular_file(path, ec))
                fs::remove(path, ec);
        }
    }
    void Made(const std::string& path) {
        if (path != "-")
            m_paths.push_back(path);
    }
    void Done() { m_done = true; }

private:
    std::vector<std::string> m_paths;
    bool m_done = false;
};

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

    // Every file the command is to write, named before any is written: two outputs that are
    // one file would write one over the other.
    const bool dictation = sheet.kind == EWorksheetKind::Dictation;
    const int count = static_cast<int>(sheet.exercises.size());
    std::vector<std::string> sounds; // MIDI and WAV of each exercise in turn
    if (dictation) {
        if (!w.sounds.empty()) {
            std::error_code ec;
            if (!fs::is_directory(w.sounds, ec))
                Fail("--sounds: " + w.sounds + " is no folder");
            const std::string stem =
                IsRegularPlace(w.output) ? fs::path(w.output).stem().string() : "exercise";
            for (int i = 0; i < count; ++i)
                for (const char* suffix : {"mid", "wav"})
                    sounds.push_back(SoundPath(w.sounds, stem, i + 1, count, suffix));
        } else if (IsRegularPlace(w.output)) {
            const fs::path sheetPath(w.output);
            for (int i = 0; i < count; ++i)
                for (const char* suffix : {"mid", "wav"})
                    sounds.push_back(SoundPath(sheetPath.parent_path(), sheetPath.stem().string(),
                                               i + 1, count, suffix));
        }
    }
    std::vector<std::pair<std::string, std::string>> outputs = {{w.output, "-o"}};
    if (!w.answers.empty())
        outputs.push_back({w.answers, "--answers"});
    for (const std::string& sound : sounds)
        outputs.push_back({sound, "a sound file"});
    std::map<std::string, std::string> seen;
    for (const auto& [path, what] : outputs) {
        const std::string named = what + " " + path;
        const auto [it, fresh] = seen.emplace(FileIdentity(path), named);
        if (!fresh)
            Fail(named + " is the same file as " + it->second +
                 ": each output needs a file of its own");
    }
    if (dictation && sounds.empty())
        std::cerr << "varto-cli: the sound files are not written: the sheet goes to " << w.output
                  << "; name their folder with --sounds DIR\n";

    std::string reason;
    const CPrintApi* print = PrintModule(reason);
    if (!print)
        Fail("cannot print worksheets: " + reason);
    CMadeFiles made;
    made.Made(w.output);
    if (!print->writeWorksheetPdf(sheet, w.output, false, reason))
        Fail(reason, WriteFailureStatus(w.output));
    if (!w.answers.empty()) {
        made.Made(w.answers);
        if (!print->writeWorksheetPdf(sheet, w.answers, true, reason))
            Fail(reason, WriteFailureStatus(w.answers));
    }

    // A dictation is heard: each exercise as a WAV file to play in class and a MIDI file.
    CVoiceSettings voices;
    voices.tempo = w.tempo;
    std::vector<CWavJob> wavs;
    for (std::size_t i = 0; i < sounds.size() / 2; ++i) {
        const CWorksheetExercise& e = sheet.exercises[i];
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
        const std::string& midi = sounds[2 * i];
        made.Made(midi);
        if (!WriteMidiFile(midi, score, settings, reason))
            Fail(reason);
        made.Made(sounds[2 * i + 1]);
        wavs.push_back({e.chords, sounds[2 * i + 1]});
    }
    // The sound files in parallel, one synthesizer a worker; the last chord of each rings out.
    if (!RenderProgressionsToWav(wavs, voices, kDictationRingMs, reason))
        Fail(reason);
    made.Done();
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
    cmd->add_option("--sounds", state->sounds,
                    "The folder for the dictation's sound files (by default beside the sheet; "
                    "needed when the sheet goes to standard output or a device)");
    cmd->add_option("--tempo", state->tempo, "Tempo of the dictation's sound files")
        ->check(RangeOf(kTempoSetting))
        ->capture_default_str();
    AddLanguageOption(*cmd, state->language, "Language of the sheet's and the files' texts");
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
