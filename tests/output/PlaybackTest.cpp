// The playback engine against a recording device and a fake clock: the exact messages, their
// times, the highlight of each symbol, Stop, and devices that fail.
#include "output/Playback.h"
#include "output/MidiMessage.h"
#include "output/Notation.h"
#include "support/SoundingChord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace varto {
namespace {

using test::Sounding;

CRecordedEvent Word(std::uint32_t time, std::uint32_t word) {
    return {time, false, word};
}
CRecordedEvent Reset(std::uint32_t time) {
    return {time, true, 0};
}

// A fake millisecond clock that only the wait moves: each wait lets the whole remaining time
// pass at once, unless a test makes it crawl.
struct CFakeClock {
    std::uint32_t now = 0;
    std::uint32_t step = 0; // 0: jump by the whole wait
    std::vector<std::uint32_t> waits;
    CPlaybackHooks Hooks() {
        CPlaybackHooks h;
        h.tick = [this] { return now; };
        h.wait = [this](std::uint32_t ms) {
            waits.push_back(ms);
            now += step ? std::min(step, ms) : ms;
        };
        return h;
    }
};

CVoiceSettings Settings(int program = 56, int velocity = 127, int tempo = 30) {
    CVoiceSettings s;
    for (int v = 0; v < 4; ++v) {
        s.programs[v] = program;
        s.velocities[v] = velocity;
    }
    s.tempo = tempo;
    return s;
}

TEST(Playback, SendsProgramsThenEachChordEndedByAReset) {
    CFakeClock clock;
    CRecordingMidiOut out([&clock] { return clock.now; });
    const std::vector<CChord> chords = {Sounding({48, 55, 64, 72}), Sounding({53, 57, 65, 72})};
    const bool stop = false;
    PlayProgression(out, chords, "I - IV", Settings(), stop, clock.Hooks());

    // C0 38, C1 38, C2 38, C3 38; then 90 30 7F, 91 37 7F, 92 40 7F, 93 48 7F; a reset after
    // 1980 ms (tempo 30); the next chord likewise.
    const std::vector<CRecordedEvent> expected = {
        Word(0, 0x38C0),      Word(0, 0x38C1),      Word(0, 0x38C2),      Word(0, 0x38C3),
        Word(0, 0x7F3090),    Word(0, 0x7F3791),    Word(0, 0x7F4092),    Word(0, 0x7F4893),
        Reset(1980),          Word(1980, 0x7F3590), Word(1980, 0x7F3991), Word(1980, 0x7F4192),
        Word(1980, 0x7F4893), Reset(3960),
    };
    EXPECT_EQ(out.Events(), expected);
    EXPECT_EQ(out.Events()[4].word, 0x7F3090u);
}

TEST(Playback, ProgramsGoBassFirstAndVelocitiesByVoice) {
    CRecordingMidiOut out;
    CVoiceSettings s = Settings();
    // bass, tenor, alto, soprano
    const int programs[4] = {32, 42, 41, 73};
    const int velocities[4] = {100, 90, 80, 127};
    for (int v = 0; v < 4; ++v) {
        s.programs[v] = programs[v];
        s.velocities[v] = velocities[v];
    }
    CFakeClock clock;
    const bool stop = false;
    PlayProgression(out, {Sounding({40, 52, 59, 67})}, "", s, stop, clock.Hooks());
    ASSERT_EQ(out.Events().size(), 9u);
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(out.Events()[v].word, ProgramChange(v, programs[v]));
        const int notes[4] = {40, 52, 59, 67};
        EXPECT_EQ(out.Events()[4 + v].word, NoteOn(v, notes[v], velocities[v]));
    }
}

TEST(Playback, UnisonSendsTwoNoteOns) {
    CRecordingMidiOut out;
    CFakeClock clock;
    const bool stop = false;
    PlayProgression(out, {Sounding({48, 60, 64, 64})}, "I", Settings(), stop, clock.Hooks());
    ASSERT_EQ(out.Events().size(), 9u);
    EXPECT_EQ(out.Events()[6].word, NoteOn(2, 64, 127));
    EXPECT_EQ(out.Events()[7].word, NoteOn(3, 64, 127));
}

