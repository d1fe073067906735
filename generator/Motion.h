// The small quantities that the rules of four-part writing are built from, shared by the
// rulebook, its report of where each fault lies, and the strict style.
#pragma once

#include "model/Chord.h"

#include <array>
#include <cstdint>
#include <utility>

namespace varto {

inline constexpr int kBass = 0;
inline constexpr int kTenor = 1;
inline constexpr int kAlto = 2;
inline constexpr int kSoprano = 3;

constexpr int Sign(int x) {
    return (x > 0) - (x < 0);
}

// The pairs of voices, lower voice first: every pair, and the neighbouring ones.
inline constexpr std::array<std::pair<int, int>, 6> kVoicePairs = {
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

// The augmented interval of each step distance, in semitones; a voice may not move by it.
//                                              steps: 0   1  2  3  4  5   6
inline constexpr std::array<int, 7> kAugmentedSemitones = {-1, 3, 5, 6, 8, 10, 12};
//                                                    aug 2nd 3rd 4th 5th 6th 7th

// Whether the degree is one of the chord's tones (sung or not).
inline bool HasToneOfDegree(const CChord& c, int degree) {
    for (std::int16_t t : c.m_tones)
        if (t == degree)
            return true;
    return false;
}

// One chord per beat, the first on the first beat of a bar of two (2/4), three (3/4) or four
// (4/4) beats. In 4/4 the third beat is relatively strong, and the rules read it as strong: a
// bar of 4/4 falls into two halves as two bars of 2/4 do.
constexpr bool IsStrongBeat(int index, int meter) {
    return index % (meter == 2 ? 2 : meter + 2) == 0;
}

} // namespace varto
