/*
 * Adds a `check` subcommand and does its work: the options parsed into one shared record reach
 * `Run` through the subcommand's callback. `Run` turns them into checker options, then takes the
 * inputs one at a time: read into a work, judged by `CheckWork`, given corrections if asked, and
 * printed as text, a JSON line or a CSV row. The JSON helpers and the text branch read the same
 * result, in which findings point to verticals by zero-based index. The exit status is thrown only
 * after the loop, so one unreadable input doesn't keep the others from being judged.
 */
#include "CheckCommand.h"
#include "Failure.h"

#include "Options.h"
#include "StandardOutput.h"

#include "checker/Checker.h"
#include "checker/Mend.h"
#include "checker/Readers.h"
#include "checker/Report.h"
#include "model/Text.h"

#include "output/Notation.h"
#include "output/Spelling.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace varto::cli {

namespace {

using Json = nlohmann::ordered_json;

// The options as typed. An empty string means the option was not given, which `Run` keeps apart
// from every explicit value, so that what the file says stands unless overridden.
struct CCheckCommand {
    std::vector<std::string> files;
    std::string notes;
    std::string style = StyleName(kStyleSetting.initial);
    int topic = 0; // 1..12; 0 none
    std::string key, mode, meter;
    std::string format = "text";
    std::string language;
    bool fix = false;
    std::string given; // the voice the exercise gave: bass or soprano; never corrected
};

// Null says that a correction was sought and none found; `ResultJson` leaves the key out
// altogether when none was sought. Voice names stay English whatever the findings' language, so
// that a program reading the output can match on them.
Json CorrectionJson(const CCheckResult& r, const CCorrection& c) {
    if (!c.found)
        return nullptr;
    Json chords = Json::array();
    // A correction may touch more than one chord. The old note's name is looked up in the judged
    // work, the new one is spelled from the replacement chord, and the chord's number counts from
    // 1 as in the findings.
    for (const CChordChange& change : c.chords) {
        Json notes = Json::array();
        for (const CNoteChange& n : change.notes)
            notes.push_back({{"voice", VoiceName(n.voice, ECheckLanguage::kEnglish)},
                             {"from", VerticalNoteName(r, change.vertical, n.voice)},
                             {"to", NoteName(SpellVoice(change.chord, n.voice))},
                             {"fromMidi", n.from},
                             {"toMidi", n.to}});
        chords.push_back({{"chord", change.vertical + 1},
                          {"symbol", varto::ChordSymbol(change.chord).Text()},
                          {"newSymbol", change.newSymbol},
                          {"notes", notes}});
    }
    return chords;
}

// The findings' language: --lang, else the locale's, as the window takes it.
ECheckLanguage Language(const CCheckCommand& c) {
    return ChosenLanguage(c.language) == ELanguage::Russian ? ECheckLanguage::kRussian
                                                            : ECheckLanguage::kEnglish;
}

// The lower figure is fixed because a meter is kept only as a number of beats: 3 gives "3/4".
std::string MeterText(int beats) {
    return std::to_string(beats) + "/4";
}

std::string Symbols(const CCheckResult& r, ECheckLanguage l) {
    std::string s;
    for (std::size_t i = 0; i < r.chords.size(); ++i) {
        if (i)
            s += " - ";
        s += ChordLineSymbol(r, static_cast<int>(i), l);
    }
    return s;
}

// Of the fields here only the name, the text and the advice follow the language asked for; the
// rule's id, the kind and the voices do not.
Json FindingJson(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    const CCheckRow& row = CheckRow(f.check);
    Json voices = Json::array();
    // Bit v stands for voice v, counted from the bass: a mask of 0x09 lists voices 0 and 3, the
    // bass and the soprano.
    for (int v = 0; v < 4; ++v)
        if (f.voices & (1u << v))
            voices.push_back(VoiceName(v, ECheckLanguage::kEnglish));
    Json chords = Json::array();
    // A negative index means no chord, so the array holds none, one or two numbers: first 2 and
    // second 3 come out as [3, 4].
    for (const int c : {f.first, f.second})
        if (c >= 0)
            chords.push_back(c + 1);
    Json j{{"rule", row.id},
           {"name", l == ECheckLanguage::kRussian ? row.russian : row.english},
           {"severity", SeverityPoints(row.severity)},
           {"kind", IsError(row.severity)                ? "error"
                    : row.severity == ESeverity::kRemark ? "remark"
                                                         : "note"},
           {"chords", chords}};
    // The first chord's own place comes before the place stored in the finding. The stored one
    // serves findings without a chord, such as an onset off the beat before any vertical was made;
    // with neither, both keys are left out.
    if (f.first >= 0) {
        const CVertical& v = r.work.verticals[static_cast<std::size_t>(f.first)];
        j["bar"] = v.bar;
        j["beat"] = v.beat;
    } else if (f.bar >= 0) {
        j["bar"] = f.bar;
        j["beat"] = f.beat;
    }
    j["voices"] = voices;
    if (f.standsFor != ECheck::kCount)
        j["fault"] = CheckRow(f.standsFor).id; // the fault a remark stands for
    j["text"] = FindingText(r, f, l);
    if (const std::string advice = FindingAdvice(f, l); !advice.empty())
        j["advice"] = advice;
    return j;
}

// `fixes` is null without --fix; otherwise it must run parallel to `r.findings`, since one index
// serves both.
Json ResultJson(const std::string& name, const CCheckResult& r, ECheckLanguage l,
                const std::vector<CCorrection>* fixes) {
    Json chords = Json::array();
    for (std::size_t i = 0; i < r.work.verticals.size(); ++i) {
        const CVertical& v = r.work.verticals[i];
        Json notes = Json::array();
        // Voices are known only when exactly four notes sound. Other verticals keep their entry
        // with an empty note list, so that the chord numbers in the findings still match positions
        // in this array.
        if (v.Complete())
            for (int k = 0; k < 4; ++k)
                notes.push_back(VerticalNoteName(r, static_cast<int>(i), k));
        Json chord{{"bar", v.bar},
                   {"beat", v.beat},
                   {"symbol", ChordSymbol(r, static_cast<int>(i))},
                   {"notes", notes}};
        // A chord read in a close key the music turns to names that key.
        if (const std::string key = ChordKey(r, static_cast<int>(i)); !key.empty())
            chord["key"] = key;
        chords.push_back(std::move(chord));
    }
    Json findings = Json::array();
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        Json j = FindingJson(r, r.findings[i], l);
        if (fixes && IsMendable(r.findings[i]))
            j["fix"] = CorrectionJson(r, (*fixes)[i]);
        findings.push_back(std::move(j));
    }
    // Only rules that were broken appear here, unlike the CSV, which needs a column for each rule.
    Json counts = Json::object();
    for (const CCheckRow& row : CheckRows())
        if (const int n = r.mark.counts[static_cast<std::size_t>(row.check)])
            counts[row.id] = n;
    return Json{{"file", name},
                {"key", KeyName(r.key)},
                {"meter", MeterText(r.beatsPerBar)},
                {"chords", chords},
                {"findings", findings},
                {"summary",
                 {{"findings", r.mark.findings},
                  {"remarks", r.mark.remarks},
                  {"counts", counts},
                  {"points", r.mark.points},
                  {"mark", r.mark.mark}}}};
}

