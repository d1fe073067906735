// Harmonic dictation: marking a typed answer against a composed progression (target: under
// 10 µs), storing a marked result in the history file (under 5 ms), and the statistics of a
// history of 100 000 exercises (under 200 ms).
#include "dictation/Marking.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/Notation.h"
#ifdef VARTO_HAVE_HISTORY
#include "dictation/History.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace varto {
namespace {

CHarmonyCore Composed(int length) {
    CHarmonyCore core;
    core.m_nTopic = 11;
    core.m_nLength = static_cast<std::int16_t>(length);
    Srand(42);
    core.ComposeProgression();
    return core;
}

// An answer with a slip in it: the last chord's figure typed wrongly.
std::string Answer(const CHarmonyCore& core) {
    std::string text = BuildSequenceText(core.m_progression).text;
    return text + "6";
}

// From the progression and the typed line to the marks: the right symbols, the answer read and
// marked.
void BM_MarkAnswer(benchmark::State& state) {
    const CHarmonyCore core = Composed(static_cast<int>(state.range(0)));
    const std::string answer = Answer(core);
    for (auto _ : state) {
        const CExerciseMark m = MarkAnswer(RightSymbols(core.m_progression), ParseAnswer(answer));
        benchmark::DoNotOptimize(m.halfPoints);
    }
}
BENCHMARK(BM_MarkAnswer)->Arg(7)->Arg(16)->Unit(benchmark::kMicrosecond);

#ifdef VARTO_HAVE_HISTORY

std::string TempFolder() {
    char pattern[] = "/tmp/varto-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

CExerciseRecord MarkedRecord(const CHarmonyCore& core, std::int64_t time, int topic) {
    const std::vector<CDegreeSymbol> right = RightSymbols(core.m_progression);
    const std::string answer = Answer(core);
    const std::vector<CAnswerChord> heard = ParseAnswer(answer);
    CExerciseRecord r;
    r.time = time;
    r.topic = topic;
    r.source = "bench";
    r.hearings = 2;
    r.seconds = 30;
    FillMarks(r, right, answer, heard, MarkAnswer(right, heard));
    return r;
}

// One result stored in a history on disk, as the window stores it after a check: one
// transaction, committed to the write-ahead log.
void BM_StoreResult(benchmark::State& state) {
    const std::string folder = TempFolder();
    CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
    const CHarmonyCore core = Composed(8);
    CExerciseRecord r = MarkedRecord(core, std::time(nullptr), 11);
    std::string error;
    for (auto _ : state)
        if (!opened.history->Store(r, error))
            state.SkipWithError(error.c_str());
    opened.history.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreResult)->Unit(benchmark::kMillisecond);

// A history of `count` exercises spread over a year and the twelve topics, in a folder of its
// own.
std::string BuildHistory(int count) {
    const std::string folder = TempFolder();
    CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
    std::vector<CHarmonyCore> cores;
    for (int length = 5; length < 13; ++length)
        cores.push_back(Composed(length));
    std::vector<CExerciseRecord> records;
    const std::int64_t now = std::time(nullptr);
    for (int i = 0; i < count; ++i)
        records.push_back(MarkedRecord(cores[static_cast<std::size_t>(i) % cores.size()],
                                       now - (i % 365) * 86400, i % 12));
    std::string error;
    opened.history->Store(records, error);
    return folder;
}

// The statistics window's queries: accuracy per topic and day, the confusion table, the
// totals of today, the last seven days and all time, the weak chords of a topic.
void Statistics(CHistory& h, int today) {
    benchmark::DoNotOptimize(h.AccuracyByTopicAndDay().size());
    benchmark::DoNotOptimize(h.Confusions(CHistory::kAllTopics, 50).size());
    benchmark::DoNotOptimize(h.Totals(today).exercises);
    benchmark::DoNotOptimize(h.Totals(today - 6).exercises);
    benchmark::DoNotOptimize(h.Totals().exercises);
    benchmark::DoNotOptimize(h.WeakChords(11).size());
}

void BM_Statistics(benchmark::State& state) {
    const std::string folder = BuildHistory(static_cast<int>(state.range(0)));
    CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
    CHistory& h = *opened.history;
    const int today = LocalDay(std::time(nullptr));
    for (auto _ : state)
        Statistics(h, today);
    state.counters["exercises"] = static_cast<double>(h.Count());
    opened.history.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Statistics)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// What opening the statistics window costs the history: opening the file, as every window,
// quiz and listing does, then the window's queries; empty and with 100 000 exercises.
void BM_OpenForStatistics(benchmark::State& state) {
    const std::string folder = BuildHistory(static_cast<int>(state.range(0)));
    const int today = LocalDay(std::time(nullptr));
    for (auto _ : state) {
        CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
        Statistics(*opened.history, today);
    }
    std::filesystem::remove_all(folder);
}
// Each of the window's queries alone over 100 000 exercises, in the order above.
void BM_EachQuery(benchmark::State& state) {
    static const std::string folder = BuildHistory(100000);
    CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
    CHistory& h = *opened.history;
    const int today = LocalDay(std::time(nullptr));
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(h.AccuracyByTopicAndDay().size());
            break;
        case 1:
            benchmark::DoNotOptimize(h.Confusions(CHistory::kAllTopics, 50).size());
            break;
        case 2:
            benchmark::DoNotOptimize(h.Totals(today).exercises);
            break;
        case 3:
            benchmark::DoNotOptimize(h.Totals(today - 6).exercises);
            break;
        case 4:
            benchmark::DoNotOptimize(h.Totals().exercises);
            break;
        case 5:
            benchmark::DoNotOptimize(h.WeakChords(11).size());
            break;
        }
    }
}
BENCHMARK(BM_EachQuery)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenForStatistics)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every record read back in order, as `history --format json` and the CSV export read them.
void BM_ReadAllRecords(benchmark::State& state) {
    const std::string folder = BuildHistory(static_cast<int>(state.range(0)));
    CHistory::COpened opened = CHistory::OpenForReading(folder + "/history.sqlite");
    for (auto _ : state) {
        std::size_t bytes = 0;
        opened.history->ForEachRecord([&](const CExerciseRecord& r) {
            bytes += r.answer.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
    opened.history.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAllRecords)->Arg(100000)->Unit(benchmark::kMillisecond);

#endif

} // namespace
} // namespace varto
