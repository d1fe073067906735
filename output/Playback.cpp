#include "output/Playback.h"

#include "output/MidiMessage.h"
#include "output/Notation.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace varto {

namespace {

// A device that fails must not end the playback: whatever it throws is dropped, and the
// playback goes on with its timing unchanged.
void SafeSend(CMidiOut& out, std::uint32_t word) {
    try {
        out.Send(word);
    } catch (...) {
    }
}

void SafeReset(CMidiOut& out) {
    try {
        out.Reset();
    } catch (...) {
    }
}

// How late a chord may start and still keep to the schedule of the chords before it.
constexpr std::uint32_t kCatchUpMs = 20;

} // namespace

std::uint32_t SteadyTickMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepingWait(std::uint32_t maxMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maxMs, kWaitSliceMs)));
}

void PlayProgression(CMidiOut& out, const std::vector<CChord>& progression,
                     const std::string& sequence, const CVoiceSettings& voices, const bool& stop,
                     const CPlaybackHooks& hooks) {
    const auto tick = hooks.tick ? hooks.tick : std::function<std::uint32_t()>(SteadyTickMs);
    const auto wait = hooks.wait ? hooks.wait : std::function<void(std::uint32_t)>(SleepingWait);

    // Program changes, bass first: voice v plays on channel v.
    for (int v = 0; v < 4; ++v)
        SafeSend(out, ProgramChange(v, voices.programs[v]));

    const std::u32string text = DecodeUtf8(sequence);
    int pos = 0;
    std::uint32_t due = 0; // when the next chord is due
    bool haveDue = false;
    const int n = static_cast<int>(progression.size());
    for (int i = 0; i < n && !stop; ++i) {
        const CChord& chord = progression[static_cast<std::size_t>(i)];
        // Every voice sounds, a unison too: two voices on one note are two note-ons.
        for (int v = 0; v < 4; ++v)
            SafeSend(out,
                     NoteOn(v, chord.GetNote(static_cast<std::int16_t>(v)), voices.velocities[v]));

        // The chord's symbol runs up to the next blank; the next one starts after " - ".
        const CCharRange range = SymbolRangeAt(text, pos);
        if (hooks.highlight)
            hooks.highlight(range.first, range.last);
        pos = range.last + 3;
        if (hooks.chordStarted)
            hooks.chordStarted(i);

        // A chord's time counts from when it was due rather than from when the wait woke to
        // start it, so that wake-ups a little late do not push every later chord back. After a
        // longer hold-up (a modal window holding the wait) it counts from now.
        const std::uint32_t now = tick();
        const std::uint32_t start = haveDue && now - due <= kCatchUpMs ? due : now;

        // The tempo may change while the chord sounds: its length is worked out on every pass.
        std::uint32_t length = 0;
        for (;;) {
            if (stop)
                break;
            length = ChordTimeMs(hooks.tempo ? hooks.tempo() : voices.tempo);
            const std::uint32_t elapsed = tick() - start;
            if (elapsed >= length)
                break;
            wait(length - elapsed);
        }
        SafeReset(out);
        due = start + length;
        haveDue = !stop;
    }
}

} // namespace varto
