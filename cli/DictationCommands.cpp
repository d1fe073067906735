#include "DictationCommands.h"
#include "model/Settings.h"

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

constexpr int kExitFailure = 2;
constexpr int kExitInterrupted = 130;

[[noreturn]] void Fail(const std::string& message, int status = kExitFailure) {
    std::string line = message;
    for (char& ch : line)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    std::cout.flush();
    std::cerr << "varto-cli: " << line << '\n';
    std::exit(status);
}

// The width of a text in characters (symbols carry two-byte Cyrillic marks).
int Width(const std::string& utf8) {
    return CharacterCount(utf8);
}

std::string Pad(const std::string& text, int width) {
    return text + std::string(static_cast<std::size_t>(std::max(0, width - Width(text))), ' ');
}

std::string Verdict(const CChordMark& m, bool typed) {
    if (!m.answered)
        return typed ? "not a chord symbol" : "not answered";
    if (m.Right())
        return "right";
    std::vector<std::string> wrong;
    if (!m.degree)
        wrong.emplace_back("degree");
    if (!m.figure)
        wrong.emplace_back("figure");
    if (!m.marks)
        wrong.emplace_back("marks");
    std::string out;
    for (const std::string& w : wrong)
        out += (out.empty() ? "" : ", ") + w;
    return out + " wrong";
}

double Points(int halfPoints) {
    return halfPoints / 2.0;
}

// The marks as a table, one chord a line, then the points and the right answer.
void PrintMarks(const std::vector<CDegreeSymbol>& right, const std::vector<CAnswerChord>& answer,
                const CExerciseMark& mark) {
    int rightWidth = 5, answerWidth = 6;
    for (std::size_t i = 0; i < right.size(); ++i) {
        rightWidth = std::max(rightWidth, Width(FormatSymbol(right[i])));
        if (i < answer.size())
            answerWidth = std::max(answerWidth, Width(answer[i].typed));
    }
    std::cout << "  # " << Pad("right", rightWidth) << "  " << Pad("answer", answerWidth)
              << "  points  \n";
    for (std::size_t i = 0; i < right.size(); ++i) {
        const CChordMark& m = mark.chords[i];
        const std::string typed = i < answer.size() ? answer[i].typed : "";
        std::cout << std::setw(3) << i + 1 << ' ' << Pad(FormatSymbol(right[i]), rightWidth) << "  "
                  << Pad(typed, answerWidth) << "  " << Pad(FormatPoints(m.halfPoints), 6) << "  "
                  << Verdict(m, i < answer.size()) << '\n';
    }
    if (mark.surplus)
        std::cout << mark.surplus << (mark.surplus == 1 ? " chord" : " chords")
                  << " typed after the last one (not counted)\n";
    std::cout << "Points: " << FormatPoints(mark.halfPoints) << " of "
              << FormatPoints(mark.maxHalfPoints) << " (" << std::lround(mark.Score() * 100)
              << "%), " << mark.RightChords() << " of " << right.size()
              << " chords right in full\n";
    std::string text;
    for (const CDegreeSymbol& s : right)
        text += (text.empty() ? "" : " - ") + FormatSymbol(s);
    std::cout << "Right answer: " << text << '\n';
}

Json SettingsJson(const CComposition& c) {
    const CHarmonyCore& core = c.core;
    return Json{{"topic", core.m_nTopic + 1},
                {"key", c.keyName},
                {"mode", core.m_nMode ? "moll" : "dur"},
                {"meter", MeterName(core.m_nMeter)},
                {"length", core.m_nLength},
                {"style", StyleName(core.m_nStyle)},
                {"seed", c.seed}};
}

Json MarksJson(const CComposition& c, const std::string& typed,
               const std::vector<CDegreeSymbol>& right, const std::vector<CAnswerChord>& answer,
               const CExerciseMark& mark) {
    Json chords = Json::array();
    for (std::size_t i = 0; i < right.size(); ++i) {
        const CChordMark& m = mark.chords[i];
        chords.push_back(Json{
            {"right", FormatSymbol(right[i])},
            {"typed", i < answer.size() ? Json(answer[i].typed) : Json(nullptr)},
            {"heard", i < answer.size() && answer[i].symbol.Readable()
                          ? Json(FormatSymbol(answer[i].symbol))
                          : Json(nullptr)},
            {"degree", m.degree},
            {"figure", m.figure},
            {"marks", m.marks},
            {"points", Points(m.halfPoints)},
        });
    }
    Json surplus = Json::array();
    for (std::size_t i = right.size(); i < answer.size(); ++i)
        surplus.push_back(answer[i].typed);
    return Json{
        {"settings", SettingsJson(c)},
        {"right", BuildSequenceText(c.core.m_progression).text},
        {"answer", typed},
        {"chords", chords},
        {"surplus", surplus},
        {"points", Points(mark.halfPoints)},
        {"maxPoints", Points(mark.maxHalfPoints)},
        {"score", mark.Score()},
        {"rightChords", mark.RightChords()},
    };
}

