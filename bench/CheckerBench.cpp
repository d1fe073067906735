// Reading and checking a long piece of writing (999 chords of MusicXML, as Varto exports them and
// as a class's homework comes in), and naming one vertical.
#include "checker/Checker.h"
#include "checker/MusicXmlScore.h"
#include "checker/Readers.h"
#include "checker/Recognition.h"
#include "checker/Reduction.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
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

// A chorale-like texture over the long progression: every voice moves in eighths, a passing
// note between chord tones a third apart, an upper neighbour over a held tone, the chord tone
// struck again otherwise; four parts of one voice each.
std::string TextureMusicXml(const std::vector<CChord>& chords) {
    static constexpr const char* kSteps[12] = {"C", "C", "D", "D", "E", "F",
                                               "F", "G", "G", "A", "A", "B"};
    static constexpr int kAlters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    const auto note = [](int midi, bool last) {
        const int pc = midi % 12;
        std::string s = "<note><pitch><step>";
        s += kSteps[pc];
        s += "</step>";
        if (kAlters[pc])
            s += "<alter>1</alter>";
        s += "<octave>" + std::to_string(midi / 12 - 1) + "</octave></pitch><duration>" +
             std::string(last ? "2" : "1") + "</duration><voice>1</voice></note>";
        return s;
    };
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>";
    for (int p = 0; p < 4; ++p)
        xml +=
            "<score-part id=\"P" + std::to_string(p) + "\"><part-name>V</part-name></score-part>";
    xml += "</part-list>";
    for (int p = 0; p < 4; ++p) {
        const int voice = 3 - p; // soprano first
        xml += "<part id=\"P" + std::to_string(p) + "\">";
        for (std::size_t i = 0; i < chords.size(); ++i) {
            if (i % 4 == 0) {
                xml += "<measure number=\"" + std::to_string(i / 4 + 1) + "\">";
                if (i == 0)
                    xml += "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
                           "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
            }
            const int a = chords[i].GetNote(static_cast<std::int16_t>(voice));
            const int b =
                i + 1 < chords.size() ? chords[i + 1].GetNote(static_cast<std::int16_t>(voice)) : a;
            if (i + 1 == chords.size())
                xml += note(a, true);
            else if (std::abs(b - a) == 3 || std::abs(b - a) == 4)
                xml += note(a, false) + note(a + (b > a ? 2 : -2), false);
            else if (b == a)
                xml += note(a, false) + note(a + 2, false);
            else
                xml += note(a, false) + note(a, false);
            if (i % 4 == 3 || i + 1 == chords.size())
                xml += "</measure>";
        }
        xml += "</part>";
    }
    return xml + "</score-partwise>";
}

std::vector<CChord> LongProgressionInC() {
    CHarmonyCore core;
    core.m_nTopic = 11;
    core.m_nLength = 999;
    core.m_nKey = 0;
    core.m_nMode = 0;
    Srand(42);
    core.ComposeProgression();
    return core.m_progression;
}

// The parse alone, which the reader's walk over the document is measured against.
void BM_ParseTextureXml999(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_ParseTextureXml999)->Unit(benchmark::kMillisecond);

// The reader's walk over the parsed document alone: the notes, rests and bars on one clock, by
// line, before any is made into a chord.
void BM_WalkTextureXml999(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    std::size_t notes = 0;
    for (auto _ : state) {
        CTimeline timeline;
        CReadWork work;
        std::string error;
        benchmark::DoNotOptimize(MusicXmlTimeline(doc, timeline, work, error));
        notes = timeline.notes.size();
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_WalkTextureXml999)->Unit(benchmark::kMillisecond);

// The reduction of the walked timeline to one chord a beat, its non-chord tones named.
void BM_ReduceTextureXml999(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    CTimeline walked;
    CReadWork read;
    std::string error;
    MusicXmlTimeline(doc, walked, read, error);
    for (auto _ : state) {
        state.PauseTiming();
        CTimeline timeline = walked;
        CReadWork work = read;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReduceToBeats(timeline, work));
        benchmark::DoNotOptimize(work.verticals.size());
    }
}
BENCHMARK(BM_ReduceTextureXml999)->Unit(benchmark::kMillisecond);

// One reading and judging of a MusicXML text, as `check` does it for a file.
CCheckResult ReadAndCheckXml(const std::string& xml, const CCheckOptions& options) {
    CReadWork work;
    std::string error;
    ReadMusicXmlText(xml, work, error);
    return CheckWork(std::move(work), options);
}

// Reading it: the parse, the walk and the reduction to one chord a beat.
void BM_ReadTextureXml999(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    for (auto _ : state) {
        CReadWork work;
        std::string error;
        ReadMusicXmlText(xml, work, error);
        benchmark::DoNotOptimize(work.verticals.size());
    }
}
BENCHMARK(BM_ReadTextureXml999)->Unit(benchmark::kMillisecond);

// Reading and judging it, the non-chord tones named.
void BM_CheckTextureXml999(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    std::size_t tones = 0, stretches = 0;
    for (auto _ : state) {
        const CCheckResult r = ReadAndCheckXml(xml, {});
        tones = static_cast<std::size_t>(
            r.mark.counts[static_cast<std::size_t>(ECheck::kNonChordTone)]);
        stretches = r.stretches.size();
        benchmark::DoNotOptimize(r.mark.points);
    }
    state.counters["non-chord tones"] = static_cast<double>(tones);
    // Real music is read in its keys; a progression composed in one key turns to none.
    state.counters["stretches in a close key"] = static_cast<double>(stretches);
}
BENCHMARK(BM_CheckTextureXml999)->Unit(benchmark::kMillisecond);

// The same texture judged in a key its signature does not name (c moll, the user says): every
// beat is reduced again in that key once it is known, as the beats of real music in a close
// key are; the most the second reading costs.
void BM_CheckTextureXml999ReducedAgain(benchmark::State& state) {
    const std::string xml = TextureMusicXml(LongProgressionInC());
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAndCheckXml(xml, options).mark.points);
}
BENCHMARK(BM_CheckTextureXml999ReducedAgain)->Unit(benchmark::kMillisecond);

// Read and judge the whole score, topic and all.
void BM_CheckMusicXml999(benchmark::State& state) {
    const std::string xml = BuildMusicXml(LongProgression(), Settings());
    CCheckOptions options;
    options.topic = 11;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAndCheckXml(xml, options).mark.points);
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
