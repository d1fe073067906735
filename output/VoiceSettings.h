// How the four voices sound: instrument, loudness and tempo. Playback, the WAV render and the
// exported files all take them in this one form, bass first.
#pragma once

#include "model/Settings.h"

namespace varto {

struct CVoiceSettings {
    // By voice index: bass, tenor, alto, soprano.
    int programs[4] = {kProgramSetting.initial, kProgramSetting.initial, kProgramSetting.initial,
                       kProgramSetting.initial}; // General MIDI program number minus one
    int velocities[4] = {kVelocitySetting.initial, kVelocitySetting.initial,
                         kVelocitySetting.initial, kVelocitySetting.initial}; // note-on velocity
    int tempo = kTempoSetting.initial;

    // Every value brought into its range.
    constexpr CVoiceSettings Clamped() const {
        CVoiceSettings c = *this;
        for (int v = 0; v < 4; ++v) {
            c.programs[v] = kProgramSetting.Clamp(programs[v]);
            c.velocities[v] = kVelocitySetting.Clamp(velocities[v]);
        }
        c.tempo = kTempoSetting.Clamp(tempo);
        return c;
    }
};

} // namespace varto
