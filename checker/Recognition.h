// Naming a vertical of four notes as a chord of the course: the same description the composer
// draws (root, kind, inversion, added tone, alterations, doublings, omissions), read back from
// what the four voices sing in a key.
#pragma once

#include "model/Chord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varto {

// The key a work is judged in: its tonic and mode, and how its tonic is written (Ges dur and
// Fis dur sound alike but spell their degrees differently).
struct CCheckKey {
    int tonic = 0;       // pitch class 0..11
    bool minor = false;  // moll
    int tonicLetter = 0; // 0..6, C..B
    int fifths = 0;      // the key signature
};

// The key of a signature (-7..7 fifths) in a mode.
CCheckKey KeyFromSignature(int fifths, bool minor);
// The key of a tonic as Varto writes it (Des dur, cis moll, ...).
CCheckKey KeyFromTonic(int tonic, bool minor);
// The name of the key as a harmony textbook writes it: "Ges dur", "cis moll".
const char* KeyName(const CCheckKey& key);

// One note as a file gives it: its sound and, where the file spells it, its letter and
// alteration.
struct CReadNote {
    int midi = -1;   // MIDI note number; -1 no note
    int letter = -1; // 0..6, C..B; -1 when the file gives only the sound (MIDI)
    int alter = 0;   // -2..+2, with a letter

    bool Spelled() const { return letter >= 0; }
    bool operator==(const CReadNote&) const = default;
};

enum class ERecognition : std::uint8_t {
    kCourseChord, // a chord of the course: every field of the chord is set
    kNotInKey,    // some note is no tone of the key, even with the sixth and seventh altered
    kNoChord,     // the notes are tones of the key but no chord of the course
    // A chord of the course built wrongly (a tone doubled that may not be, a tone left out that
    // may not be): root, kind and inversion are set, and what is wrong in `faultText`.
    kFaultyChord,
    // A chord outside the course (a secondary dominant, the Neapolitan sixth, the Picardy
    // third, a chord of a close key): the chord is described in the key it belongs to, and
    // `outsideSymbol` names it in the home key ("V7/V").
    kOutsideTheCourse,
};

struct CRecognised {
    ERecognition status = ERecognition::kNoChord;
    // With kCourseChord the chord as the composer would have made it (m_spacing, which only
    // says how the voicing was found, stays -1). Otherwise the key, the scale, the voices and
    // the degree of each voice that is a tone of the key (-1 for the others); root and kind -1.
    CChord chord;
    // Every voice has a degree (the notes are spelled, or every sound is a tone of the key).
    bool degreesKnown = false;
    std::string faultText, faultTextRu; // kFaultyChord: "V7: the seventh F is doubled"
    bool faultIsRemark = false;         // kFaultyChord: only a triad's fifth is left out
    std::string outsideSymbol;          // kOutsideTheCourse: "V7/V", "N6", "I (Picardy third)"
    std::string outsideSymbolRu; // the same in Russian: "I (пикардийская терция)"
    // kOutsideTheCourse: which chord outside the course it is.
    enum class EOutside : std::uint8_t {
        kNone,
        kPicardyThird,
        kNeapolitan,
        kSecondaryDominant, // V, V7 or VII7 of a degree, described in that degree's key
        kCloseKey,          // a chord of a close key, described in it
        kDiminishedTriad,   // VII (or II of minor) in root position, which the course writes
                            // only as a sixth chord
    };
    EOutside outside = EOutside::kNone;
};

// A chord the rules judge: one of the course, or one of the course built wrongly (its root,
// kind and inversion are known).
inline bool IsNamedChord(const CRecognised& r) {
    return r.status == ERecognition::kCourseChord || r.status == ERecognition::kFaultyChord;
}

// Recognises the vertical (bass first) in the key. `symbol`, when given, is the chord's symbol
// as written under it (for example "V4/3"); where the notes fit more than one chord of the
// course it says which one is meant. A seventh chord on V whose soprano doubles the bass may
// leave one of its tones unsung: G B D G is the triad V unless the symbol says "V7".
CRecognised RecogniseChord(const CReadNote (&notes)[4], const CCheckKey& key,
                           std::string_view symbol = {});

// As RecogniseChord, and where the notes are no chord of the course, a chord outside it named
// in the usual notation: a secondary dominant ("V7/V", "VII7/V"), the Neapolitan sixth ("N6"),
// the Picardy third ("I (Picardy third)"), a chord of a close key ("V7 (G dur)"); such a chord
// is described in the key it belongs to.
CRecognised RecogniseChordWide(const CReadNote (&notes)[4], const CCheckKey& key,
                               std::string_view symbol = {});

} // namespace varto
