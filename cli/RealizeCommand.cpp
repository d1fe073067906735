/*
 * Registers the `realize` command and carries out one run of it. The parsed options land in one
 * shared CRealizeCommand, and the callback hands that to Run. The given line can come from typed
 * symbols or notes, from a file, or from a recomposed worksheet exercise; Run brings them all to
 * one CRealizeRequest with a parallel list of texts for the failure message. A file's voice is
 * first turned back into note names, so it passes through the same parser as typed notes, while a
 * worksheet exercise arrives as finished chords. Realize then yields solutions, written as text,
 * JSON or a score, or a failure that is explained on stderr.
 */
#include "RealizeCommand.h"
#include "Failure.h"
#include "model/Settings.h"

#include "GenerateCommand.h"
#include "JsonWriter.h"
#include "Options.h"
#include "StandardOutput.h"

#include "dictation/Answer.h"
#include "generator/RealizeText.h"
#include "generator/Realizer.h"
#include "generator/TopicRules.h"
#include "model/Degrees.h"
#include "output/AtomicFile.h"
#include "output/Notation.h"
#ifdef VARTO_HAVE_CHECK_COMMAND
#include "checker/GivenLine.h"
#include "checker/Readers.h"
#endif

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <sstream>

namespace varto::cli {

namespace {

// One run's options and what is derived from them. ReadGivenLine and ReadWorksheetExercise write
// their results back into the same members the command line filled, so Run must check for
// conflicting sources before it calls them.
struct CRealizeCommand {
    // Alternatives: Run accepts exactly one source. ReadGivenLine fills bass or soprano from a
    // file.
    std::string degrees, bass, soprano;
    std::string file;  // a score or MIDI file with the given voice
    std::string given; // which voice the file gives: bass or soprano (else by its register)
    // Kept for their count(): the key, mode and meter strings hold defaults, so their values alone
    // can't tell whether the user typed them. ReadGivenLine needs to know, because a typed value
    // outranks the file's.
    CLI::Option* keyOption = nullptr;
    CLI::Option* modeOption = nullptr;
    CLI::Option* meterOption = nullptr;
    // The exercise's topic, key, mode, meter and style; for a worksheet's exercise also the
    // sheet's length, draw and seed.
    CGenerateOptions options;
    // Applies to text and json; the score formats ask for a single solution.
    int solutions = 1;
    std::string format = "text";
    std::string output;
    int tempo = kTempoSetting.initial;
    std::string language;
    // An exercise of a worksheet: the sheet's kind (its options, as `worksheet` took them, are
    // those above) and the exercise's number.
    std::string worksheet;
    int exercise = 1;
    // Parallel to sheetTexts: entry i of both describes chord i.
    std::vector<CGivenChord> sheetGiven; // what the sheet gives, once composed
    std::vector<CGivenText> sheetTexts;
};

// Semitones above C for the letters C D E F G A B, indexed by the letter's position in kLetters.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// A note name with its octave, C4 middle C: English (C#4, Bb2) or German (Fis4, Es3, H2);
// -1 when the token is no note.
int ParseNoteName(std::string_view token) {
    // Also catches a token such as ":6", whose note name before the colon is empty.
    if (token.empty())
        return -1;
    // The letter's case is ignored, so "fis4" reads like "Fis4". The cast to unsigned char is
    // required: toupper is undefined for negative char values.
    const char head = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    static constexpr std::string_view kLetters = "CDEFGAB";
    int letter = -1;
    // H and B both give letter 6, B natural: "H2" and "B2" are 47, and B flat has to be written
    // "Bb2" (46).
    if (head == 'H')
        letter = 6;
    else if (const auto p = kLetters.find(head); p != std::string_view::npos)
        letter = static_cast<int>(p);
    else
        return -1;
    std::size_t i = 1;
    int alter = 0;
    // Can't throw at the end of the token: substr accepts a start equal to the size, and i
    // advances only past text that has just matched.
    const auto at = [&](std::string_view s) { return token.substr(i, s.size()) == s; };
    // Collects accidentals until something else follows, so doubled ones add up: "Fisis4" and
    // "F##4" both reach alter 2.
    for (;;) {
        if (at("#")) {
            ++alter;
            ++i;
        } else if (at("is")) {
            ++alter;
            i += 2;
        } else if (at("es")) {
            --alter;
            i += 2;
        } else if (i == 1 && (letter == 2 || letter == 5) && at("s")) {
            // German drops the e after E and A. With i == 1 the bare s counts only directly after
            // the letter, so "Eses3" reads as s and then es, two flats.
            --alter; // Es, As
            ++i;
        } else if (at("b")) {
            --alter;
            ++i;
        } else {
            break;
        }
    }
    // A name without an octave is refused, as is anything beyond a double sharp or double flat.
    if (i >= token.size() || alter < -2 || alter > 2)
        return -1;
    int octave = 0;
    for (; i < token.size(); ++i) {
        // The test on octave comes before the multiplication, so a third significant digit is
        // refused and the number can't overflow.
        if (!std::isdigit(static_cast<unsigned char>(token[i])) || octave > 9)
            return -1;
        octave = octave * 10 + (token[i] - '0');
    }
    // Octave 4 starts at 60: "Fis4" gives 12 * 5 + 5 + 1 = 66. The lowest result is 10 (C double
    // flat in octave 0), so no note collides with the -1 that means failure.
    return 12 * (octave + 1) + kLetterPitch[static_cast<std::size_t>(letter)] + alter;
}

// Splits at blanks, tabs, newlines, bar strokes and commas. Runs of separators yield no empty
// tokens, so "C3 | D3, E3" gives three notes.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string t;
    // The added blank ends the last token, which would otherwise never be pushed.
    for (const char ch : line + " ") {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '|' || ch == ',') {
            if (!t.empty())
                out.push_back(t);
            t.clear();
        } else {
            t += ch;
        }
    }
    return out;
}