std::string Csv(const std::string& field) {
    return CsvField(ValidUtf8(field));
}

void Run(const CCheckCommand& c) {
    if (c.files.empty() && c.notes.empty())
        throw CLI::ValidationError("FILE", "give one or more files, or --notes");
    CCheckOptions options;
    // The option counts topics from 1 and the checker from 0: topic 1 becomes 0, topic 12 becomes
    // 11, and no topic becomes -1.
    options.topic = c.topic - 1;
    options.strict = StyleNamed(c.style) == kStyleStrict;
    // "none" sets an explicit 0, which is not the same as leaving the option out: then the field
    // is untouched and the default told in the help applies.
    if (!c.given.empty())
        options.given = c.given == "bass" ? 0x01 : c.given == "soprano" ? 0x08 : 0;
    if (!c.key.empty())
        options.settings.tonic = KeyPitchClass(c.key);
    // "dur" is stored as false rather than left unset, so it overrides a file that says minor.
    if (!c.mode.empty())
        options.settings.minor = c.mode == "moll";
    // One digit is enough because the parser admits only 2/4, 3/4 and 4/4; a meter of two digits
    // would need real parsing here.
    if (!c.meter.empty())
        options.settings.beatsPerBar = c.meter[0] - '0';
    const ECheckLanguage language = Language(c);

    struct CInput {
        std::string name;
        bool notes;
    };
    std::vector<CInput> inputs;
    if (!c.notes.empty())
        inputs.push_back({"--notes", true});
    for (const std::string& f : c.files)
        inputs.push_back({f, false});

    bool bad = false, found = false;
    std::ostream& out = std::cout;
    // The rule columns come from `CheckRows()` in its own order, and the rows below walk the same
    // table, so the two loops must stay alike.
    if (c.format == "csv") {
        out << "file,status,key,meter,chords,findings,points,mark";
        for (const CCheckRow& row : CheckRows())
            out << ',' << row.id;
        out << '\n';
    }
    for (const CInput& input : inputs) {
        // Once the output has failed, the remaining inputs are not even read; the statuses
        // gathered so far are still thrown below.
        if (!StandardOutputGood())
            break; // main reports it
        CReadWork work;
        std::string error;
        // Note text is read with the user's meter, or two beats a bar when none is given.
        const bool read =
            input.notes
                ? ReadNoteText(c.notes, options.settings.beatsPerBar.value_or(2), work, error)
                : ReadWorkFile(input.name, work, error);
        // The reason goes to standard error in every format. JSON and CSV also get a line for the
        // input, so that a program reading them can see which one failed.
        if (!read) {
            bad = true;
            std::cerr << "varto-cli: " << input.name << ": " << error << '\n';
            if (c.format == "csv")
                out << Csv(input.name) << ",error: " << Csv(error) << '\n';
            else if (c.format == "json")
                out << Json{{"file", input.name}, {"error", error}}.dump(
                           -1, ' ', false, Json::error_handler_t::replace)
                    << '\n';
            continue;
        }
        work.source = input.name;
        // The work is moved into the check, so from here on it is to be read through `r.work`.
        const CCheckResult r = CheckWork(std::move(work), options);
        found = found || r.mark.findings > 0;
        std::vector<CCorrection> fixes;
        // Findings that can't be mended get an empty correction as a placeholder. Without it the
        // later entries would shift, and `fixes[i]` would belong to another finding.
        if (c.fix) {
            const CKeptVoices fixed = KeptVoices(r);
            for (std::size_t i = 0; i < r.findings.size(); ++i)
                fixes.push_back(IsMendable(r.findings[i])
                                    ? MendFinding(r, options, static_cast<int>(i), fixed)
                                    : CCorrection{});
        }
        // Indent -1 keeps the object on one line, as one line per file requires, and the replace
        // handler substitutes bytes that are not valid UTF-8, where the default would throw.
        if (c.format == "json") {
            out << ResultJson(input.name, r, language, c.fix ? &fixes : nullptr)
                       .dump(-1, ' ', false, Json::error_handler_t::replace)
                << '\n';
        } else if (c.format == "csv") {
            out << Csv(input.name) << ",ok," << Csv(KeyName(r.key)) << ','
                << MeterText(r.beatsPerBar) << ',' << r.work.verticals.size() << ','
                << r.mark.findings << ',' << r.mark.points << ',' << r.mark.mark;
            for (const CCheckRow& row : CheckRows())
                out << ',' << r.mark.counts[static_cast<std::size_t>(row.check)];
            out << '\n';
        } else {
            out << input.name << ": " << KeyName(r.key) << ", " << MeterText(r.beatsPerBar) << '\n';
            out << "  " << Symbols(r, language) << '\n';
            // The errors, then the remarks under their heading, then the notes.
            const bool ru = language == ECheckLanguage::kRussian;
            // The highest kind printed so far. A heading appears when the kind first rises to 2 or
            // 3, so kinds 0, 1, 2, 2, 3 get one before the first 2 and one before the 3. This
            // relies on the findings coming grouped in that order.
            int heading = 0;
            for (std::size_t i = 0; i < r.findings.size(); ++i) {
                const CFinding& f = r.findings[i];
                const ESeverity severity = CheckRow(f.check).severity;
                // An assumed key is a note by severity, yet it gets 0, so it prints without a
                // heading and with the errors' indent instead of under the non-chord tones.
                const int kind = IsError(severity)                ? 1
                                 : severity == ESeverity::kRemark ? 2
                                 : f.check == ECheck::kKeyAssumed ? 0
                                                                  : 3;
                if (kind > heading && kind >= 2)
                    out << "  "
                        << (kind == 2 ? (ru ? "замечания:" : "remarks:")
                                      : (ru ? "неаккордовые звуки:" : "non-chord tones:"))
                        << '\n';
                heading = std::max(heading, kind);
                out << (kind >= 2 ? "    " : "  ") << FindingText(r, f, language);
                if (const std::string advice = FindingAdvice(f, language); !advice.empty())
                    out << " — " << advice;
                out << '\n';
                // When no correction was found the line is still printed, without the "fix" label,
                // and `CorrectionText` supplies its wording.
                if (c.fix && IsMendable(f)) {
                    out << (kind >= 2 ? "      " : "    ");
                    if (fixes[i].found)
                        out << (ru ? "исправление: " : "fix: ");
                    out << CorrectionText(r, fixes[i], language) << '\n';
                }
            }
            out << "  " << SummaryText(r, language) << '\n';
        }
    }
    // Bad input outranks errors in the work: with one unreadable file and one full of mistakes the
    // status is that of bad input.
    if (bad)
        throw CExitStatus{kExitBadInput};
    if (found)
        throw CExitStatus{kExitFindings};
}

} // namespace

