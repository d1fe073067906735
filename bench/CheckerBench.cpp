// Reading and checking a long piece of writing (999 chords of MusicXML, as Varto exports them and
// as a class's homework comes in), and naming one vertical.
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "checker/Recognition.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace varto;

std::vector<CChord> LongProgression() {
    CHarmonyCore core;
    core.m_nTopic = 11;
    core.m_nLength = 999;
    core.m_nKey = 3;
    core.m_nMode = 1;
    Srand(42);
    core.ComposeProgression();
    return core.m_progression;
}

CExportSettings Settings() {
    CExportSettings s;
    s.key = 3;
    s.mode = 1;
    return s;
}

// Read and judge the whole score, topic and all.
void BM_CheckMusicXml999(benchmark::State& state) {
    const std::string xml = BuildMusicXml(LongProgression(), Settings());
    CCheckOptions options;
    options.topic = 11;
    for (auto _ : state) {
        CReadWork work;
        std::string error;
        ReadMusicXmlText(xml, work, error);
        const CCheckResult r = CheckWork(std::move(work), options);
        benchmark::DoNotOptimize(r.mark.points);
    }
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_CheckMusicXml999)->Unit(benchmark::kMillisecond);

void BM_CheckMidi999(benchmark::State& state) {
    const std::string midi = BuildMidiFile(LongProgression(), Settings());
    CCheckOptions options;
    options.topic = 11;
    for (auto _ : state) {
        CReadWork work;
        std::string error;
        ReadMidiBytes(midi, work, error);
        const CCheckResult r = CheckWork(std::move(work), options);
        benchmark::DoNotOptimize(r.mark.points);
    }
}
BENCHMARK(BM_CheckMidi999)->Unit(benchmark::kMillisecond);

// One track striking one key again and again without letting it go, as a hostile file does:
// `state.range(0)` note-ons, read (up to the most a work may hold) or refused as too large.
void BM_ReadRepeatedNoteOns(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string data("\x00\x90\x3C\x64", 4);
    for (std::size_t k = 1; k < count; ++k)
        data.append("\x00\x3C\x64", 3);
    data.append("\x00\xFF\x2F\x00", 4);
    const auto be = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = n - 1; i >= 0; --i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string midi = "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" +
                             be(static_cast<std::uint32_t>(data.size()), 4) + data;
    for (auto _ : state) {
        CReadWork work;
        std::string error;
        benchmark::DoNotOptimize(ReadMidiBytes(midi, work, error));
    }
    state.counters["bytes"] = static_cast<double>(midi.size());
}
BENCHMARK(BM_ReadRepeatedNoteOns)
    ->Arg(static_cast<std::int64_t>(kMaxWorkNotes))
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// One vertical named, from its notes alone (no symbol under it): a round of drawn chords in
// every key, spelled as a score spells them.
void BM_RecogniseChord(benchmark::State& state) {
    struct CCase {
        CReadNote notes[4];
        CCheckKey key;
    };
    std::vector<CCase> cases;
    Srand(7);
    for (int i = 0; i < 4096; ++i) {
        CChord c;
        c.m_tonic = static_cast<std::int16_t>(i % 12);
        c.m_minor = static_cast<std::uint8_t>((i / 12) % 2);
        c.Randomize();
        CCase k;
        for (int v = 0; v < 4; ++v)
            k.notes[v].midi = c.GetNote(static_cast<std::int16_t>(v));
        k.key = KeyFromTonic(c.m_tonic, c.m_minor != 0);
        cases.push_back(k);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const CCase& k = cases[i++ & 4095];
        benchmark::DoNotOptimize(RecogniseChord(k.notes, k.key));
    }
}
BENCHMARK(BM_RecogniseChord);

} // namespace
