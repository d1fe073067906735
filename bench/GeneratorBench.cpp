// Composing progressions, and the cost of one chord draw of the builder.
//
// Composition times are spread wide (an attempt that runs out of budget costs a hundred times a
// lucky one), so each run composes with a fresh seed per iteration and reports the median and
// the 90th percentile of single compositions as counters, beside Google Benchmark's mean.
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "generator/VoiceLeading.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using varto::CChord;
using varto::CHarmonyCore;

void ReportSpread(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

// One Generate: topic, length; dur, 2/4, C.
void BM_Compose(benchmark::State& state) {
    const int topic = static_cast<int>(state.range(0));
    const auto length = static_cast<std::int16_t>(state.range(1));
    std::vector<double> micros;
    std::uint32_t seed = 1;
    std::int64_t draws = 0, attempts = 0, fallbacks = 0;
    for (auto _ : state) {
        CHarmonyCore core;
        core.m_nTopic = topic;
        core.m_nLength = length;
        core.m_onDraw = [&draws] { ++draws; };
        varto::Srand(seed++);
        const auto t0 = std::chrono::steady_clock::now();
        const varto::CComposeResult result = core.ComposeProgression();
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        attempts += result.attempts;
        fallbacks += result.fallbackBuilds;
        benchmark::DoNotOptimize(core.m_progression.data());
    }
    ReportSpread(state, micros);
    const double n = static_cast<double>(state.iterations());
    state.counters["attempts"] = static_cast<double>(attempts) / n;
    state.counters["fallback"] = static_cast<double>(fallbacks) / n;
    state.counters["draws"] = static_cast<double>(draws) / n;
}

void ComposeArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"topic", "length"})->Unit(benchmark::kMicrosecond);
}

// Enough compositions for a median, within a few seconds a line.
void RegisterCompose() {
    struct CLength {
        int length, iterations;
    };
    for (const CLength l : {CLength{7, 2000}, CLength{15, 1000}, CLength{50, 300}, CLength{200, 60},
                            CLength{999, 15}})
        for (int topic = 0; topic < varto::kTopicCount; ++topic)
            benchmark::RegisterBenchmark("BM_Compose", BM_Compose)
                ->Apply(ComposeArgs)
                ->Args({topic, l.length})
                ->Iterations(l.iterations);
}

// One chord draw as the builder makes it for a position after the first: the random chord, its
// admission by the topic and, when admitted, the voice-leading rules against its predecessor.
void BM_ChordDraw(benchmark::State& state) {
    const auto topic = static_cast<std::int16_t>(state.range(0));
    varto::Srand(12345);
    CChord chords[2];
    for (CChord& c : chords) {
        c.m_tonic = 0;
        c.m_minor = 0;
    }
    do // the opening tonic triad
        chords[0].Randomize();
    while (chords[0].m_root != 0 || chords[0].m_size != 3 || chords[0].m_inversion != 0);
    const varto::CLeadingContext context{chords, 7, 0, 0};
    std::int64_t accepted = 0;
    for (auto _ : state) {
        chords[1].Randomize();
        if (varto::IsAllowedInTopic(chords[1], topic) && varto::CheckVoiceLeading(context, 1))
            ++accepted;
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["accepted"] =
        static_cast<double>(accepted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChordDraw)->ArgName("topic")->DenseRange(0, varto::kTopicCount - 1);

// The rules alone, on pairs of random chords.
void BM_VoiceLeadingCheck(benchmark::State& state) {
    varto::Srand(999);
    std::vector<CChord> pool(1024);
    for (CChord& c : pool) {
        c.m_tonic = 0;
        c.m_minor = 0;
        c.Randomize();
    }
    std::size_t i = 0;
    std::int64_t accepted = 0;
    for (auto _ : state) {
        const varto::CLeadingContext context{&pool[i], 7, 0, 0};
        accepted += varto::CheckVoiceLeading(context, 1);
        i = (i + 1) & 1022;
    }
    benchmark::DoNotOptimize(accepted);
}
BENCHMARK(BM_VoiceLeadingCheck);

const bool g_registered = (RegisterCompose(), true);

} // namespace
