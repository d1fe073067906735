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

// The statistics window's queries over 100 000 exercises spread over a year and the twelve
// topics: accuracy per topic and day, the confusion table, the totals of today, the last seven
// days and all time, the weak chords of a topic.
void BM_Statistics(benchmark::State& state) {
    const std::string folder = TempFolder();
    {
        CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
        std::vector<CHarmonyCore> cores;
        for (int length = 5; length < 13; ++length)
            cores.push_back(Composed(length));
        std::vector<CExerciseRecord> records;
        const std::int64_t now = std::time(nullptr);
        for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
            records.push_back(MarkedRecord(cores[static_cast<std::size_t>(i) % cores.size()],
                                           now - (i % 365) * 86400, i % 12));
        std::string error;
        if (!opened.history->Store(records, error))
            state.SkipWithError(error.c_str());
    }
    CHistory::COpened opened = CHistory::Open(folder + "/history.sqlite");
    CHistory& h = *opened.history;
    const int today = LocalDay(std::time(nullptr));
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.AccuracyByTopicAndDay().size());
        benchmark::DoNotOptimize(h.Confusions(CHistory::kAllTopics, 50).size());
        benchmark::DoNotOptimize(h.Totals(today).exercises);
        benchmark::DoNotOptimize(h.Totals(today - 6).exercises);
        benchmark::DoNotOptimize(h.Totals().exercises);
        benchmark::DoNotOptimize(h.WeakChords(11).size());
    }
    state.counters["exercises"] = static_cast<double>(h.Count());
    opened.history.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Statistics)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

#endif

} // namespace
} // namespace varto
