// The solver: realising the bass, the soprano and the symbol line of a strict exercise of 16, 64,
// 250 and 999 chords (the time per chord shows whether it grows linearly), and mending three
// faults planted in a 16-chord exercise.
#include "generator/HarmonyCore.h"
#include "generator/Realizer.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace varto;

std::vector<CChord> Exercise(int length) {
    CHarmonyCore core;
    core.m_nStyle = kStyleStrict;
    core.m_nTopic = 11;
    core.m_nLength = static_cast<std::int16_t>(length);
    Srand(42);
    core.ComposeProgression();
    return core.m_progression;
}

// 0 bass, 1 soprano, 2 symbols.
CRealizeRequest Line(const std::vector<CChord>& chords, int kind) {
    CRealizeRequest r;
    r.key = chords.front().m_tonic;
    for (const CChord& c : chords) {
        CGivenChord g;
        if (kind == 0) {
            g.note[0] = c.GetNote(0);
        } else if (kind == 1) {
            g.note[3] = c.GetNote(3);
        } else {
            g.root = c.m_root;
            g.size = c.m_size;
            g.inversion = c.m_inversion;
            g.extra = c.m_extra;
            g.marks = ChordMarks(c);
        }
        r.given.push_back(g);
    }
    return r;
}

// Arguments: the kind of line (0 bass, 1 soprano, 2 symbols) and its length.
void BM_Realize(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    const CRealizeRequest request = Line(Exercise(length), kind);
    long checks = 0;
    for (auto _ : state) {
        const CRealizeResult r = Realize(request);
        if (r.solutions.empty())
            state.SkipWithError("no realisation");
        checks = r.checks;
        benchmark::DoNotOptimize(r.solutions.data());
    }
    state.counters["us_per_chord"] = benchmark::Counter(
        static_cast<double>(length) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["checks_per_chord"] = static_cast<double>(checks) / length;
}
BENCHMARK(BM_Realize)
    ->ArgsProduct({{0, 1, 2}, {16, 64, 250, 999}})
    ->ArgNames({"line", "chords"})
    // The fastest repetition beside the median: on a shared machine the others' load only ever
    // adds time, so the least is the solver's own.
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMicrosecond);

// Three faults planted in a 16-chord exercise (a voice moved by a step in three chords), each
// mended in turn.
void BM_MendThreeFaults(benchmark::State& state) {
    const std::vector<CChord> clean = Exercise(16);
    std::vector<CChord> faulty = clean;
    for (int at : {3, 8, 12}) {
        CChord& c = faulty[static_cast<std::size_t>(at)];
        c.m_voices[2].m_pitch = static_cast<std::int16_t>((c.m_voices[2].m_pitch + 1) % 12);
    }
    for (auto _ : state) {
        CMendRequest request;
        request.chords = faulty;
        std::vector<CFault> faults = FindFaults(faulty.data(), 16, 0, 0, true);
        int mended = 0;
        for (int round = 0; round < 8 && !faults.empty(); ++round) {
            const CMend m = MendFault(request, faults.front());
            if (!m.found)
                break;
            request.chords = m.chords;
            ++mended;
            faults = FindFaults(request.chords.data(), 16, 0, 0, true);
        }
        benchmark::DoNotOptimize(mended);
    }
}
BENCHMARK(BM_MendThreeFaults)->Unit(benchmark::kMillisecond);

} // namespace
