// What a student hears before a dictation, to have the key in the ear: the tonic triad, or the
// short cadence I - IV - V - I.
#pragma once

#include "model/Chord.h"

#include <vector>

namespace varto {

enum class EOrientation { kTonicTriad, kCadence };

// Voiced chords of the key (tonic pitch class, mode 0 dur / 1 moll), playable like any
// progression; the dominant of minor has its raised leading tone.
std::vector<CChord> OrientationChords(int key, int mode, EOrientation kind);

} // namespace varto
