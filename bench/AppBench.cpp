// The window's share of the work.
//
// Compose/*: the same compositions (the same seeds) by the composer alone and inside the
// window, whose hook looks at the clock every few draws and dispatches pending events every few
// milliseconds. The two times should be alike.
// OpenDialog: building and opening the main dialog (without a window system: offscreen).
// ShowLongProgression: Show for 999 chords, the text laid out and painted.
// OpenStatistics: the statistics window over an empty history and over 100 000 exercises, their
// accuracy the same every day or varying from day to day; the time of each phase (building the
// window, showing it, painting it, closing it) as counters.
// PlaybackWait: two chords at tempo 60 (0.96 s each) to a device that drops everything; the
// CPU column shows what the waiting costs the processor (it sleeps between events).
#include "MainDlg.h"
#ifdef VARTO_HAVE_HISTORY
#include "StatisticsDialog.h"
#include "dictation/History.h"
#endif
#include "WaitForEvents.h"
#include "model/Random.h"
#include "output/MidiDevice.h"
#include "output/Notation.h"
#include "output/Playback.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

namespace {

using varto::CHarmonyCore;
using varto::CMainDlg;

void SetUp(CHarmonyCore& core, std::int16_t length) {
    core.m_nTopic = 11;
    core.m_nKey = 9;
    core.m_nMode = 1;
    core.m_nLength = length;
}

void BM_ComposeAlone(benchmark::State& state) {
    CHarmonyCore core;
    SetUp(core, static_cast<std::int16_t>(state.range(0)));
    std::uint32_t seed = 0;
    for (auto _ : state) {
        varto::Srand(1 + seed++ % 64);
        benchmark::DoNotOptimize(core.ComposeProgression());
    }
}
BENCHMARK(BM_ComposeAlone)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ComposeInWindow(benchmark::State& state) {
    CMainDlg dlg;
    dlg.show();
    SetUp(dlg.Composer(), static_cast<std::int16_t>(state.range(0)));
    std::uint32_t seed = 0;
    for (auto _ : state) {
        varto::Srand(1 + seed++ % 64);
        benchmark::DoNotOptimize(dlg.Composer().ComposeProgression());
    }
}
BENCHMARK(BM_ComposeInWindow)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_OpenDialog(benchmark::State& state) {
    for (auto _ : state) {
        CMainDlg dlg;
        dlg.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);

#ifdef VARTO_HAVE_HISTORY
// The milliseconds of each phase of opening the statistics window, summed over the openings.
struct CStatisticsPhases {
    double build = 0, show = 0, paint = 0, close = 0;
};

// One opening of the statistics window, the window built, shown, painted and closed. A
// function of its own, so that callgrind can count one opening's instructions alone
// (--toggle-collect='*OpenStatisticsOnce*'): on a machine shared with other work the count
// tells a change apart where the clock cannot.
[[gnu::noinline]] void OpenStatisticsOnce(varto::CHistory& history, CStatisticsPhases& phases) {
    QElapsedTimer clock;
    clock.start();
    auto lap = [&clock](double& phase) {
        phase += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
    };
    {
        varto::CStatisticsDialog dialog(history);
        lap(phases.build);
        dialog.show();
        lap(phases.show);
        QApplication::processEvents();
        lap(phases.paint);
    }
    lap(phases.close);
}

// `count` exercises spread over the year up to `now` and the twelve topics. With `varying`
// false every day has the same accuracy (flat lines); with it true the accuracy varies from day
// to day and topic to topic as a student's does: rising over the year, with good and bad weeks
// and a scatter of single exercises around them.
std::vector<varto::CExerciseRecord> BenchRecords(int count, bool varying, std::int64_t now) {
    std::vector<varto::CExerciseRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    std::uint32_t scatter = 12345; // a fixed sequence, the same history every run
    for (int i = 0; i < count; ++i) {
        varto::CExerciseRecord r;
        const int back = i % 365;
        r.time = now - back * 86400;
        r.topic = i % 12;
        r.source = "bench";
        r.rightSymbols = "I - IV - II6 - K64 - V7 - I";
        r.length = 6;
        r.maxHalfPoints = 24;
        r.seconds = 30;
        int halfPoints = i % 3 ? 24 : 19;
        if (varying) {
            scatter = scatter * 1664525u + 1013904223u;
            const double trend = 0.55 + 0.35 * (365 - back) / 365.0 - 0.02 * r.topic;
            const double weeks = 0.08 * std::sin(back / 9.0 + r.topic);
            const double single = (static_cast<double>(scatter >> 8) / (1u << 24) - 0.5) * 0.5;
            halfPoints =
                static_cast<int>(std::lround(24 * std::clamp(trend + weeks + single, 0.0, 1.0)));
        }
        const bool full = halfPoints == 24;
        r.heardSymbols = full ? r.rightSymbols : "I - II - II6 - K64 - V - I";
        r.answer = r.heardSymbols;
        r.marks = full ? "+++ +++ +++ +++ +++ +++" : "+++ --- +++ +++ ++- +++";
        r.rightChords = full ? 6 : 4;
        r.halfPoints = halfPoints;
        records.push_back(std::move(r));
    }
    return records;
}

// The statistics window opened over a history of `state.range(0)` exercises (BenchRecords,
// varying with `state.range(1)` 1; the history itself opened once, as the window keeps it): the
// chart, the totals and the confusion table filled and shown. With `state.range(2)` 1 the
// history is opened anew (untimed) before each opening, as at the first opening of the window in
// a session: the history keeps the sums it has read (by day or by week), which later openings
// take from it.
void BM_OpenStatistics(benchmark::State& state) {
    char pattern[] = "/tmp/varto-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    varto::CHistory::COpened opened = varto::CHistory::Open(folder + "/history.sqlite");
    std::vector<varto::CExerciseRecord> records =
        BenchRecords(static_cast<int>(state.range(0)), state.range(1) != 0, std::time(nullptr));
    std::string error;
    if (!opened.history->Store(records, error))
        state.SkipWithError(error.c_str());
    const bool first = state.range(2) != 0;
    CStatisticsPhases phases;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            opened.history.reset();
            opened = varto::CHistory::Open(folder + "/history.sqlite");
            state.ResumeTiming();
        }
        OpenStatisticsOnce(*opened.history, phases);
    }
    const double openings = static_cast<double>(state.iterations());
    state.counters["build"] = phases.build / openings;
    state.counters["show"] = phases.show / openings;
    state.counters["paint"] = phases.paint / openings;
    state.counters["close"] = phases.close / openings;
    opened.history.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenStatistics)
    ->ArgNames({"results", "varying", "first"})
    ->Args({0, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Unit(benchmark::kMillisecond);
#endif

// Show for the longest progression: 999 chords, some 7000 characters with their formats.
void BM_ShowLongProgression(benchmark::State& state) {
    CMainDlg dlg;
    dlg.show();
    SetUp(dlg.Composer(), 999);
    varto::Srand(3);
    dlg.Composer().ComposeProgression();
    for (auto _ : state) {
        dlg.OnShowClicked();
        QApplication::processEvents(); // the box lays the text out and paints it
    }
    state.counters["characters"] = varto::CharacterCount(dlg.m_strSequence);
}
BENCHMARK(BM_ShowLongProgression)->Unit(benchmark::kMillisecond);

class CNullOut final : public varto::CMidiOut {
public:
    void Send(std::uint32_t) override {}
    void Reset() override {}
};

void BM_PlaybackWait(benchmark::State& state) {
    CMainDlg dlg;
    dlg.show();
    std::vector<varto::CChord> chords(2);
    varto::CVoiceSettings settings;
    settings.tempo = 60;
    varto::CPlaybackHooks hooks;
    hooks.wait = [](std::uint32_t ms) { varto::WaitForEvents(ms); };
    CNullOut out;
    const bool stop = false;
    for (auto _ : state)
        varto::PlayProgression(out, chords, "I - V", settings, stop, hooks);
}
BENCHMARK(BM_PlaybackWait)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef VARTO_HAVE_HISTORY
    // VARTO_BENCH_STATISTICS=FILE: no benchmarks, the statistics window opened five times over
    // that history, for callgrind (--toggle-collect='*OpenStatisticsOnce*'): the first two
    // openings, which load fonts and warm the caches, outside OpenStatisticsOnce and so not
    // counted. VARTO_BENCH_STATISTICS_FIRST=1: the history opened anew before each opening.
    if (const char* file = std::getenv("VARTO_BENCH_STATISTICS")) {
        // VARTO_BENCH_STATISTICS_WRITE=N (VARTO_BENCH_VARYING=1): the history written first, N
        // exercises as BM_OpenStatistics writes them.
        if (const int count = qEnvironmentVariableIntValue("VARTO_BENCH_STATISTICS_WRITE")) {
            std::vector<varto::CExerciseRecord> records =
                BenchRecords(count, qEnvironmentVariableIntValue("VARTO_BENCH_VARYING") != 0,
                             std::time(nullptr));
            std::string error;
            if (!varto::CHistory::Open(file).history->Store(records, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
        const bool first = qEnvironmentVariableIntValue("VARTO_BENCH_STATISTICS_FIRST") != 0;
        varto::CHistory::COpened opened = varto::CHistory::Open(file);
        CStatisticsPhases phases;
        for (int i = 0; i < 5; ++i) {
            if (first) {
                opened.history.reset();
                opened = varto::CHistory::Open(file);
            }
            if (i >= 2) {
                OpenStatisticsOnce(*opened.history, phases);
                continue;
            }
            varto::CStatisticsDialog warm(*opened.history);
            warm.show();
            QApplication::processEvents();
        }
        return 0;
    }
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