void AddCheckCommand(CLI::App& app) {
    // The options bind to fields of this record by reference and are filled during parsing, after
    // this function has returned. The callback's copy of the pointer keeps the record alive until
    // then.
    auto state = std::make_shared<CCheckCommand>();
    CLI::App* cmd = app.add_subcommand(
        "check",
        "Judge four-part writing (MusicXML, .mxl, MIDI or --notes) by the rules of the course. "
        "Exit status 0: no error (remarks, which a teacher may accept, are listed apart), 1: "
        "errors, 2: bad input. Mark: every error deducts from 100 points (serious 10, moderate "
        "5, minor 2); 95 and more give 5, 80 and more 4, 60 and more 3, less 2");
    // Not marked as required, because --notes alone is enough; `Run` refuses the command when both
    // are absent.
    cmd->add_option("files", state->files, "MusicXML (.musicxml, .xml, .mxl) or MIDI files");
    cmd->add_option("--notes", state->notes,
                    "The chords as text, bass first, chords separated by '|': "
                    "\"C3 G3 E4 C5 | D3 G3 F4 B4\" ('#' and 'b', or German names: Fis, Es, H)");
    cmd->add_option("--style", state->style, "Rules: rulebook, or strict for the strict rules too")
        ->check(CLI::IsMember({StyleName(kStyleRulebook), StyleName(kStyleStrict)}))
        ->capture_default_str();
    cmd->add_option("--topic", state->topic,
                    "Topic 1..12: also report chords the topic does not admit, and a missing "
                    "topic chord")
        ->check(CLI::Range(1, 12));
    // Collects the admitted names by pitch class, so that names of the same key stand together in
    // the list, and a name `KeyPitchClass` puts outside 0..11 is never offered.
    std::vector<std::string> keys;
    for (int pc = 0; pc < 12; ++pc)
        for (const char* name : {"C", "Cis", "Des", "D", "Dis", "Es", "E", "F", "Fis", "Ges", "G",
                                 "Gis", "As", "A", "Ais", "B", "H"})
            if (KeyPitchClass(name) == pc)
                keys.emplace_back(name);
    cmd->add_option("--key", state->key, "Tonic, over the file's key signature")
        ->check(CLI::IsMember(keys));
    cmd->add_option("--mode", state->mode, "Mode, over the file's")
        ->check(CLI::IsMember({"dur", "moll"}));
    cmd->add_option("--meter", state->meter, "Meter, over the file's time signature")
        ->check(CLI::IsMember({"2/4", "3/4", "4/4"}));
    cmd->add_option("--format", state->format, "text, json (one object a file, a line each) or csv")
        ->check(CLI::IsMember({"text", "json", "csv"}))
        ->capture_default_str();
    cmd->add_option("--lang,--language", state->language,
                    "Language of the findings: en or ru (default: the locale's)")
        ->check(CLI::IsMember({"en", "ru"}));
    cmd->add_flag("--fix", state->fix,
                  "For each finding, the nearest correction: the chord (or two) voiced anew with "
                  "the fewest notes changed, then the smallest moves, with nothing new found");
    cmd->add_option("--given", state->given,
                    "The voice the exercise gave (bass, soprano or none): its own line's faults "
                    "are remarks, and --fix never changes it (default: real music read with its "
                    "non-chord tones gives its soprano, an exercise of one chord a beat nothing)")
        ->check(CLI::IsMember({"bass", "soprano", "none"}));
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
