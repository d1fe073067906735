// A chord that only sounds: the given MIDI notes, bass to soprano, and nothing else set. Enough
// for playback and devices, which read nothing but the notes.
#pragma once

#include "model/Chord.h"

#include <cstdint>
#include <initializer_list>

namespace varto::test {

inline CChord Sounding(std::initializer_list<int> notes) {
    CChord c;
    int v = 0;
    for (const int n : notes) {
        c.m_voices[v].m_octave = static_cast<std::int16_t>((n - 36) / 12);
        c.m_voices[v].m_pitch = static_cast<std::int16_t>((n - 36) % 12);
        ++v;
    }
    return c;
}

} // namespace varto::test
