// One random voiced chord, in a major and a minor key.
#include "model/Chord.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Randomize(benchmark::State& state) {
    varto::Srand(12345);
    varto::CChord chord;
    chord.m_tonic = static_cast<short>(state.range(0));
    chord.m_minor = static_cast<unsigned char>(state.range(1));
    for (auto _ : state) {
        chord.Randomize();
        benchmark::DoNotOptimize(chord);
    }
}
BENCHMARK(BM_Randomize)->ArgNames({"tonic", "minor"})->Args({0, 0})->Args({9, 1});

} // namespace