// ---- grade

struct CGradeOptions {
    CGenerateOptions generate;
    std::string answer;
    std::string format = "text";
};

void RunGrade(const CGradeOptions& o) {
    if (o.generate.count != 1)
        throw CLI::ValidationError("--count", "grade marks one exercise (leave --count at 1)");
    const CComposition c = Compose(o.generate, o.generate.seed);
    const std::vector<CDegreeSymbol> right = RightSymbols(c.core.m_progression);
    const std::vector<CAnswerChord> answer = ParseAnswer(o.answer);
    const CExerciseMark mark = MarkAnswer(right, answer);
    if (o.format == "json")
        std::cout << MarksJson(c, o.answer, right, answer, mark).dump() << '\n';
    else
        PrintMarks(right, answer, mark);
    std::cout.flush();
}

#ifdef VARTO_HAVE_HISTORY

// The history in the user's data folder; a problem with it is reported and the command goes on.
std::unique_ptr<CHistory> OpenHistory() {
    CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
    if (!opened.problem.empty())
        std::cerr << "varto-cli: history: " << opened.problem << '\n';
    return std::move(opened.history);
}

// ---- history

std::string KeyText(int key, int mode) {
    return KeyName(key) + (mode ? " moll" : " dur");
}

std::string LocalTimeText(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

Json RecordJson(const CExerciseRecord& r) {
    return Json{
        {"id", r.id},
        {"time", r.time},
        {"settings",
         {{"topic", r.topic + 1},
          {"key", KeyName(r.key)},
          {"mode", r.mode ? "moll" : "dur"},
          {"meter", MeterName(r.meter)},
          {"length", r.length},
          {"random", r.random},
          {"seed", r.seed},
          {"tempo", r.tempo},
          {"style", StyleName(r.style)},
          {"weakSpots", r.weakSpots}}},
        {"source", r.source},
        {"right", r.rightSymbols},
        {"answer", r.answer},
        {"heard", r.heardSymbols},
        {"marks", r.marks},
        {"rightChords", r.rightChords},
        {"points", Points(r.halfPoints)},
        {"maxPoints", Points(r.maxHalfPoints)},
        {"hearings", r.hearings},
        {"seconds", r.seconds},
    };
}

void RunHistory(const std::string& format) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<CHistory> history = OpenHistory();
    if (format == "csv") {
        history->WriteCsv(std::cout);
    } else if (format == "json") {
        for (const CExerciseRecord& r : history->Records()) {
            std::cout << RecordJson(r).dump() << '\n';
            if (!StandardOutputGood())
                break;
        }
    } else {
        const std::vector<CExerciseRecord> records = history->Records();
        for (const CExerciseRecord& r : records)
            std::cout << LocalTimeText(r.time) << "  topic " << r.topic + 1 << "  "
                      << KeyText(r.key, r.mode) << "  " << FormatPoints(r.halfPoints) << " of "
                      << FormatPoints(r.maxHalfPoints) << "  " << r.rightSymbols << "  |  "
                      << r.heardSymbols << '\n';
        if (records.empty())
            std::cout << "No exercises stored yet (" << CHistory::DefaultPath() << ")\n";
    }
}

#endif

// ---- quiz

volatile std::sig_atomic_t g_interrupted = 0;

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
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

struct CQuizOptions {
    CPlayOptions play;
    bool weakSpots = false;
    std::string tonic = "triad";
};

class CQuiz {
public:
    CQuiz(const CQuizOptions& o, CMidiOut& out) : m_out(out), m_voices(VoiceSettings(o.play)) {}

    // Plays chords; false when Ctrl+C stopped it.
    bool Play(const std::vector<CChord>& chords) {
        bool stop = false;
        CPlaybackHooks hooks;
        hooks.wait = [&](std::uint32_t ms) {
            SleepingWait(ms);
            if (g_interrupted)
                stop = true;
        };
        PlayProgression(m_out, chords, {}, m_voices, stop, hooks);
        return !g_interrupted;
    }

private:
    CMidiOut& m_out;
    CVoiceSettings m_voices;
};

