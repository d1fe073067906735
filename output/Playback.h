// Playing a progression: four voices on channels 0..3 (bass, tenor, alto, soprano), one chord at
// a time, each ended by a device reset. The window and the command line supply the clock, the
// waiting and the highlighting through hooks; tests supply a fake clock.
#pragma once

#include "model/Chord.h"
#include "output/MidiDevice.h"
#include "output/VoiceSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varto {

// The default clock: milliseconds of the monotonic clock.
std::uint32_t SteadyTickMs();
// The default wait: sleeps for `maxMs`, but never longer than one slice, so that the playback
// sees a stop within a slice.
inline constexpr std::uint32_t kWaitSliceMs = 10;
void SleepingWait(std::uint32_t maxMs);

// Hooks left empty take the defaults above (and no highlight, no report).
struct CPlaybackHooks {
    // A millisecond counter; differences are taken unsigned, so its wrap is harmless.
    std::function<std::uint32_t()> tick;
    // Dispatch pending events, waiting (giving the processor away) at most `maxMs` for one.
    // Called over and over until the chord time has passed or the stop flag is set.
    std::function<void(std::uint32_t maxMs)> wait;
    // Select characters [first, last) of the sequence text: the sounding chord's symbol.
    std::function<void(int first, int last)> highlight;
    // Called as chord i starts to sound (after its note-ons).
    std::function<void(int index)> chordStarted;
    // The tempo as it is now, read afresh at every pass of the wait (the window's tempo may
    // change while a chord sounds); empty: the tempo of the voice settings.
    std::function<int()> tempo;
};

// Sends the four program changes of `voices` (bass first), then for each chord, while `stop` is
// clear: four note-ons, the highlight of its symbol in `sequence` (UTF-8; may be empty), the wait
// of one chord time, a device reset. `stop` is read before every chord and at every pass of the
// wait; it is the caller's to clear before and to set (from a hook) to end the playback. A device
// that throws is ignored: the playback runs to its end with its timing unchanged.
void PlayProgression(CMidiOut& out, const std::vector<CChord>& progression,
                     const std::string& sequence, const CVoiceSettings& voices, const bool& stop,
                     const CPlaybackHooks& hooks);

} // namespace varto
