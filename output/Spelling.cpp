#include "output/Spelling.h"

#include <array>

namespace varto {

namespace {

// Semitones above C of the natural letters C D E F G A B.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// The written keys. Where a tonic has two names, a harmony textbook takes the one with fewer
// accidentals in its signature: Des dur (5 flats) rather than Cis dur (7 sharps), cis moll
// (4 sharps) rather than des moll (8 flats), gis moll rather than as moll, b moll rather than
// ais moll. The two ties of six against six are settled by the altered degrees the exercises
// use: Fis dur lowers its sixth to D (Ges dur would need E double flat), es moll raises its
// seventh to D and its sixth to C (dis moll would need C double sharp and H sharp).
//
//  tonic  dur                 moll
//    0    C dur     0         c moll    3 flats
//    1    Des dur   5 flats   cis moll  4 sharps
//    2    D dur     2 sharps  d moll    1 flat
//    3    Es dur    3 flats   es moll   6 flats
//    4    E dur     4 sharps  e moll    1 sharp
//    5    F dur     1 flat    f moll    4 flats
//    6    Fis dur   6 sharps  fis moll  3 sharps
//    7    G dur     1 sharp   g moll    2 flats
//    8    As dur    4 flats   gis moll  5 sharps
//    9    A dur     3 sharps  a moll    0
//   10    B dur     2 flats   b moll    5 flats
//   11    H dur     5 sharps  h moll    2 sharps
//
// Each entry: {tonic letter, tonic alteration, fifths of the signature, name}.
constexpr std::array<CKeySpelling, 12> kMajorKeys = {{
    {0, 0, 0, "C dur"},
    {1, -1, -5, "Des dur"},
    {1, 0, 2, "D dur"},
    {2, -1, -3, "Es dur"},
    {2, 0, 4, "E dur"},
    {3, 0, -1, "F dur"},
    {3, 1, 6, "Fis dur"},
    {4, 0, 1, "G dur"},
    {5, -1, -4, "As dur"},
    {5, 0, 3, "A dur"},
    {6, -1, -2, "B dur"},
    {6, 0, 5, "H dur"},
}};
constexpr std::array<CKeySpelling, 12> kMinorKeys = {{
    {0, 0, -3, "c moll"},
    {0, 1, 4, "cis moll"},
    {1, 0, -1, "d moll"},
    {2, -1, -6, "es moll"},
    {2, 0, 1, "e moll"},
    {3, 0, -4, "f moll"},
    {3, 1, 3, "fis moll"},
    {4, 0, -2, "g moll"},
    {4, 1, 5, "gis moll"},
    {5, 0, 0, "a moll"},
    {6, -1, -5, "b moll"},
    {6, 0, 2, "h moll"},
}};

// Letters in the order sharps enter a signature: F C G D A E B; flats enter in reverse.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int Mod(int a, int b) {
    return ((a % b) + b) % b;
}

// A note known only by its sound: the key's own tone if the pitch class is one, otherwise the
// sharp or the flat of a natural, following the kind of the signature.
CSpelledNote SpellPitch(const CKeySpelling& key, int midi) {
    const int pc = Mod(midi, 12);
    for (int letter = 0; letter < 7; ++letter) {
        const int alter = KeySignatureAlter(key.fifths, letter);
        if (Mod(kLetterPitch[letter] + alter, 12) == pc) {
            return {letter, alter, FloorDiv(midi - alter, 12) - 1};
        }
    }
    // Not in the key: every pitch class left is a semitone from a natural.
    const int alter = key.fifths < 0 ? -1 : 1;
    for (int letter = 0; letter < 7; ++letter)
        if (Mod(kLetterPitch[letter] + alter, 12) == pc)
            return {letter, alter, FloorDiv(midi - alter, 12) - 1};
    return {0, 0, 4}; // not reached: every pitch class is covered above
}

} // namespace

const CKeySpelling& SpellKey(int tonic, bool minor) {
    const int t = Mod(tonic, 12);
    return minor ? kMinorKeys[t] : kMajorKeys[t];
}

int CSpelledNote::Midi() const {
    return 12 * (octave + 1) + kLetterPitch[letter] + alter;
}

CSpelledNote SpellDegree(const CKeySpelling& key, int degree, int midi) {
    const int letter = (key.tonicLetter + Mod(degree, 7)) % 7;
    int alter = Mod(midi, 12) - kLetterPitch[letter];
    if (alter > 6)
        alter -= 12;
    else if (alter < -6)
        alter += 12;
    if (alter < -2 || alter > 2)
        return SpellPitch(key, midi); // not a tone this degree can carry
    return {letter, alter, FloorDiv(midi - alter, 12) - 1};
}

CSpelledNote SpellVoice(const CChord& chord, int voice) {
    const CKeySpelling& key = SpellKey(chord.m_tonic < 0 ? 0 : chord.m_tonic, chord.m_minor != 0);
    const int midi = chord.GetNote(static_cast<std::int16_t>(voice));
    const int degree = chord.m_voiceDegree[voice];
    if (degree < 0 || degree > 6 || chord.m_voices[voice].m_pitch < 0)
        return SpellPitch(key, midi);
    return SpellDegree(key, degree, midi);
}

int KeySignatureAlter(int fifths, int letter) {
    for (int i = 0; i < 7; ++i) {
        if (fifths > i && kSharpOrder[i] == letter)
            return 1;
        if (-fifths > i && kSharpOrder[6 - i] == letter)
            return -1;
    }
    return 0;
}

int CAccidentalTracker::SignFor(const CSpelledNote& note) {
    const auto it = m_bar.find(note.Step());
    const int inForce = it != m_bar.end() ? it->second : KeySignatureAlter(m_fifths, note.letter);
    if (inForce == note.alter)
        return kNoSign;
    m_bar[note.Step()] = note.alter;
    return note.alter;
}

std::string NoteName(const CSpelledNote& note) {
    std::string s(1, "CDEFGAB"[note.letter]);
    for (int i = 0; i < note.alter; ++i)
        s += '#';
    for (int i = 0; i > note.alter; --i)
        s += 'b';
    return s + std::to_string(note.octave);
}

} // namespace varto