std::string Trim(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// "r3" → 3: the number of the chord to replay; -1 when the line is no such command.
int ChordReplay(const std::string& line) {
    if (line.size() < 2 || (line[0] != 'r' && line[0] != 'R') ||
        line.find_first_not_of("0123456789", 1) != std::string::npos)
        return -1;
    int n = 0;
    for (std::size_t i = 1; i < line.size() && n < 100000; ++i)
        n = n * 10 + (line[i] - '0');
    return n;
}

void RunQuiz(const CQuizOptions& o) {
    CatchInterrupts();
    if (o.play.generate.count != 1)
        Fail("--count: quiz asks one exercise (leave --count at 1)");

#ifdef VARTO_HAVE_HISTORY
    const std::unique_ptr<CHistory> history = OpenHistory();
#endif
    // Compose first: a weak-spot exercise needs the history, the device is opened only then.
    CComposition c;
    c.seed = FirstSeed(o.play.generate);
    bool aimed = false;
    {
        CGenerateOptions generate = o.play.generate;
        std::vector<CDegreeSymbol> weak;
#ifdef VARTO_HAVE_HISTORY
        if (o.weakSpots)
            weak = history->WeakChords(generate.topic - 1);
#endif
        c = Compose(generate, c.seed);
        if (!weak.empty()) {
            // Composed again from the same seed, aimed at the weak chords.
            Srand(c.seed);
            if (c.core.m_bRandom)
                c.core.DrawRandomSettings();
            aimed = ComposeWithWeakSpot(c.core, weak).found;
        }
    }
    const std::vector<CChord>& chords = c.core.m_progression;
    const int n = static_cast<int>(chords.size());

    std::string reason;
    std::unique_ptr<CMidiOut> out = MidiSystem().Open(o.play.device, reason);
    if (!out)
        Fail("cannot open device " + std::to_string(o.play.device) + ": " + reason);
    CQuiz quiz(o, *out);

    std::cout << kTopicNames[c.core.m_nTopic] << ", " << c.keyName << ' '
              << (c.core.m_nMode ? "moll" : "dur") << ", " << MeterName(c.core.m_nMeter) << ", "
              << n << (n == 1 ? " chord" : " chords") << ", seed " << c.seed
              << (aimed ? ", aimed at chords often got wrong" : "") << ".\n";
    std::cout << "Type the chords (e.g. I - IV6 - V7 - I); r replays, r3 replays chord 3, "
                 "t plays the tonic, q quits.\n"
              << std::flush;

    const auto start = std::chrono::steady_clock::now();
    int hearings = 1;
    bool interrupted = !quiz.Play(chords);
    const EOrientation orientation =
        o.tonic == "cadence" ? EOrientation::kCadence : EOrientation::kTonicTriad;

    std::string line;
    std::string answer;
    bool answered = false;
    while (!interrupted) {
        std::cout << "> " << std::flush;
        if (!std::getline(std::cin, line)) {
            interrupted = g_interrupted != 0;
            break;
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
            interrupted = !quiz.Play(OrientationChords(c.core.m_nKey, c.core.m_nMode, orientation));
        } else if (const int k = ChordReplay(command); k >= 0) {
            if (k < 1 || k > n) {
                std::cout << "There "
                          << (n == 1 ? "is 1 chord" : "are " + std::to_string(n) + " chords")
                          << ": r1 .. r" << n << '\n';
                continue;
            }
            ++hearings;
            interrupted = !quiz.Play(std::vector<CChord>{chords[static_cast<std::size_t>(k - 1)]});
        } else {
            answer = command;
            answered = true;
            break;
        }
    }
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
    const std::vector<CAnswerChord> heard = ParseAnswer(answer);
    const CExerciseMark mark = MarkAnswer(right, heard);
    PrintMarks(right, heard, mark);
#ifdef VARTO_HAVE_HISTORY
    CExerciseRecord record;
    record.time = std::time(nullptr);
    record.topic = c.core.m_nTopic;
    record.key = c.core.m_nKey;
    record.mode = c.core.m_nMode;
    record.meter = c.core.m_nMeter;
    record.random = c.core.m_bRandom != 0;
    record.seed = c.seed;
    record.tempo = o.play.tempo;
    record.style = c.core.m_nStyle;
    record.weakSpots = o.weakSpots;
    record.source = "quiz";
    record.hearings = hearings;
    record.seconds = seconds;
    FillMarks(record, right, answer, heard, mark);
    std::string error;
    if (!history->Store(record, error))
        std::cerr << "varto-cli: history: cannot store the result: " << error << '\n';
#endif
    std::cout.flush();
}

} // namespace

void AddDictationCommands(CLI::App& app) {
    auto grade = std::make_shared<CGradeOptions>();
    CLI::App* gradeCmd = app.add_subcommand(
        "grade", "Mark an answer to the exercise of these settings and seed, chord by chord");
    AddGenerateOptions(*gradeCmd, grade->generate);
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
    auto format = std::make_shared<std::string>("text");
    CLI::App* historyCmd = app.add_subcommand("history", "Print the stored results");
    historyCmd->add_option("--format", *format, "Output: text, csv, or one JSON object a line")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->capture_default_str();
    historyCmd->callback([format] { RunHistory(*format); });
#endif
}

} // namespace varto::cli
