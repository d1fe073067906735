// From opening the built-in synthesizer to its first sample that is not silence: the SoundFont
// loaded, the four voices' programs selected (their samples loaded and, in a compressed font,
// decoded) and a chord started, as a Play or a render begins. The module is loaded before the
// first iteration (its time is the counter module_ms); bench/measure_processes.sh times whole
// processes.
#include "output/MidiMessage.h"
#include "output/SoundModule.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace varto {
namespace {

const char* const kFonts[] = {
    "/usr/share/sounds/sf3/default-GM.sf3", // MuseScore's General MIDI font (compressed)
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

void BM_FirstSample(benchmark::State& state) {
    const char* font = kFonts[state.range(0)];
    state.SetLabel(std::filesystem::path(font).filename().string());
    if (!std::filesystem::exists(font)) {
        state.SkipWithError("SoundFont not installed");
        return;
    }
    ::setenv("VARTO_SOUNDFONT", font, 1);
    std::string reason;
    // The first call loads the module (FluidSynth and the libraries it brings), as the first
    // Play of a window or a render does; later calls find it loaded.
    static double moduleMs = -1;
    const auto start = std::chrono::steady_clock::now();
    const detail::CSynthApi* module = detail::SynthModule(reason);
    if (moduleMs < 0)
        moduleMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    if (!module) {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<std::int16_t> block(2 * 64);
    int frames = 0;
    for (auto _ : state) {
        auto synth = module->openOfflineSynth(44100, reason);
        if (!synth) {
            state.SkipWithError(reason.c_str());
            break;
        }
        // The window's default: every voice a trumpet (program 57, sent as 56).
        const int notes[4] = {48, 55, 64, 72};
        for (int v = 0; v < 4; ++v)
            synth->Send(ProgramChange(v, 56));
        for (int v = 0; v < 4; ++v)
            synth->Send(NoteOn(v, notes[v], 127));
        frames = 0;
        bool sounding = false;
        while (!sounding && frames < 44100) {
            synth->Render(block.data(), 64);
            frames += 64;
            for (const std::int16_t s : block)
                sounding = sounding || s != 0;
        }
        benchmark::DoNotOptimize(block.data());
        state.PauseTiming();
        synth.reset(); // freeing the font is not part of the start
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["module_ms"] = moduleMs; // loading the module, once per process
    ::unsetenv("VARTO_SOUNDFONT");
}
BENCHMARK(BM_FirstSample)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace varto
