// check --fix: a strict exercise of 16 chords with three faults planted (a voice moved in three
// chords), checked and every finding given its nearest correction, as the command does; and
// the whole work mended until clean.
#include "checker/Checker.h"
#include "checker/Mend.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace varto;

struct CFaulty {
    CReadWork work;
    CCheckOptions options;
};

CFaulty ThreeFaults() {
    CHarmonyCore core;
    core.m_nStyle = kStyleStrict;
    core.m_nTopic = 11;
    core.m_nLength = 16;
    Srand(42);
    core.ComposeProgression();
    CFaulty f;
    for (std::size_t i = 0; i < core.m_progression.size(); ++i) {
        CVertical v;
        v.beatIndex = static_cast<int>(i);
        v.bar = static_cast<int>(i) / 2 + 1;
        v.beat = static_cast<int>(i) % 2 + 1;
        v.count = 4;
        for (int k = 0; k < 4; ++k)
            v.notes[k] =
                CReadNote{core.m_progression[i].GetNote(static_cast<std::int16_t>(k)), -1, 0};
        f.work.verticals.push_back(v);
    }
    // The alto a step off in three chords: parallels, doublings, a chord no longer complete.
    for (int at : {3, 8, 12})
        f.work.verticals[static_cast<std::size_t>(at)].notes[2].midi += 2;
    f.options.settings.tonic = 0;
    f.options.settings.minor = false;
    f.options.settings.beatsPerBar = 2;
    f.options.strict = true;
    return f;
}

void BM_CheckFix16ThreeFaults(benchmark::State& state) {
    const CFaulty f = ThreeFaults();
    std::size_t findings = 0, mended = 0;
    for (auto _ : state) {
        const CCheckResult r = CheckWork(f.work, f.options);
        findings = r.findings.size();
        mended = 0;
        for (std::size_t i = 0; i < r.findings.size(); ++i)
            if (IsMendable(r.findings[i]))
                mended += MendFinding(r, f.options, static_cast<int>(i)).found;
        benchmark::DoNotOptimize(mended);
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["mended"] = static_cast<double>(mended);
}
BENCHMARK(BM_CheckFix16ThreeFaults)->Unit(benchmark::kMillisecond);

void BM_MendAll16ThreeFaults(benchmark::State& state) {
    const CFaulty f = ThreeFaults();
    std::size_t left = 0;
    for (auto _ : state) {
        const CMendedWork m = MendAll(CheckWork(f.work, f.options), f.options);
        left = m.result.findings.size();
        benchmark::DoNotOptimize(left);
    }
    state.counters["findings_left"] = static_cast<double>(left);
}
BENCHMARK(BM_MendAll16ThreeFaults)->Unit(benchmark::kMillisecond);

} // namespace
