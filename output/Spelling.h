// Writing a chord's notes on a staff: each voice's note gets a letter, an accidental and an
// octave from the degree it sings and the key, as a harmony textbook writes it. The raised
// seventh of a minor is G sharp, not A flat; the lowered sixth of C major is A flat, not G sharp.
//
// Letters are numbered 0..6 for C D E F G A B (B is the German H); octaves are counted as in
// scientific pitch notation, middle C (MIDI note 60) being C4.
#pragma once

#include "model/Chord.h"
#include "model/Settings.h"

#include <map>
#include <string>
#include <string_view>

namespace varto {

// The written form of a key: its tonic's letter and accidental, and its key signature.
struct CKeySpelling {
    int tonicLetter;  // 0..6, C..B
    int tonicAlter;   // -1 flat, 0, +1 sharp
    int fifths;       // the key signature: sharps when positive, flats when negative, -7..7
    bool minor;       // moll
    const char* name; // as a harmony textbook names it: "Des dur", "cis moll"

    // The tonic's pitch class, 0..11.
    int Tonic() const;
    // The tonic as the key list names it: "Ges", "Cis", "B".
    std::string TonicName() const;
};

// The key of a mode with a given signature (-7..7 fifths; beyond that clamped).
const CKeySpelling& KeyOfFifths(int fifths, bool minor);

// The spelling of a tonic (pitch class, taken mod 12) and mode with the fewer accidentals, as a
// harmony textbook writes it: Des dur but cis moll, As dur but gis moll, B dur and b moll. The
// two ties of six against six follow `choice`.
const CKeySpelling& SpellKey(int tonic, bool minor, CKeyChoice choice = {});

// The choice that writes a key as `key` is written, where there is one to make: Ges dur for
// Ges dur, dis moll for dis moll; the first-start choice for every other key.
CKeyChoice ChoiceOf(const CKeySpelling& key);

// The key that a tonic's name spells: "Ges" in flats, "Fis" in sharps, in the given mode. The
// names are the German ones of the key list (C, Cis, Des, D, Dis, Es, E, F, Fis, Ges, G, Gis,
// As, A, Ais, B, H; any case). A name whose key would need more than seven accidentals (Dis
// dur, Gis dur, Ais dur, des moll, ges moll) is written in its enharmonic key, as a textbook
// does. Null for a name that is not a tonic.
const CKeySpelling* KeyNamed(std::string_view tonicName, bool minor);

// One written note.
struct CSpelledNote {
    int letter = 0; // 0..6, C..B
    int alter = 0;  // -2 double flat .. +2 double sharp
    int octave = 4; // scientific: C4 is middle C; B#3 sounds as C4, Cb4 as B3

    // Diatonic position: seven steps per octave, C0 = 0. A staff line or space per step.
    int Step() const { return octave * 7 + letter; }
    // The sounding MIDI note.
    int Midi() const;
    bool operator==(const CSpelledNote&) const = default;
};

// The note that a degree of the key (0..6, I..VII) sounds as the MIDI note `midi`. The letter
// follows from the key and the degree; the accidental makes up the difference to the sound.
CSpelledNote SpellDegree(const CKeySpelling& key, int degree, int midi);

// A voice's note of a chord (voice 0 bass .. 3 soprano), from the degree it sings, the chord's
// altered scale and its key, written in `key` when that is the chord's key (same tonic and
// mode), else in SpellKey of the chord's own key. A voice without a degree (a chord not
// composed yet) is spelled from its pitch alone, with the key's kind of accidentals.
CSpelledNote SpellVoice(const CChord& chord, int voice, const CKeySpelling& key);
CSpelledNote SpellVoice(const CChord& chord, int voice);

// The alteration that a key signature gives to a letter: +1, -1 or 0.
int KeySignatureAlter(int fifths, int letter);

// Which notes of one staff need an accidental sign. In a bar a sign holds for its line or
// space until the bar line; after it the key signature holds again.
class CAccidentalTracker {
public:
    static constexpr int kNoSign = 99;

    explicit CAccidentalTracker(int fifths) : m_fifths(fifths) {}
    void NewBar() { m_bar.clear(); }
    // The sign the note needs: its alteration -2..+2 (0 a natural sign), or kNoSign when the
    // signature or an earlier sign of the bar already gives it. The sign is remembered.
    int SignFor(const CSpelledNote& note);

private:
    int m_fifths;
    std::map<int, int> m_bar; // step -> alteration in force
};

// English name with accidentals as '#' and 'b' and the octave: "G#4", "Bbb3", "C4".
std::string NoteName(const CSpelledNote& note);

} // namespace varto
