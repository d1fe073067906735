/*
 * Adds three commands to the command line: one marks a typed chord answer, one plays an exercise
 * and asks for the answer, and, when history support is built in, one lists the stored results.
 * Both marking paths compose an exercise, turn its progression into right symbols, parse the typed
 * text, refuse it if a chord is unreadable, and pass both lists to MarkAnswer. The mark then goes
 * to a text table or, for grading alone, to JSON. The quiz also fills a history record and stores
 * it after printing the marks. Its signal handler shares one flag with playback and terminal
 * reading, so Ctrl+C ends either and the device is closed before the program exits.
 */
#include "DictationCommands.h"
#include "Failure.h"
#include "model/Settings.h"

#include "JsonOutput.h"
#include "JsonWriter.h"
#include "Options.h"
#include "PlayCommands.h"
#include "StandardOutput.h"

#include "dictation/Answer.h"
#include "dictation/Marking.h"
#include "dictation/Orientation.h"
#include "dictation/WeakSpots.h"
#include "generator/TopicRules.h"
#include "model/Random.h"
#include "output/MidiDevice.h"
#include "output/Notation.h"
#include "output/Playback.h"
#ifdef VARTO_HAVE_HISTORY
#include "dictation/History.h"
#include "dictation/Sqlite.h"
#endif

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace varto::cli {

namespace {

using Json = nlohmann::ordered_json;

// The width of a text in characters (symbols carry two-byte Cyrillic marks).
int Width(const std::string& utf8) {
    return CharacterCount(utf8);
}

// Pads on the right to a width counted in characters, not bytes: "V7" at width 5 gets three
// spaces. The max with 0 matters, because a negative count cast to size_t would become enormous; a
// text that is already wider comes back uncut.
std::string Pad(const std::string& text, int width) {
    return text + std::string(static_cast<std::size_t>(std::max(0, width - Width(text))), ' ');
}

// The tests go from the gravest fault down, so a wrong degree hides whatever is wrong with figure
// or marks. With the degree right and both others wrong the result is "figure, marks wrong".
std::string Verdict(const CChordMark& m) {
    if (!m.answered)
        return "not a chord symbol";
    if (m.Right())
        return "right";
    if (!m.degree)
        return "degree wrong";
    std::string out;
    if (!m.figure)
        out = "figure";
    if (!m.marks)
        out += out.empty() ? "marks" : ", marks";
    return out + " wrong";
}

// Marks are counted in whole half points, so sums stay exact; dividing by 2.0 rather than 2 keeps
// the half, as 3 becomes 1.5.
double Points(int halfPoints) {
    return halfPoints / 2.0;
}

// The marks as a table, one line a step of the lineup (a chord answered, left out, or typed
// extra), then the points and the right answer.
void PrintMarks(const std::vector<CDegreeSymbol>& right, const std::vector<CAnswerChord>& answer,
                const CExerciseMark& mark) {
    // The starting widths are the lengths of the headings "right" and "answer", so a column never
    // gets narrower than its heading.
    int rightWidth = 5, answerWidth = 6;
    for (const CDegreeSymbol& r : right)
        rightWidth = std::max(rightWidth, Width(FormatSymbol(r)));
    for (const CAnswerChord& a : answer)
        answerWidth = std::max(answerWidth, Width(a.typed));
    std::cout << "  # " << Pad("right", rightWidth) << "  " << Pad("answer", answerWidth)
              << "  points  \n";
    for (const CAlignedChord& step : mark.alignment) {
        // A negative index in a step means that side has no chord. Here it leaves the typed cell
        // blank for a chord that was left out.
        const std::string typed =
            step.answer >= 0 ? answer[static_cast<std::size_t>(step.answer)].typed : "";
        // An extra chord has no right chord to index, so it must be dealt with before the cast
        // below. Its row has no number and shows the deduction with a minus sign.
        if (step.right < 0) {
            std::cout << "    " << Pad("", rightWidth) << "  " << Pad(typed, answerWidth) << "  "
                      << Pad("-" + FormatPoints(kExtraChordHalfPoints), 6) << "  extra chord\n";
            continue;
        }
        // mark.chords runs parallel to the right chords, not to the answer, so one index serves
        // both lists.
        const auto i = static_cast<std::size_t>(step.right);
        const CChordMark& m = mark.chords[i];
        std::cout << std::setw(3) << i + 1 << ' ' << Pad(FormatSymbol(right[i]), rightWidth) << "  "
                  << Pad(typed, answerWidth) << "  " << Pad(FormatPoints(m.halfPoints), 6) << "  "
                  << (step.answer < 0 ? "left out" : Verdict(m)) << '\n';
    }
    // Score is a fraction, rounded here to a whole percentage: 7 of 8 points gives 0.875 and
    // prints as 88%.
    std::cout << "Points: " << FormatPoints(mark.halfPoints) << " of "
              << FormatPoints(mark.maxHalfPoints) << " (" << std::lround(mark.Score() * 100)
              << "%), " << mark.RightChords() << " of " << right.size() << " chords right in full";
    if (mark.missing)
        std::cout << ", " << mark.missing << " left out";
    if (mark.extra)
        std::cout << ", " << mark.extra << " extra";
    std::cout << '\n';
    std::string text;
    for (const CDegreeSymbol& s : right)
        text += (text.empty() ? "" : " - ") + FormatSymbol(s);
    std::cout << "Right answer: " << text << '\n';
}

// The settings object as `generate --format json` writes it.
Json SettingsJson(const CComposition& c) {
    // The members are written by the shared WriteSettingsJson and parsed back, so the settings
    // keep one definition. The ordered JSON type preserves the order in which they were written.
    std::string text;
    CJsonWriter w(text);
    w.BeginObject();
    WriteSettingsJson(w, c);
    w.EndObject();
    return Json::parse(text);
}

// Builds the JSON form of a mark. The "chords" array has one entry for each right chord, so chords
// typed in excess appear just in "alignment" and "extra".
Json MarksJson(const CComposition& c, const std::string& typed,
               const std::vector<CDegreeSymbol>& right, const std::vector<CAnswerChord>& answer,
               const CExerciseMark& mark) {
    // Gives the chord as it was understood, while typedOf gives it as it was entered. Null stands
    // for a chord left out or one that could not be read.
    auto heardOf = [&](int a) {
        return a >= 0 && answer[static_cast<std::size_t>(a)].symbol.Readable()
                   ? Json(FormatSymbol(answer[static_cast<std::size_t>(a)].symbol))
                   : Json(nullptr);
    };
    auto typedOf = [&](int a) {
        return a >= 0 ? Json(answer[static_cast<std::size_t>(a)].typed) : Json(nullptr);
    };
    // Indices in the JSON count from 0, unlike the text table, which numbers chords from 1; a
    // missing side becomes null instead of -1.
    auto indexOf = [](int i) { return i >= 0 ? Json(i) : Json(nullptr); };
    Json chords = Json::array();
    for (std::size_t i = 0; i < right.size(); ++i) {
        const CChordMark& m = mark.chords[i];
        chords.push_back(Json{
            {"right", FormatSymbol(right[i])},
            {"answer", indexOf(m.answer)},
            {"typed", typedOf(m.answer)},
            {"heard", heardOf(m.answer)},
            {"degree", m.degree},
            {"figure", m.figure},
            {"marks", m.marks},
            {"points", Points(m.halfPoints)},
        });
    }
    // The lineup, step by step: what each chord typed answers.
    Json alignment = Json::array();
    Json extra = Json::array();
    for (const CAlignedChord& step : mark.alignment) {
        // With the right side absent the step is "extra", with the answer absent "missing",
        // otherwise "answered". The same test on step.right below guarantees a usable answer index
        // only if a step has at least one side.
        const char* kind = step.right < 0 ? "extra" : step.answer < 0 ? "missing" : "answered";
        alignment.push_back(Json{{"step", kind},
                                 {"right", indexOf(step.right)},
                                 {"answer", indexOf(step.answer)},
                                 {"typed", typedOf(step.answer)}});
        if (step.right < 0)
            extra.push_back(answer[static_cast<std::size_t>(step.answer)].typed);
    }
    // Note the different shapes: "missing" is a count, while "extra" is the list of typed texts.
    // Points are converted from half points, so they may end in .5.
    return Json{
        {"settings", SettingsJson(c)},
        {"right", BuildSequenceText(c.core.m_progression).text},
        {"answer", typed},
        {"chords", chords},
        {"alignment", alignment},
        {"extra", extra},
        {"missing", mark.missing},
        {"points", Points(mark.halfPoints)},
        {"maxPoints", Points(mark.maxHalfPoints)},
        {"score", mark.Score()},
        {"rightChords", mark.RightChords()},
    };
}

// Why an answer cannot be marked, for the user; empty when it can.
std::string AnswerProblem(const std::vector<CAnswerChord>& answer) {
    if (answer.empty())
        return "the answer names no chord";
    // A negative result means that all chords were readable. Otherwise it is an index from 0,
    // raised by one in the message, so index 2 is reported as chord 3.
    const int bad = FirstUnreadable(answer);
    if (bad < 0)
        return {};
    return "cannot read \"" + answer[static_cast<std::size_t>(bad)].typed + "\" (chord " +
           std::to_string(bad + 1) + " of the answer) as a chord symbol, e.g. V7, II6, VI6/4м";
}

// ---- grade

struct CGradeOptions {
    // The exercise is not stored anywhere for grading; these settings together with the seed are
    // what it is composed from again.
    CGenerateOptions generate;
    std::string answer;
    std::string format = "text";
};

// Composes the exercise again from its settings and seed, then marks the answer against it.
// Nothing is played and nothing goes into the history.
void RunGrade(const CGradeOptions& o) {
    // The count option comes along with the shared generate options, but one answer can belong to
    // one exercise only, so another count is rejected as a usage error.
    if (o.generate.count != 1)
        throw CLI::ValidationError("--count", "grade marks one exercise (leave --count at 1)");
    const CComposition c = Compose(o.generate, o.generate.seed);
    const std::vector<CDegreeSymbol> right = RightSymbols(c.core.m_progression);
    const std::vector<CAnswerChord> answer = ParseAnswer(o.answer);
    // An answer that cannot be read is refused, not marked 0.
    if (const std::string problem = AnswerProblem(answer); !problem.empty())
        Fail(problem);
    const CExerciseMark mark = MarkAnswer(right, answer);
    // The JSON repeats text typed by the user, which may hold broken UTF-8. The default error
    // handler would throw on it, so bad bytes are replaced instead; the indent of -1 keeps the
    // object on one line.
    if (o.format == "json")
        std::cout << MarksJson(c, o.answer, right, answer, mark)
                         .dump(-1, ' ', false, Json::error_handler_t::replace)
                  << '\n';
    else
        PrintMarks(right, answer, mark);
    std::cout.flush();
}

#ifdef VARTO_HAVE_HISTORY

// The history in the user's data folder. A problem with it is said at once, or, when
// `problem` is given, left there for the command to say (the quiz says it with its result).
// Without its SQLite module the installation is incomplete: one line, and no history touched.
std::unique_ptr<CHistory> OpenHistory(std::string* problem = nullptr) {
    CHistory::COpened opened;
    try {
        opened = CHistory::Open(CHistory::DefaultPath());
    } catch (const CSqliteMissing& missing) {
        Fail(missing.what());
    }
    if (problem)
        *problem = opened.problem;
    else if (!opened.problem.empty())
        std::cerr << "varto-cli: history: " << opened.problem << '\n';
    // The explicit move is needed: history is a member of a local object, which a return does not
    // move by itself, and a unique_ptr cannot be copied.
    return std::move(opened.history);
}

// ---- history

std::string KeyText(int key, int mode) {
    return KeyName(key) + (mode ? " moll" : " dur");
}

// Takes seconds since the epoch and gives the time in the machine's own time zone. The result,
// such as "2024-01-31 18:05", has 16 characters and fits the buffer with room to spare.
std::string LocalTimeText(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// One record as one line of JSON, written member after member.
void AppendRecordJson(std::string& out, const CExerciseRecord& r) {
    // The writer appends to the string it is given, so the caller must clear it between records.
    CJsonWriter w(out);
    w.BeginObject();
    w.Member("id", r.id);
    w.Member("time", r.time);
    w.Key("settings");
    w.BeginObject();
    // Topics are stored counting from 0 and shown counting from 1, so a stored 4 is written as 5.
    // The text listing does the same.
    w.Member("topic", r.topic + 1);
    w.Member("key", KeyName(r.key));
    w.Member("mode", r.mode ? "moll" : "dur");
    w.Member("meter", MeterName(r.meter));
    w.Member("length", r.length);
    w.Member("random", r.random);
    w.Member("seed", r.seed);
    w.Member("tempo", r.tempo);
    w.Member("style", StyleName(r.style));
    w.Member("weakSpots", r.weakSpots);
    w.EndObject();
    w.Member("source", r.source);
    w.Member("right", r.rightSymbols);
    w.Member("answer", r.answer);
    w.Member("heard", r.heardSymbols);
    w.Member("marks", r.marks);
    w.Member("rightChords", r.rightChords);
    w.Key("points");
    w.Number(Points(r.halfPoints));
    w.Key("maxPoints");
    w.Number(Points(r.maxHalfPoints));
    w.Member("hearings", r.hearings);
    w.Key("seconds");
    w.Number(r.seconds);
    w.Member("attempt", r.attempt);
    w.Member("givenUp", r.givenUp);
    w.EndObject();
}

// Opens the stored results for reading, then either checks the file or lists it in the chosen
// format. With the check asked for, the format has no effect.
void RunHistory(const std::string& format, bool check) {
    // With SIGPIPE ignored, a reader that closes early, as in a pipe to head, makes writes fail
    // instead of killing the process. The listing callbacks notice this through
    // StandardOutputGood.
    std::signal(SIGPIPE, SIG_IGN);
    // Read only: a writer at work never keeps the listing waiting.
    CHistory::COpened opened = CHistory::OpenForReading(CHistory::DefaultPath());
    if (!opened.history)
        Fail("history: " + opened.problem, 1);
    // A history can be opened and still come with a problem. That goes to standard error, so CSV
    // or JSON on standard output stays parseable.
    if (!opened.problem.empty())
        std::cerr << "varto-cli: history: " << opened.problem << '\n';
    CHistory& history = *opened.history;
    if (check) {
        std::string problem;
        if (!history.CheckIntegrity(problem))
            Fail("history: " + history.Path() + " is damaged: " + problem, 1);
        std::cout << history.Path() << ": sound, " << history.Count() << " exercises\n";
        return;
    }
    try {
        if (format == "csv") {
            history.WriteCsv(std::cout);
        } else if (format == "json") {
            // One string is reused for all records, and a record goes out with its line break in a
            // single write.
            std::string line;
            history.ForEachRecord([&](const CExerciseRecord& r) {
                line.clear();
                AppendRecordJson(line, r);
                line += '\n';
                std::cout << line;
                // Passes the state of standard output back to the loop over the records, so that a
                // closed pipe is known after the record that met it.
                return StandardOutputGood();
            });
        } else {
            bool any = false;
            history.ForEachRecord([&](const CExerciseRecord& r) {
                any = true;
                std::cout << LocalTimeText(r.time) << "  topic " << r.topic + 1 << "  "
                          << KeyText(r.key, r.mode) << "  " << FormatPoints(r.halfPoints) << " of "
                          << FormatPoints(r.maxHalfPoints) << "  " << r.rightSymbols << "  |  "
                          << r.heardSymbols << '\n';
                return StandardOutputGood();
            });
            if (!any)
                std::cout << "No exercises stored yet (" << CHistory::DefaultPath() << ")\n";
        }
    } catch (const CSqliteError& e) {
        // A read error can come in the middle of the listing, so records printed before it may
        // already have reached the output.
        Fail("history: cannot read " + history.Path() + ": " + e.what(), 1);
    }
}

#endif

// ---- quiz

volatile std::sig_atomic_t g_interrupted = 0;

// A handler may do very little safely, so it just sets the flag; printing and closing the device
// are left to ordinary code. The playback wait, the line reader and the quiz loop look at the
// flag.
extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl+C stops a playback at once and ends the program; a read of the terminal it interrupts
// returns, so the program does not wait for Enter first.
void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the blocked read is interrupted
    // SIGTERM takes the same path as Ctrl+C, so a request to terminate also lets the quiz close
    // its device first.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

struct CQuizOptions {
    CPlayOptions play;
    bool weakSpots = false;
    // Either "triad" or "cadence", as the option's check enforces; RunQuiz treats whatever is not
    // "cadence" as the triad.
    std::string tonic = "triad";
};

// Plays chords on an open device with one set of voices. It holds a reference to the device and
// does not own it, so the device must stay open until the last Play has returned.
class CQuiz {
public:
    CQuiz(const CQuizOptions& o, CMidiOut& out) : m_out(out), m_voices(VoiceSettings(o.play)) {}

    // Plays chords; false when Ctrl+C stopped it.
    bool Play(const std::vector<CChord>& chords) {
        bool stop = false;
        CPlaybackHooks hooks;
        // The hook runs in place of the plain wait between events. After sleeping it copies the
        // signal flag into stop, which PlayProgression was given, so an interrupt takes effect at
        // the next wait.
        hooks.wait = [&](std::uint32_t ms) {
            SleepingWait(ms);
            if (g_interrupted)
                stop = true;
        };
        PlayProgression(m_out, chords, {}, m_voices, stop, hooks);
        // Reads the flag itself rather than stop, so a signal that arrives after the last wait is
        // reported too.
        return !g_interrupted;
    }

private:
    CMidiOut& m_out;
    CVoiceSettings m_voices;
};

std::string Trim(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    // A line of nothing but blanks has no first character, and substr at npos would throw, so it
    // is answered with an empty string here.
    if (first == std::string::npos)
        return {};
    // The length runs from the first to the last character kept: for " r3 " these are positions 1
    // and 2, which gives 2 - 1 + 1 = 2 characters.
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// "r3" → 3: the number of the chord to replay; -1 when the line is no such command.
int ChordReplay(const std::string& line) {
    // A bare "r" is too short and gives -1; the quiz handles it earlier as a replay of the whole
    // exercise. One non-digit after the r, as in "r3x", also makes the line no command.
    if (line.size() < 2 || (line[0] != 'r' && line[0] != 'R') ||
        line.find_first_not_of("0123456789", 1) != std::string::npos)
        return -1;
    int n = 0;
    // The bound on n keeps a long number from overflowing: r12345678 stops at 123456. The value is
    // then wrong but still far out of range, and the caller rejects it. "r0" gives 0, also left to
    // the caller's range check.
    for (std::size_t i = 1; i < line.size() && n < 100000; ++i)
        n = n * 10 + (line[i] - '0');
    return n;
}

// No answer is longer; a longer line (or endless input without a line break) is read no
// further than its end, and not kept.
constexpr std::size_t kMaxAnswerLine = 1000;

// How a read ended. With kTooLong the line has been consumed to its end, but the string holds just
// its first part and must not be used as an answer.
enum class ELineRead { kLine, kEnd, kTooLong, kInterrupted };

// One line of standard input without its line break, at most kMaxAnswerLine bytes. A signal
// ends the reading at once, however fast the input comes (`yes '' |`, `< /dev/zero`).
ELineRead ReadAnswerLine(std::string& line) {
    line.clear();
    // Reading from the stream buffer directly allows a look at the signal flag before each byte,
    // which getline would not, and leaves the state flags of std::cin untouched.
    std::streambuf& in = *std::cin.rdbuf();
    bool tooLong = false;
    // Counts bytes consumed, not bytes kept. At the end of input this tells a last line without a
    // line break from no line at all.
    for (std::size_t read = 0;; ++read) {
        if (g_interrupted)
            return ELineRead::kInterrupted;
        const int ch = in.sbumpc();
        // An interrupted read and a real end of input look alike here, so the flag is asked first.
        // A byte of value 255 is not mistaken for the end, since sbumpc returns characters as
        // non-negative numbers.
        if (ch == std::char_traits<char>::eof()) {
            if (g_interrupted)
                return ELineRead::kInterrupted;
            // What came before the end is a last line; nothing is the end.
            if (read == 0)
                return ELineRead::kEnd;
            return tooLong ? ELineRead::kTooLong : ELineRead::kLine;
        }
        if (ch == '\n')
            return tooLong ? ELineRead::kTooLong : ELineRead::kLine;
        // A line of exactly 1000 bytes is accepted; the next byte sets tooLong, and the rest is
        // read and dropped so that the following prompt starts on a fresh line.
        if (line.size() < kMaxAnswerLine)
            line += static_cast<char>(ch);
        else
            tooLong = true;
    }
}

// Runs one exercise from composing to storing. It ends in one of three ways: interrupted, with an
// exit status of its own; given up by q or end of input, which shows the right answer and stores
// nothing; or answered, marked and stored.
void RunQuiz(const CQuizOptions& o) {
    CatchInterrupts();

#ifdef VARTO_HAVE_HISTORY
    // A history that cannot keep the result is said with the result, in one line.
    std::string historyProblem;
    const std::unique_ptr<CHistory> history = OpenHistory(&historyProblem);
#endif
    // Compose first: a weak-spot exercise needs the history, the device is opened only then.
    CComposition c;
    // The seed is fixed once and kept, because a weak-spot exercise is composed twice and both
    // runs must start from the same one.
    c.seed = FirstSeed(o.play.generate);
    bool aimed = false;
    {
        CGenerateOptions generate = o.play.generate;
        std::vector<CDegreeSymbol> weak;
#ifdef VARTO_HAVE_HISTORY
        // The option counts topics from 1 and the history from 0, hence the subtraction.
        if (o.weakSpots)
            weak = history->WeakChords(generate.topic - 1);
#endif
        c = Compose(generate, c.seed);
        // With no weak chords on record, or without the option, the exercise composed above stands
        // as it is.
        if (!weak.empty()) {
            // Composed again from the same seed, aimed at the weak chords.
            Srand(c.seed);
            if (c.core.m_bRandom)
                c.core.DrawRandomSettings();
            // A search that finds nothing leaves aimed false, and the heading then does not claim
            // that the exercise holds a weak chord.
            aimed = ComposeWithWeakSpot(c.core, weak).found;
        }
    }
    // This refers into c, so the composition must not be assigned or composed again from here on.
    const std::vector<CChord>& chords = c.core.m_progression;
    const int n = static_cast<int>(chords.size());

    std::string reason;
    std::unique_ptr<CMidiOut> out = MidiSystem().Open(o.play.device, reason);
    if (!out)
        Fail("cannot open device " + std::to_string(o.play.device) + ": " + reason);
    CQuiz quiz(o, *out);

    std::cout << TopicName(c.core.m_nTopic, ELanguage::English) << ", " << c.keyName << ' '
              << (c.core.m_nMode ? "moll" : "dur") << ", " << MeterName(c.core.m_nMeter) << ", "
              << n << (n == 1 ? " chord" : " chords") << ", seed " << c.seed
              << (aimed ? ", aimed at chords often got wrong" : "") << ".\n";
    std::cout << "Type the chords (e.g. I - IV6 - V7 - I); r replays, r3 replays chord 3, "
                 "t plays the tonic, q quits.\n"
              << std::flush;

    // The clock starts before the first playing, so the stored seconds include listening, replays
    // and answers that were given back.
    const auto start = std::chrono::steady_clock::now();
    // The first playing counts as one hearing. A replay of the whole or of a single chord adds
    // one; the tonic adds none, because it is not part of the exercise.
    int hearings = 1;
    bool interrupted = !quiz.Play(chords);
    const EOrientation orientation =
        o.tonic == "cadence" ? EOrientation::kCadence : EOrientation::kTonicTriad;

    std::string line;
    std::string answer;
    bool answered = false;
    while (!interrupted) {
        std::cout << "> " << std::flush;
        const ELineRead got = ReadAnswerLine(line);
        // The flag is tested as well, for a signal that came just after a line was read in full;
        // without it that line would still be acted on.
        if (got == ELineRead::kInterrupted || g_interrupted) {
            interrupted = true;
            break;
        }
        if (got == ELineRead::kEnd)
            break;
        if (got == ELineRead::kTooLong) {
            std::cout << "The line is too long (at most " << kMaxAnswerLine
                      << " characters); type the answer again.\n";
            continue;
        }
        const std::string command = Trim(line);
        if (command.empty())
            continue;
        if (command == "q" || command == "Q")
            break;
        if (command == "r" || command == "R") {
            ++hearings;
            interrupted = !quiz.Play(chords);
        } else if (command == "t" || command == "T") {
            // The tonic is built from the key and mode of the composed exercise, which may have
            // been drawn at random, not from the options.
            interrupted = !quiz.Play(OrientationChords(c.core.m_nKey, c.core.m_nMode, orientation));
        } else if (const int k = ChordReplay(command); k >= 0) {
            // The user's numbers run from 1 to n, and the index below is one less. For an exercise
            // of 8 chords, r8 plays index 7, while r0 and r9 get the message.
            if (k < 1 || k > n) {
                std::cout << "There "
                          << (n == 1 ? "is 1 chord" : "are " + std::to_string(n) + " chords")
                          << ": r1 .. r" << n << '\n';
                continue;
            }
            ++hearings;
            interrupted = !quiz.Play(std::vector<CChord>{chords[static_cast<std::size_t>(k - 1)]});
        } else if (const std::string problem = AnswerProblem(ParseAnswer(command));
                   !problem.empty()) {
            // Given back: the exercise stays, nothing is stored.
            std::cout << "Not marked: " << problem << "; type the answer again.\n";
        } else {
            answer = command;
            answered = true;
            break;
        }
    }
    // This must come before std::exit below, which does not destroy local objects: the device
    // would otherwise not be closed on an interrupt.
    out.reset(); // closes the device: nothing is left sounding
    if (interrupted) {
        std::cout << '\n' << std::flush;
        std::exit(kExitInterrupted);
    }
    if (!answered) {
        std::cout << "Right answer: " << BuildSequenceText(chords).text << '\n' << std::flush;
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::vector<CDegreeSymbol> right = RightSymbols(chords);
    // Parsed a second time from the kept text. The loop accepts an answer only after AnswerProblem
    // found nothing, so all chords are readable here.
    const std::vector<CAnswerChord> heard = ParseAnswer(answer);
    const CExerciseMark mark = MarkAnswer(right, heard);
    // The marks are printed before anything is stored, so trouble with the history does not cost
    // the user the result.
    PrintMarks(right, heard, mark);
#ifdef VARTO_HAVE_HISTORY
    CExerciseRecord record;
    record.time = std::time(nullptr);
    FillSettings(record, c.exercise);
    record.tempo = o.play.tempo;
    record.weakSpots = o.weakSpots;
    record.source = "quiz";
    record.hearings = hearings;
    record.seconds = seconds;
    FillMarks(record, right, answer, heard, mark);
    std::string error;
    if (!history->Store(record, error))
        Fail("history: the result was not kept: " + error, 1);
    // An empty path means there is no file behind the history, so a Store that succeeded has still
    // kept nothing lasting. The problem noted at opening is reported now as the reason.
    if (history->Path().empty())
        Fail("history: the result was not kept: " + historyProblem, 1);
#endif
    std::cout.flush();
}

} // namespace

// Registers the commands and their options. Parsing happens after this function has returned, so
// the option values live in shared objects, and the callbacks hold a copy of the pointer to keep
// them alive.
void AddDictationCommands(CLI::App& app) {
    auto grade = std::make_shared<CGradeOptions>();
    CLI::App* gradeCmd = app.add_subcommand(
        "grade", "Mark an answer to the exercise of these settings and seed, chord by chord");
    AddGenerateOptions(*gradeCmd, grade->generate);
    // The shared options leave the seed optional, but without it there is no telling which
    // exercise the answer belongs to.
    gradeCmd->get_option("--seed")->required();
    gradeCmd->add_option("--answer", grade->answer, "The chords, e.g. \"I - IV6 - V7 - I\"")
        ->required();
    gradeCmd->add_option("--format", grade->format, "Output: a text table or one JSON object")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    gradeCmd->callback([grade] { RunGrade(*grade); });

    auto quiz = std::make_shared<CQuizOptions>();
    CLI::App* quizCmd = app.add_subcommand(
        "quiz", "Play an exercise, read the answer typed, mark it and keep the result");
    AddPlaybackOptions(*quizCmd, quiz->play);
    // A quiz asks one exercise: --count is not offered.
    quizCmd->remove_option(quizCmd->get_option("--count"));
    quizCmd->add_option("--device", quiz->play.device, "Output device, as `devices` numbers them")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    quizCmd->add_option("--tonic", quiz->tonic, "What t plays: the tonic triad or I-IV-V-I")
        ->check(CLI::IsMember({"triad", "cadence"}))
        ->capture_default_str();
#ifdef VARTO_HAVE_HISTORY
    quizCmd->add_flag("--weak-spots", quiz->weakSpots,
                      "Compose until the exercise holds a chord often got wrong at this topic");
#endif
    quizCmd->callback([quiz] { RunQuiz(*quiz); });

#ifdef VARTO_HAVE_HISTORY
    // The options below are bound to these two values by reference, so they too must outlive this
    // function; the callback's copies see to that.
    auto format = std::make_shared<std::string>("text");
    auto check = std::make_shared<bool>(false);
    CLI::App* historyCmd = app.add_subcommand(
        "history", "Print the stored results. Exit status 1: the history cannot be read");
    historyCmd->add_option("--format", *format, "Output: text, csv, or one JSON object a line")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->capture_default_str();
    historyCmd->add_flag(
        "--check", *check,
        "Check the whole file with SQLite's quick check instead (exit 1: damaged)");
    historyCmd->callback([format, check] { RunHistory(*format, *check); });
#endif
}

} // namespace varto::cli
