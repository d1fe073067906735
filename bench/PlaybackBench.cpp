// A real-time playback as the command line runs it (the default clock and wait) into a device
// that only notes when each message came: the processor time it uses, and how far each chord's
// onset lies from its schedule.
#include "output/MidiDevice.h"
#include "output/MidiMessage.h"
#include "output/Playback.h"
#include "output/Render.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace varto {
namespace {

using Clock = std::chrono::steady_clock;

// Notes the time of every chord's first note-on (channel 0).
class COnsetOut final : public CMidiOut {
public:
    void Send(std::uint32_t word) override {
        if ((word & 0xFF) == 0x90)
            m_onsets.push_back(Clock::now());
    }
    void Reset() override {}
    const std::vector<Clock::time_point>& Onsets() const { return m_onsets; }

private:
    std::vector<Clock::time_point> m_onsets;
};

double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::vector<CChord> Chords(int n) {
    CChord c;
    for (int v = 0; v < 4; ++v) {
        c.m_voices[v].m_octave = static_cast<std::int16_t>(v);
        c.m_voices[v].m_pitch = 0;
    }
    return std::vector<CChord>(static_cast<std::size_t>(n), c);
}

// About ten seconds of playback at the tempo given.
void BM_RealTimePlayback(benchmark::State& state) {
    const int tempo = static_cast<int>(state.range(0));
    const double chordMs = static_cast<double>(ChordTimeMs(tempo));
    const int n = std::max(2, static_cast<int>(std::lround(10000.0 / chordMs)));
    const std::vector<CChord> chords = Chords(n);
    CVoiceSettings settings;
    settings.tempo = tempo;
    double cpu = 0, wall = 0, maxGrid = 0, maxStep = 0, p99Grid = 0;
    for (auto _ : state) {
        COnsetOut out;
        const bool stop = false;
        const double cpu0 = ProcessorSeconds();
        const auto t0 = Clock::now();
        PlayProgression(out, chords, "", settings, stop, {});
        wall = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu = ProcessorSeconds() - cpu0;

        // Against the grid from the first onset, and against the onset before.
        const auto& on = out.Onsets();
        std::vector<double> errors;
        for (std::size_t k = 1; k < on.size(); ++k) {
            const double grid =
                std::chrono::duration<double, std::milli>(on[k] - on[0]).count() - chordMs * k;
            const double step =
                std::chrono::duration<double, std::milli>(on[k] - on[k - 1]).count() - chordMs;
            errors.push_back(std::abs(grid));
            maxGrid = std::max(maxGrid, std::abs(grid));
            maxStep = std::max(maxStep, std::abs(step));
        }
        std::sort(errors.begin(), errors.end());
        if (!errors.empty())
            p99Grid = errors[(errors.size() - 1) * 99 / 100];
    }
    state.counters["chords"] = n;
    state.counters["cpu_percent"] = 100 * cpu / wall;
    state.counters["max_grid_error_ms"] = maxGrid;
    state.counters["max_step_error_ms"] = maxStep;
    state.counters["p99_grid_error_ms"] = p99Grid;
}
BENCHMARK(BM_RealTimePlayback)
    ->Arg(30)
    ->Arg(100)
    ->Arg(999)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

#ifdef VARTO_HAVE_FLUIDSYNTH
// One minute of sound rendered offline, the SoundFont's loading included.
void BM_RenderOneMinute(benchmark::State& state) {
    const int tempo = 30; // 1980 ms a chord
    const std::vector<CChord> chords = Chords(30);
    CVoiceSettings settings;
    settings.tempo = tempo;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("varto-bench-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    for (auto _ : state) {
        std::string reason;
        if (!RenderProgressionToWav(chords, settings, path, reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
    std::remove(path.c_str());
    state.counters["audio_s"] = 30 * ChordTimeMs(tempo) / 1000.0;
    state.counters["times_real_time"] = benchmark::Counter(
        30 * ChordTimeMs(tempo) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderOneMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

} // namespace
} // namespace varto
