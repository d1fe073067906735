// The chord vocabulary of the course: which chords each degree of the scale has at all. The chord
// draw, the strict composer, the recogniser of written chords and the dictation palette all read
// it here; each applies its own filter on top (what a topic admits, what a style leaves out).
//
// A chord form is its size (CChord::m_size: 2 incomplete triad, 3 triad, 4 seventh, 5 ninth
// chord), the chord tone in the bass and the added tone (3 the fourth, 5 the sixth, -1 none).
#pragma once

#include "model/Chord.h"

#include <cstdint>
#include <vector>

namespace varto {

// The sizes a root's chords have, a range first .. first + count - 1. The chord draw picks one
// as first + Rand() % count, so the ranges keep the draw's numbers.
struct CSizeRange {
    int first, count;
};

// The incomplete triad only on I and V; the ninth chord on V and, in major, on II.
constexpr CSizeRange ChordSizes(int root, bool minor) {
    switch (root) {
    case 0:
        return {2, 3};
    case 1:
        return minor ? CSizeRange{3, 2} : CSizeRange{3, 3};
    case 4:
        return {2, 4};
    default:
        return {3, 2};
    }
}

constexpr bool HasChordSize(int root, bool minor, int size) {
    const CSizeRange r = ChordSizes(root, minor);
    return size >= r.first && size < r.first + r.count;
}

// Triads and seventh chords stand on each of their tones; the incomplete triad and the ninth
// chord only in root position.
constexpr int InversionCount(int size) {
    return size == 2 || size == 5 ? 1 : size;
}

// The added tones (fourth, sixth) belong to the seventh chords of V and VII and the ninth chord
// of V.
constexpr bool HasAddedTones(int root, int size) {
    return (root == 4 || root == 6) && size >= 4;
}

// An added tone may not take the place of the bass tone: the fourth replaces the third, the
// sixth the fifth.
constexpr bool AddedToneFits(int inversion, int extra) {
    return !(inversion == 1 && extra == 3) && !(inversion == 2 && extra == 5);
}

struct CChordForm {
    int root, size, inversion, extra;
    bool operator==(const CChordForm&) const = default;
};

// Every chord form of the vocabulary in one mode, by root, then size, inversion and added tone
// (none, the fourth, the sixth): the order in which the readers enumerate it.
inline std::vector<CChordForm> ChordForms(bool minor) {
    std::vector<CChordForm> out;
    for (int root = 0; root < 7; ++root) {
        const CSizeRange sizes = ChordSizes(root, minor);
        for (int size = sizes.first; size < sizes.first + sizes.count; ++size)
            for (int inversion = 0; inversion < InversionCount(size); ++inversion)
                for (int extra : {-1, 3, 5})
                    if (extra == -1 ||
                        (HasAddedTones(root, size) && AddedToneFits(inversion, extra)))
                        out.push_back({root, size, inversion, extra});
    }
    return out;
}

// Where an offset above the root stands in a chord's list of tones: root, third, fifth, seventh,
// ninth, then the added tone.
constexpr int ToneOrder(int offset) {
    switch (offset) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 1:
        return 4;
    default:
        return 5;
    }
}

// The chord of a form in C major or C minor (its scale filled, no voices): what the notation
// names and the palette shows for it.
inline CChord ChordOfForm(const CChordForm& form, bool minor) {
    CChord c;
    c.m_tonic = 0;
    c.m_minor = minor ? 1 : 0;
    c.FillScale();
    c.m_root = static_cast<std::int16_t>(form.root);
    c.m_size = static_cast<std::int16_t>(form.size);
    c.m_inversion = static_cast<std::int16_t>(form.inversion);
    c.m_extra = static_cast<std::int16_t>(form.extra);
    return c;
}

} // namespace varto