// A figure of figured bass, with its accidentals: "6", "6/4", "7", "6/5", "4/3", "2" (or
// "4/2"), "9", "5/3"; "#" or "b" alone raise or lower the third, "#6", "6#", "b7" the tone the
// number names; "n" is a natural. False for anything else.
bool ParseFigure(std::string figure, int bass, int tonic, bool minor, CGivenChord& g) {
    // Keeps the slashes during the scan, because a slash before an accidental shows that it
    // belongs to the number still to come, as in "6/#5".
    std::string digits;
    std::vector<std::pair<int, int>> accidentals; // (number, alteration)
    int pending = 0;
    bool pendingSet = false;
    for (std::size_t i = 0; i < figure.size(); ++i) {
        const char ch = figure[i];
        if (ch == '#' || ch == 'b' || ch == 'n' || ch == '+') {
            const int alter = ch == 'b' ? -1 : ch == 'n' ? 0 : 1;
            // After a number it belongs to it ("6#"), before one to the next ("#6").
            if (!digits.empty() && digits.back() != '/' && (i == 0 || figure[i - 1] != '/') &&
                !(i + 1 < figure.size() &&
                  std::isdigit(static_cast<unsigned char>(figure[i + 1])))) {
                // Reached when a number stands before the accidental and none directly after it:
                // "6#" records (6, 1). In "6#5" a digit follows, so the sharp waits for the 5.
                accidentals.emplace_back(digits.back() - '0', alter);
            } else {
                // Held until the next digit. If none comes, it goes to the third after the loop.
                pending = alter;
                pendingSet = true;
            }
        } else if (std::isdigit(static_cast<unsigned char>(ch))) {
            digits += ch;
            if (pendingSet) {
                accidentals.emplace_back(ch - '0', pending);
                pendingSet = false;
            }
        } else if (ch == '/') {
            digits += ch;
        } else {
            return false;
        }
    }
    if (pendingSet)
        accidentals.emplace_back(3, pending); // an accidental alone is the third's
    std::string plain;
    // Without slashes "6/4" and "64" match the same table entry.
    for (const char ch : digits)
        if (ch != '/')
            plain += ch;
    struct CFigure {
        const char* text;
        int size, inversion;
    };
    // Size is the number of chord tones (3 triad, 4 seventh chord, 5 ninth chord). Inversion tells
    // which chord tone lies in the bass, 0 being the root. The empty text is the plain five-three
    // chord that Run passes for a note without a figure.
    static constexpr std::array<CFigure, 14> kFigures = {{{"", 3, 0},
                                                          {"5", 3, 0},
                                                          {"53", 3, 0},
                                                          {"3", 3, 0},
                                                          {"6", 3, 1},
                                                          {"63", 3, 1},
                                                          {"64", 3, 2},
                                                          {"7", 4, 0},
                                                          {"753", 4, 0},
                                                          {"65", 4, 1},
                                                          {"43", 4, 2},
                                                          {"2", 4, 3},
                                                          {"42", 4, 3},
                                                          {"9", 5, 0}}};
    bool known = false;
    for (const CFigure& f : kFigures)
        if (plain == f.text) {
            g.size = f.size;
            g.inversion = f.inversion;
            known = true;
        }
    if (!known)
        return false;
    // The accidental alters the tone of the key's own scale (natural minor in moll) that
    // stands that many steps above the bass.
    CChord scale;
    scale.m_tonic = static_cast<std::int16_t>(tonic);
    scale.m_minor = minor ? 1 : 0;
    scale.FillScale();
    // Stays -1 when the bass note is foreign to the key's scale. Such a note is still accepted
    // with a plain figure; only an accidental needs the degree to count from.
    int bassDegree = -1;
    for (int d = 0; d < 7; ++d)
        if (scale.m_scale[d] == Mod12(bass))
            bassDegree = d;
    for (const auto& [number, alter] : accidentals) {
        if (number < 2 || number > 9)
            return false;
        // A number counts the bass itself as 1, so a third is two steps up, and 9 falls on the
        // same step as 2.
        const int steps = Mod7(number - 1);
        if (bassDegree < 0)
            return false;
        // Example: in a moll the bass E with "#" has degree 4; two steps up is degree 6, G (7),
        // and the sharp makes it 8, G sharp. With "n" the alteration is 0, which pins the scale's
        // own tone. The result is a pitch class, without an octave.
        g.pitchAbove[static_cast<std::size_t>(steps)] =
            Mod12(scale.m_scale[Mod7(bassDegree + steps)] + alter);
    }
    return true;
}