TEST(Playback, HighlightsEachSymbolWithoutItsSeparator) {
    const std::vector<CChord> chords(4, Sounding({48, 55, 64, 72}));
    const std::string text = "I - VII6/5мн - V7 - I";
    struct CCase {
        std::string text;
        std::vector<std::pair<int, int>> ranges;
    };
    const CCase cases[] = {
        {text, {{0, 1}, {4, 12}, {15, 17}, {20, 21}}},
        // Hidden text: every selection is empty and the playback is otherwise the same.
        {"", {{0, 0}, {3, 3}, {6, 6}, {9, 9}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        CRecordingMidiOut out;
        CFakeClock clock;
        CPlaybackHooks hooks = clock.Hooks();
        std::vector<std::pair<int, int>> ranges;
        std::vector<int> started;
        hooks.highlight = [&](int first, int last) { ranges.emplace_back(first, last); };
        hooks.chordStarted = [&](int i) { started.push_back(i); };
        const bool stop = false;
        PlayProgression(out, chords, c.text, Settings(), stop, hooks);
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(out.Events().size(), 4u + 4 * 5);
    }
}

// The tempo is read at every pass of the wait: a change takes effect within the chord.
TEST(Playback, WaitRereadsTheTempo) {
    CFakeClock clock;
    clock.step = 100;
    CRecordingMidiOut out([&clock] { return clock.now; });
    int tempo = 30; // 1980 ms
    const CVoiceSettings s = Settings();
    CPlaybackHooks hooks = clock.Hooks();
    hooks.tempo = [&tempo] { return tempo; };
    auto wait = hooks.wait;
    hooks.wait = [&](std::uint32_t ms) {
        wait(ms);
        if (clock.now == 500)
            tempo = 999; // 60 ms: already over
    };
    const bool stop = false;
    PlayProgression(out, {Sounding({48, 55, 64, 72}), Sounding({48, 55, 64, 72})}, "", s, stop,
                    hooks);
    ASSERT_EQ(out.Events().size(), 14u);
    EXPECT_EQ(out.Events()[8], Reset(500));
    EXPECT_EQ(out.Events()[13], Reset(560));
    // Each pass waits no longer than the time still left.
    EXPECT_EQ(clock.waits.front(), 1980u);
    EXPECT_EQ(clock.waits.back(), 60u);
}

// Waits that wake late keep to the schedule: a chord that starts a little late is shorter by as
// much. A long hold-up starts the count afresh.
TEST(Playback, LateWakeupsDoNotAddUp) {
    CFakeClock clock;
    CRecordingMidiOut out([&clock] { return clock.now; });
    CPlaybackHooks hooks = clock.Hooks();
    int passes = 0;
    hooks.wait = [&](std::uint32_t ms) {
        clock.now += ms + 3;
        if (++passes == 3)
            clock.now += 500; // a modal window held the third wait
    };
    const bool stop = false;
    PlayProgression(out, std::vector<CChord>(5, Sounding({48, 55, 64, 72})), "",
                    Settings(56, 127, 100), stop, hooks);
    std::vector<std::uint32_t> resets;
    for (const auto& e : out.Events())
        if (e.reset)
            resets.push_back(e.time);
    EXPECT_EQ(resets, (std::vector<std::uint32_t>{603, 1203, 2303, 2906, 3506}));
}

TEST(Playback, StopInTheMiddleOfAChordEndsAtOnceWithAReset) {
    CFakeClock clock;
    clock.step = 100;
    CRecordingMidiOut out([&clock] { return clock.now; });
    bool stop = false;
    CPlaybackHooks hooks = clock.Hooks();
    auto wait = hooks.wait;
    hooks.wait = [&](std::uint32_t ms) {
        wait(ms);
        if (clock.now == 2280) // 300 ms into the second chord
            stop = true;
    };
    const std::vector<CChord> chords(5, Sounding({48, 55, 64, 72}));
    PlayProgression(out, chords, "", Settings(), stop, hooks);
    const auto& e = out.Events();
    ASSERT_EQ(e.size(), 4u + 5 + 5);
    EXPECT_EQ(e[8], Reset(1980));
    EXPECT_EQ(e[9].time, 1980u);
    EXPECT_EQ(e.back(), Reset(2280)); // no chord follows
}

TEST(Playback, StopSetBeforehandSendsOnlyThePrograms) {
    CRecordingMidiOut out;
    CFakeClock clock;
    const bool stop = true;
    PlayProgression(out, {Sounding({48, 55, 64, 72})}, "", Settings(), stop, clock.Hooks());
    EXPECT_EQ(out.Events().size(), 4u);
    EXPECT_TRUE(clock.waits.empty());
}

// A device that starts failing: every send and reset throws. The playback still runs to its
// end with its timing unchanged, and every chord is still ended by a reset attempt.
class CFailingOut final : public CMidiOut {
public:
    CFailingOut(int failFrom, std::function<std::uint32_t()> clock)
        : m_failFrom(failFrom), m_record(std::move(clock)) {}
    void Send(std::uint32_t word) override {
        Count();
        m_record.Send(word);
        if (m_calls > m_failFrom)
            throw std::runtime_error("port gone");
    }
    void Reset() override {
        Count();
        m_record.Reset();
        if (m_calls > m_failFrom)
            throw std::runtime_error("port gone");
    }
    const std::vector<CRecordedEvent>& Attempts() const { return m_record.Events(); }

private:
    void Count() { ++m_calls; }
    int m_failFrom;
    int m_calls = 0;
    CRecordingMidiOut m_record;
};

TEST(Playback, FailingDeviceNeitherStopsNorShiftsThePlayback) {
    for (const int failFrom : {0, 6, 9, 12}) {
        SCOPED_TRACE(failFrom);
        CFakeClock clock, clock2;
        CFailingOut out(failFrom, [&clock] { return clock.now; });
        CRecordingMidiOut reference([&clock2] { return clock2.now; });
        const std::vector<CChord> chords(3, Sounding({48, 55, 64, 72}));
        std::vector<int> started;
        CPlaybackHooks hooks = clock.Hooks();
        hooks.chordStarted = [&](int i) { started.push_back(i); };
        const bool stop = false;
        PlayProgression(out, chords, "", Settings(), stop, hooks);
        EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(clock.now, 3u * 1980);

        PlayProgression(reference, chords, "", Settings(), stop, clock2.Hooks());
        EXPECT_EQ(out.Attempts(), reference.Events());
    }
}

TEST(Playback, DefaultWaitSleepsInSlices) {
    // The default clock and wait: a short chord still lasts its chord time.
    CRecordingMidiOut out(SteadyTickMs);
    const bool stop = false;
    PlayProgression(out, {Sounding({48, 55, 64, 72})}, "", Settings(56, 127, 999), stop, {});
    ASSERT_EQ(out.Events().size(), 9u);
    EXPECT_GE(out.Events()[8].time - out.Events()[7].time, 60u);
}

} // namespace
} // namespace varto
