// Small arithmetic of degrees and pitch classes that every reader of chords shares: steps are
// counted mod 7 and semitones mod 12, negative differences included; a voice's place in its
// chord (root, third, fifth ...) and the size of the chord's fifth in its own scale.
#pragma once

#include "model/Chord.h"

namespace varto {

// The degrees whose alterations the marks name: VI (raised in minor, lowered in major) and VII.
inline constexpr int kDegreeVI = 5;
inline constexpr int kDegreeVII = 6;

// x mod 7 and x mod 12 in 0..6 and 0..11, also for negative x.
constexpr int Mod7(int x) {
    const int r = x % 7;
    return r < 0 ? r + 7 : r;
}
constexpr int Mod12(int x) {
    const int r = x % 12;
    return r < 0 ? r + 12 : r;
}

// The step offset above the chord's root of what voice `v` sings: 0 root, 2 third, 4 fifth,
// 6 seventh, 1 the ninth, 3 and 5 the added fourth and sixth.
inline int VoiceOffset(const CChord& c, int v) {
    return Mod7(c.m_voiceDegree[v] - c.m_root);
}

// The semitones from the chord's root up to its fifth in the chord's own scale: 7 perfect,
// 6 diminished, 8 augmented.
inline int FifthSemitones(const CChord& c) {
    return Mod12(c.m_scale[Mod7(c.m_root + 4)] - c.m_scale[c.m_root]);
}

// Whether some voice sings the degree.
inline bool SomeVoiceSings(const CChord& c, int degree) {
    for (int v = 0; v < 4; ++v)
        if (c.m_voiceDegree[v] == degree)
            return true;
    return false;
}

} // namespace varto