// Builds the error and leaves the throw to the caller. The index counts from 0, the message from
// 1.
CLI::ValidationError BadToken(const std::string& option, std::size_t index,
                              const std::string& token, const std::string& what) {
    return CLI::ValidationError(option, "chord " + std::to_string(index + 1) + ": \"" + token +
                                            "\" is not " + what);
}

// Writes one solution as three lines: the chord symbols, the notes with chords parted by strokes,
// and the cost. The number stands in front only when there are several solutions.
void WriteText(std::ostream& out, const CRealization& r, const CKeySpelling& key, int number,
               int count) {
    if (count > 1)
        out << number << ". ";
    out << BuildSequenceText(r.chords).text << '\n';
    std::string notes;
    for (std::size_t i = 0; i < r.chords.size(); ++i) {
        if (i)
            notes += " | ";
        for (int v = 0; v < 4; ++v) {
            if (v)
                notes += ' ';
            notes += NoteName(SpellVoice(r.chords[i], v, key));
        }
    }
    out << notes << '\n';
    out << "cost " << r.cost.total;
    // The first cost part follows a colon and the rest commas; parts that are 0 are left out, so a
    // total without parts ends after its number.
    bool first = true;
    for (int c = 0; c < kCostCount; ++c)
        if (const int n = r.cost.parts[static_cast<std::size_t>(c)]) {
            out << (first ? ": " : ", ") << CostName(static_cast<ECost>(c)) << ' ' << n;
            first = false;
        }
    out << '\n';
}

