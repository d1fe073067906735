// One exercise as a JSON line: written directly, and through the nlohmann tree it replaced,
// beside the composition itself (the default Generate: topic 12, 7 chords, C dur 2/4).
#include "JsonOutput.h"
#include "support/JsonTree.h"

#include "output/Notation.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varto::cli {
namespace {

// Composes seeds 1 to 256 with the default options, so the three line benchmarks below work
// through identical exercises and their times can be compared. Each calls it before its timed
// loop, which keeps composing out of the figures.
std::vector<CComposition> Exercises() {
    std::vector<CComposition> list;
    for (std::uint32_t seed = 1; seed <= 256; ++seed)
        list.push_back(Compose(CGenerateOptions{}, seed));
    return list;
}

// Every iteration takes the next seed, so the mean covers many different compositions, not one
// repeated.
void BM_Compose(benchmark::State& state) {
    std::uint32_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(Compose(CGenerateOptions{}, seed++).result.attempts);
}
BENCHMARK(BM_Compose);

// Both JSON benchmarks also build this text inside their loops; subtract this time to get the cost
// of the JSON alone.
void BM_TextLine(benchmark::State& state) {
    const std::vector<CComposition> list = Exercises();
    std::size_t i = 0;
    for (auto _ : state) {
        const CComposition& c = list[i++ % list.size()];
        benchmark::DoNotOptimize(BuildSequenceText(c.core.m_progression).text.size());
    }
}
BENCHMARK(BM_TextLine);

void BM_JsonLineWriter(benchmark::State& state) {
    const std::vector<CComposition> list = Exercises();
    std::string line;
    std::size_t i = 0;
    for (auto _ : state) {
        const CComposition& c = list[i++ % list.size()];
        // The writer appends, so without this the line would grow with each iteration; clearing
        // keeps the capacity for reuse.
        line.clear();
        AppendCompositionJson(line, c, BuildSequenceText(c.core.m_progression).text);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_JsonLineWriter);

void BM_JsonLineTree(benchmark::State& state) {
    const std::vector<CComposition> list = Exercises();
    std::size_t i = 0;
    for (auto _ : state) {
        const CComposition& c = list[i++ % list.size()];
        // Without an indent argument, dump() puts the whole tree on one line.
        const std::string line =
            test::TreeComposition(c, BuildSequenceText(c.core.m_progression).text).dump();
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_JsonLineTree);

} // namespace
} // namespace varto::cli
