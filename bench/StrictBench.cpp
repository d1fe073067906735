// The strict style's composer: one Generate at every topic and length, and every length from 1
// to 999 at every topic, mode and meter (that each finishes, and the slowest of them).
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using varto::CHarmonyCore;

double Compose(CHarmonyCore& core, std::uint32_t seed) {
    varto::Srand(seed);
    const auto t0 = std::chrono::steady_clock::now();
    const varto::CComposeResult result = core.ComposeProgression();
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(core.m_progression.data());
    benchmark::DoNotOptimize(result.attempts);
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

CHarmonyCore StrictCore(int topic, int mode, int meter, int length) {
    CHarmonyCore core;
    core.m_nStyle = varto::kStyleStrict;
    core.m_nTopic = topic;
    core.m_nMode = mode;
    core.m_nMeter = meter;
    core.m_nLength = static_cast<std::int16_t>(length);
    return core;
}

// One strict Generate: topic, length; dur, 2/4, C; a fresh seed per iteration. The time per
// chord shows whether composing stays linear in the length.
void BM_StrictCompose(benchmark::State& state) {
    const int topic = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    std::vector<double> micros;
    std::uint32_t seed = 1;
    std::int64_t attempts = 0;
    for (auto _ : state) {
        CHarmonyCore core = StrictCore(topic, 0, 0, length);
        micros.push_back(Compose(core, seed++));
        attempts += 1;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
    state.counters["max_us"] = micros.back();
    // Linear composing keeps this flat from 7 chords to 999.
    state.counters["median_us_per_chord"] = micros[micros.size() / 2] / length;
}

// Every length from 1 to 999 once, at one topic, mode and meter: the total, and the slowest.
void BM_StrictEveryLength(benchmark::State& state) {
    const int topic = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int meter = static_cast<int>(state.range(2));
    double slowest = 0;
    for (auto _ : state)
        for (int length = 1; length <= 999; ++length) {
            CHarmonyCore core = StrictCore(topic, mode, meter, length);
            core.m_nKey = length % 12;
            slowest = std::max(slowest, Compose(core, static_cast<std::uint32_t>(length)));
        }
    state.counters["slowest_ms"] = slowest / 1000.0;
}

void Register() {
    struct CLength {
        int length, iterations;
    };
    for (const CLength l : {CLength{7, 2000}, CLength{50, 300}, CLength{200, 60}, CLength{999, 15}})
        for (int topic = 0; topic < varto::kTopicCount; ++topic)
            benchmark::RegisterBenchmark("BM_StrictCompose", BM_StrictCompose)
                ->ArgNames({"topic", "length"})
                ->Args({topic, l.length})
                ->Iterations(l.iterations)
                ->Unit(benchmark::kMicrosecond);
    for (int topic = 0; topic < varto::kTopicCount; ++topic)
        for (int mode = 0; mode < 2; ++mode)
            for (int meter = varto::kMeterSetting.low; meter <= varto::kMeterSetting.high; ++meter)
                benchmark::RegisterBenchmark("BM_StrictEveryLength", BM_StrictEveryLength)
                    ->ArgNames({"topic", "mode", "meter"})
                    ->Args({topic, mode, meter})
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

} // namespace