// Writes one solution as a single line of JSON, so that several solutions make one object per
// line. Unlike the text form it lists cost parts that are 0 too, which keeps the same members in
// every object.
void WriteJson(std::ostream& out, const CRealization& r, const CRealizeCommand& c,
               const CKeySpelling& key) {
    std::string line;
    CJsonWriter w(line);
    w.BeginObject();
    w.Key("settings");
    w.BeginObject();
    w.Member("topic", c.options.topic);
    w.Member("key", c.options.key);
    w.Member("mode", c.options.mode);
    w.Member("meter", c.options.meter);
    // The number of chords realised, not --length, which belongs to the worksheet's composition.
    w.Member("length", static_cast<int>(r.chords.size()));
    w.Member("style", c.options.style);
    w.EndObject();
    w.Member("text", BuildSequenceText(r.chords).text);
    w.Key("cost");
    w.BeginObject();
    w.Member("total", r.cost.total);
    for (int k = 0; k < kCostCount; ++k)
        w.Member(CostId(static_cast<ECost>(k)), r.cost.parts[static_cast<std::size_t>(k)]);
    w.EndObject();
    w.Key("chords");
    w.BeginArray();
    for (const CChord& chord : r.chords) {
        w.BeginObject();
        w.Member("symbol", BuildSequenceText(&chord, 1).text);
        w.Key("notes");
        w.BeginArray();
        for (short v = 0; v < 4; ++v)
            w.Value(chord.GetNote(v));
        w.EndArray();
        w.Key("names");
        w.BeginArray();
        for (int v = 0; v < 4; ++v)
            w.Value(NoteName(SpellVoice(chord, v, key)));
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

#ifdef VARTO_HAVE_CHECK_COMMAND
// The line a file gives: one voice alone (or a finished work, of which the given voice is
// taken), as a line of note names for the bass or the soprano; the file's key, mode and meter
// where the command line does not give them.
void ReadGivenLine(CRealizeCommand& c) {
    // Fields are set only for options the user typed; the others keep their defaults, and after
    // reading they are taken from the line that comes back.
    CWorkSettings settings;
    if (c.keyOption->count())
        settings.tonic = KeyPitchClass(c.options.key);
    if (c.modeOption->count())
        settings.minor = c.options.mode == "moll";
    if (c.meterOption->count())
        settings.beatsPerBar = c.options.meter == "4/4" ? 4 : c.options.meter == "3/4" ? 3 : 2;
    CGivenLine line;
    std::string error;
    if (!ReadGivenLine(c.file, settings,
                       c.given.empty()     ? -1
                       : c.given == "bass" ? 0
                                           : 3,
                       line, error))
        throw CLI::Error("ReadError", c.file + ": " + error, 2);
    const CCheckKey& key = line.key;
    std::string text;
    // Run parses these names again with Tokens and ParseNoteName, so they must stay in a form that
    // ParseNoteName accepts, and the blank must stay between them.
    for (const int n : line.notes)
        text += MidiNoteName(n) + " ";
    (line.voice == 0 ? c.bass : c.soprano) = text;
    if (!c.keyOption->count()) {
        c.options.key = KeyName(key.tonic);
        if (const char* name = varto::KeyName(key)) {
            // The key as the file writes it (Ges, not Fis), where it is one of the key list.
            std::string tonic(name);
            // Cuts off what follows the tonic's name and raises its first letter, the form the
            // --key list is compared with. The name replaces the default spelling only if its
            // pitch class matches.
            tonic = tonic.substr(0, tonic.find(' '));
            if (!tonic.empty())
                tonic[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(tonic[0])));
            if (KeyPitchClass(tonic) == key.tonic)
                c.options.key = tonic;
        }
    }
    if (!c.modeOption->count())
        c.options.mode = key.minor ? "moll" : "dur";
    // Meters are numbered from 0 for 2/4, so three beats give index 1, 3/4. Run uses the same
    // numbering for the request.
    if (!c.meterOption->count())
        c.options.meter = MeterName(line.beatsPerBar - 2);
}
#endif

// What a chord's symbol fixes: its root, size, inversion, added tone and marks.
void GiveSymbol(const CChord& chord, CGivenChord& g) {
    g.root = chord.m_root;
    g.size = chord.m_size;
    g.inversion = chord.m_inversion;
    g.extra = chord.m_extra;
    g.marks = ChordMarks(chord);
}

// Composes exercise N of a worksheet again, as `worksheet` composed it (the i-th exercise from
// seed + i - 1), and takes what its kind gives the student: the bass with its symbols, the
// melody, or the symbols. The key, mode, meter and topic become the exercise's.
void ReadWorksheetExercise(CRealizeCommand& c) {
    // The seed has a value even when none was typed, so the flag decides. Without the sheet's own
    // seed a different exercise would be composed.
    if (!c.options.seedGiven)
        throw CLI::ValidationError("--seed", "--worksheet needs the sheet's --seed (the answer "
                                             "key prints each exercise's seed)");
    const CComposition composed =
        Compose(c.options, c.options.seed + static_cast<std::uint32_t>(c.exercise - 1));
    const std::vector<CChord>& chords = composed.core.m_progression;
    if (composed.result.aborted || chords.empty() || chords.front().m_tonic < 0)
        throw CLI::Error("ComposeError", "the exercise could not be composed", 2);
    // Must follow Compose, which reads the options as the worksheet took them. From here on they
    // describe the exercise, and Run builds its request and output from them.
    c.options.key = composed.keyName;
    c.options.mode = composed.core.m_nMode ? "moll" : "dur";
    c.options.meter = MeterName(composed.core.m_nMeter);
    for (const CChord& chord : chords) {
        CGivenChord g;
        CGivenText t;
        if (c.worksheet == "bass") {
            // Voice 0 is the bass and voice 3 the soprano. The number stored with the text is that
            // voice, or -1 where only a symbol is given.
            g.note[0] = chord.GetNote(0);
            GiveSymbol(chord, g);
            t = {MidiNoteName(g.note[0]) + " " + ChordSymbol(chord).Text(), 0};
        } else if (c.worksheet == "soprano") {
            g.note[3] = chord.GetNote(3);
            t = {MidiNoteName(g.note[3]), 3};
        } else {
            GiveSymbol(chord, g);
            t = {ChordSymbol(chord).Text(), -1};
        }
        c.sheetGiven.push_back(g);
        c.sheetTexts.push_back(t);
    }
}

// Settles the source of the line, checks the output options, builds the request, realises it and
// writes the result. Bad input throws a CLI error and a line without a realisation throws an exit
// status, in both cases before any result is written.
void Run(CRealizeCommand& c) {
    // The conflict tests come before the readers, because ReadGivenLine fills bass or soprano
    // itself and a later test would take that for a typed line.
    if (!c.worksheet.empty()) {
        if (!c.file.empty() || !c.degrees.empty() || !c.bass.empty() || !c.soprano.empty())
            throw CLI::ValidationError("--worksheet",
                                       "give a worksheet's exercise or a line, not both");
        ReadWorksheetExercise(c);
    }
    if (!c.file.empty()) {
        if (!c.degrees.empty() || !c.bass.empty() || !c.soprano.empty())
            throw CLI::ValidationError("FILE", "give a file or a line, not both");
#ifdef VARTO_HAVE_CHECK_COMMAND
        ReadGivenLine(c);
#else
        throw CLI::ValidationError("FILE", "this build reads no files (built without the checker)");
#endif
    }
    // Each source counts as 0 or 1, so both no line and two lines are refused here. A file counts
    // through the voice it filled.
    const int lines =
        !c.degrees.empty() + !c.bass.empty() + !c.soprano.empty() + !c.sheetGiven.empty();
    if (lines != 1)
        throw CLI::ValidationError("--degrees",
                                   "give one line: --degrees, --bass, --soprano or a file");
    const bool score =
        c.format == "midi" || c.format == "musicxml" || c.format == "png" || c.format == "svg";
    if (score && c.output.empty())
        throw CLI::ValidationError("--output", "--format " + c.format + " needs -o FILE");
    // Text and json go to stdout, so -o is tolerated here only when it names standard output.
    if (!score && !c.output.empty() && !IsStandardOutputPath(c.output))
        throw CLI::ValidationError("--output",
                                   "-o FILE goes with --format midi, musicxml, png or svg");

    CRealizeRequest request;
    request.key = KeyPitchClass(c.options.key);
    request.mode = c.options.mode == "moll" ? 1 : 0;
    // Meter and mode need no error branch: the option checks admit just the listed names, so what
    // remains is 2/4 or dur. The topic is 1-based on the command line and 0-based in the request.
    request.meter = c.options.meter == "4/4" ? 2 : c.options.meter == "3/4" ? 1 : 0;
    request.topic = c.options.topic - 1;
    request.strict = StyleNamed(c.options.style) == kStyleStrict;
    request.solutions = score ? 1 : c.solutions;
    std::vector<CGivenText> given;

    if (!c.sheetGiven.empty()) {
        request.given = c.sheetGiven;
        given = c.sheetTexts;
    } else if (!c.degrees.empty()) {
        const std::vector<CAnswerChord> chords = ParseAnswer(c.degrees);
        for (std::size_t i = 0; i < chords.size(); ++i) {
            const CDegreeSymbol& s = chords[i].symbol;
            if (!s.Readable())
                throw BadToken("--degrees", i, chords[i].typed, "a chord symbol");
            CGivenChord g;
            g.root = s.degree;
            // Gives the same size and inversion as ParseFigure's table, so a symbol and a figured
            // bass describe a chord alike.
            switch (s.figure) {
            case EFigure::kNone:
                g.size = 3, g.inversion = 0;
                break;
            case EFigure::k6:
                g.size = 3, g.inversion = 1;
                break;
            case EFigure::k64:
                g.size = 3, g.inversion = 2;
                break;
            case EFigure::k7:
                g.size = 4, g.inversion = 0;
                break;
            case EFigure::k65:
                g.size = 4, g.inversion = 1;
                break;
            case EFigure::k43:
                g.size = 4, g.inversion = 2;
                break;
            case EFigure::k2:
                g.size = 4, g.inversion = 3;
                break;
            case EFigure::k9:
                g.size = 5, g.inversion = 0;
                break;
            }
            // An added tone is stored as steps above the root, one less than its number: 4 becomes
            // 3 and 6 becomes 5. Without one it is -1.
            g.extra = s.addedTone == 4 ? 3 : s.addedTone == 6 ? 5 : -1;
            g.marks = s.marks;
            request.given.push_back(g);
            given.push_back({chords[i].typed, -1});
        }
    } else {
        const bool bass = !c.bass.empty();
        const std::vector<std::string> tokens = Tokens(bass ? c.bass : c.soprano);
        // A figured bass: once any note has a figure, a note without one is a five-three chord.
        bool figured = false;
        // Has to look at the whole line first: in "C3 A2:6" the figure on the second note already
        // makes the first a five-three chord. In a line without any colon the chords stay open and
        // only the bass notes are fixed.
        for (const std::string& t : tokens)
            figured = figured || t.find(':') != std::string::npos;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            const std::size_t colon = t.find(':');
            // Without a colon, find gives npos and substr returns the whole token.
            const std::string name = t.substr(0, colon);
            const int midi = ParseNoteName(name);
            const std::string option = bass ? "--bass" : "--soprano";
            if (midi < 0)
                throw BadToken(option, i, t, "a note (C3, F#2, Bb2, Fis3)");
            CGivenChord g;
            g.note[bass ? 0 : 3] = midi;
            if (bass && figured &&
                !ParseFigure(colon == std::string::npos ? "" : t.substr(colon + 1), midi,
                             request.key, request.mode != 0, g))
                throw BadToken(option, i, t,
                               "a note with a figure (6, 6/4, 7, 6/5, 4/3, 2, 9; #6, b)");
            if (!bass && colon != std::string::npos)
                throw BadToken(option, i, t, "a note (a melody takes no figures)");
            request.given.push_back(g);
            given.push_back({t, bass ? 0 : 3});
        }
    }
    if (request.given.empty())
        throw CLI::ValidationError("--degrees", "the line is empty");

    // Looks the key up by name first, since the pitch class alone can't tell Ges from Fis; the
    // fallback spells from the pitch class.
    const CKeySpelling* named = KeyNamed(c.options.key, request.mode != 0);
    const CKeySpelling& key = named ? *named : SpellKey(request.key, request.mode != 0);
    const CRealizeResult result = Realize(request);
    if (result.solutions.empty()) {
        std::vector<std::string> tried;
        for (const CChord& chord : result.failure.tried)
            tried.push_back(ChordSymbol(chord).Text());
        std::cerr << "varto-cli: "
                  << RealizeFailureText(result.failure, tried, given, request, c.options.key,
                                        ChosenLanguage(c.language))
                  << '\n';
        // Thrown rather than returned, because the callback has no result to carry the exit
        // status.
        throw CExitStatus{kExitFindings};
    }
    if (score) {
        CExportSettings settings;
        settings.topic = request.topic;
        settings.topicName = kTopicNames[request.topic];
        settings.key = request.key;
        settings.mode = request.mode;
        settings.meter = request.meter;
        settings.voices.tempo = c.tempo;
        WriteProgressionScore(c.format, c.output, result.solutions.front().chords, key, settings);
        return;
    }
    // The solutions are gathered first and sent to stdout in one piece. The flush makes a failed
    // write show in the stream's state now rather than at exit.
    std::ostringstream out;
    int number = 1;
    for (const CRealization& r : result.solutions) {
        if (c.format == "json") {
            WriteJson(out, r, c, key);
        } else {
            if (number > 1)
                out << '\n';
            WriteText(out, r, key, number, static_cast<int>(result.solutions.size()));
        }
        ++number;
    }
    const std::string text = out.str();
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

} // namespace

