// A progression as a score: its key as written, its bars, and for each chord the four notes
// spelled with the accidentals a reader needs and the degree symbol in its parts. Everything
// that writes or draws the progression (the MusicXML and MIDI files, the staff, the worksheets)
// takes what to write from here; where to put it on a page stays with each of them.
#pragma once

#include "model/Chord.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <array>
#include <cstddef>
#include <vector>

namespace varto {

// One voice's note of a chord.
struct CScoreNote {
    bool present = false; // false: the voice has no note (a chord not composed yet): a rest
    CSpelledNote note;
    int midi = 0;                           // the sounding note
    int sign = CAccidentalTracker::kNoSign; // the accidental shown: -2..+2 (0 a natural sign)
};

struct CScoreChord {
    int bar = 0;                      // 0-based
    int beat = 0;                     // 0-based within the bar; one chord a beat
    std::array<CScoreNote, 4> voices; // by voice index: 0 bass .. 3 soprano
    CChordSymbol symbol;
};

// Soprano and alto stand on the treble staff, tenor and bass on the bass staff.
constexpr bool OnTrebleStaff(int voice) {
    return voice >= 2;
}
// The voice of a staff whose stem goes up: soprano on the treble, tenor on the bass staff.
constexpr bool StemUp(int voice) {
    return voice == 3 || voice == 1;
}

struct CScore {
    CKeySpelling key = KeyOfFifths(0, false);
    int beats = 2; // chords (quarter notes) a bar: 2 in 2/4, 3 in 3/4, 4 in 4/4
    std::vector<CScoreChord> chords;

    // Bars, at least one: an empty score is one bar of rests.
    int Bars() const;
    // Beats left empty at the end of the last bar, filled with rests.
    int RestsAtEnd() const;
};

// The score of a progression in `key` (the chords' own key as the user chose to write it) and
// meter 0 (2/4), 1 (3/4) or 2 (4/4). Accidentals: a sign holds for its line or space of one staff
// until the bar line; the signs of a chord are decided top voice first on each staff.
CScore BuildScore(const std::vector<CChord>& chords, const CKeySpelling& key, int meter);

// The voices a sheet writes (bass first); the others have no notes, and the signs are those a
// reader of the written voices needs.
using CVoiceMask = std::array<bool, 4>;
inline constexpr CVoiceMask kAllVoices = {true, true, true, true};
CScore BuildScore(const std::vector<CChord>& chords, const CKeySpelling& key, int meter,
                  const CVoiceMask& written);

// The same with the key of the first chord, in the spelling with fewer accidentals.
CScore BuildScore(const std::vector<CChord>& chords, int meter, CKeyChoice choice = {});

} // namespace varto