// Declares the options and binds them to one shared state. CLI11 writes into that state by
// reference while parsing, so it must outlive this function; the callback's copy of the shared
// pointer keeps it alive as long as the command.
void AddRealizeCommand(CLI::App& app) {
    auto state = std::make_shared<CRealizeCommand>();
    CLI::App* cmd = app.add_subcommand(
        "realize",
        "Realise a given line in four parts: a bass (with or without figures), a soprano or a "
        "line of chord symbols. Exit status 0: realised, 1: no realisation (the place and the "
        "reason on stderr), 2: bad input");
    cmd->add_option("--degrees", state->degrees,
                    "Chord symbols as the sequence box writes them: \"I - IV6 - V7 - I\"");
    cmd->add_option("--bass", state->bass,
                    "Bass notes, C4 middle C, each with an optional figure after ':': "
                    "\"C3 A2:6 F2 G2:7 C3\" (6, 6/4, 7, 6/5, 4/3, 2, 9; #, b, #6); once one note "
                    "has a figure, a note without one is a five-three chord");
    cmd->add_option("--soprano", state->soprano, "Melody notes: \"E5 F5 D5 C5\"");
    cmd->add_option("file", state->file,
                    "A MusicXML or MIDI file that gives one voice (the others empty), or a "
                    "finished work whose --given voice is realised again");
    cmd->add_option("--given", state->given,
                    "The voice the file gives: bass or soprano (default: by its register)")
        ->check(CLI::IsMember({"bass", "soprano"}));
    // The default shown in the help is also what a typed line uses; for a file it gives way unless
    // the option was typed.
    state->keyOption =
        cmd->add_option("--key", state->options.key, "Tonic (default: the file's, or C)")
            ->check(CLI::IsMember(KeyNames()))
            ->capture_default_str();
    state->modeOption = cmd->add_option("--mode", state->options.mode, "Mode")
                            ->check(CLI::IsMember({"dur", "moll"}))
                            ->capture_default_str();
    state->meterOption = cmd->add_option("--meter", state->options.meter, "Meter")
                             ->check(CLI::IsMember({"2/4", "3/4", "4/4"}))
                             ->capture_default_str();
    cmd->add_option("--topic", state->options.topic, "Topic 1..12: only the chords it admits")
        ->check(CLI::Range(kTopicSetting.low + 1, kTopicSetting.high + 1))
        ->capture_default_str();
    cmd->add_option("--style", state->options.style,
                    "Rules: strict (the strict style and the rulebook) or rulebook")
        ->check(CLI::IsMember({StyleName(kStyleRulebook), StyleName(kStyleStrict)}))
        ->capture_default_str();
    cmd->add_option("--solutions", state->solutions,
                    "How many of the smoothest realisations to give (text and json)")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    cmd->add_option("--format", state->format,
                    "text or json lines on stdout, a MIDI file, a MusicXML score, or the score "
                    "as a PNG image or an SVG drawing")
        ->check(CLI::IsMember({"text", "json", "midi", "musicxml", "png", "svg"}))
        ->capture_default_str();
    cmd->add_option("-o,--output", state->output, "File to write (midi, musicxml, png, svg)");
    cmd->add_option("--tempo", state->tempo, "Tempo of the MIDI file")
        ->check(RangeOf(kTempoSetting))
        ->capture_default_str();
    cmd->add_option("--worksheet", state->worksheet,
                    "Realise an exercise of a worksheet: the sheet's --kind (bass: the bass "
                    "with its symbols, soprano: the melody, degrees or dictation: the symbols), "
                    "with the sheet's --seed and options and --exercise N")
        ->check(CLI::IsMember({"bass", "soprano", "degrees", "dictation"}));
    // Records that a seed was typed, which also makes an explicit 0 count. The raw pointer
    // suffices, as the command's callback holds the state.
    cmd->add_option("--seed", state->options.seed, "The worksheet's --seed (its first exercise's)")
        ->check(CLI::Range(std::uint32_t{0}, UINT32_MAX))
        ->each([s = state.get()](const std::string&) { s->options.seedGiven = true; });
    cmd->add_option("--exercise", state->exercise,
                    "The exercise's number on the worksheet (it used seed + N - 1)")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cmd->add_option("--length", state->options.length, "The worksheet's --length")
        ->check(RangeOf(kLengthSetting))
        ->capture_default_str();
    cmd->add_flag("--random", state->options.random, "The worksheet was made with --random");
    AddLanguageOption(*cmd, state->language, "Language of the reason when there is no realisation");
    // Runs after parsing and its checks, so Run can rely on the listed names and ranges;
    // combinations of options are left for it to test.
    cmd->callback([state] { Run(*state); });
}

} // namespace varto::cli
