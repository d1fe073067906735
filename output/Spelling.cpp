#include "output/Spelling.h"

#include "model/Degrees.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace varto {

namespace {

// Semitones above C of the natural letters C D E F G A B.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// The written keys, by their signatures. A tonic with two names is written in the one with
// fewer accidentals (SpellKey); the name a user gives is written as given (KeyNamed).
//
// Each entry: {tonic letter, tonic alteration, fifths of the signature, minor, name}.
constexpr std::array<CKeySpelling, 15> kMajorKeys = {{
    {0, -1, -7, false, "Ces dur"},
    {4, -1, -6, false, "Ges dur"},
    {1, -1, -5, false, "Des dur"},
    {5, -1, -4, false, "As dur"},
    {2, -1, -3, false, "Es dur"},
    {6, -1, -2, false, "B dur"},
    {3, 0, -1, false, "F dur"},
    {0, 0, 0, false, "C dur"},
    {4, 0, 1, false, "G dur"},
    {1, 0, 2, false, "D dur"},
    {5, 0, 3, false, "A dur"},
    {2, 0, 4, false, "E dur"},
    {6, 0, 5, false, "H dur"},
    {3, 1, 6, false, "Fis dur"},
    {0, 1, 7, false, "Cis dur"},
}};
constexpr std::array<CKeySpelling, 15> kMinorKeys = {{
    {5, -1, -7, true, "as moll"},
    {2, -1, -6, true, "es moll"},
    {6, -1, -5, true, "b moll"},
    {3, 0, -4, true, "f moll"},
    {0, 0, -3, true, "c moll"},
    {4, 0, -2, true, "g moll"},
    {1, 0, -1, true, "d moll"},
    {5, 0, 0, true, "a moll"},
    {2, 0, 1, true, "e moll"},
    {6, 0, 2, true, "h moll"},
    {3, 1, 3, true, "fis moll"},
    {0, 1, 4, true, "cis moll"},
    {4, 1, 5, true, "gis moll"},
    {1, 1, 6, true, "dis moll"},
    {5, 1, 7, true, "ais moll"},
}};

// German names of the tonics, by letter and alteration (flat, natural, sharp).
constexpr const char* kTonicNames[7][3] = {
    {"Ces", "C", "Cis"}, {"Des", "D", "Dis"}, {"Es", "E", "Eis"}, {"Fes", "F", "Fis"},
    {"Ges", "G", "Gis"}, {"As", "A", "Ais"},  {"B", "H", "His"},
};

// The signature of the major key on each natural letter C D E F G A B; a sharp on the tonic
// adds seven sharps, a flat seven flats, and the minor key has three flats more.
constexpr std::array<int, 7> kNaturalMajorFifths = {0, 2, 4, -1, 1, 3, 5};

// Letters in the order sharps enter a signature: F C G D A E B; flats enter in reverse.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A note known only by its sound: the key's own tone if the pitch class is one, otherwise the
// sharp or the flat of a natural, following the kind of the signature.
CSpelledNote SpellPitch(const CKeySpelling& key, int midi) {
    const int pc = Mod12(midi);
    for (int letter = 0; letter < 7; ++letter) {
        const int alter = KeySignatureAlter(key.fifths, letter);
        if (Mod12(kLetterPitch[letter] + alter) == pc) {
            return {letter, alter, FloorDiv(midi - alter, 12) - 1};
        }
    }
    // Not in the key: every pitch class left is a semitone from a natural.
    const int alter = key.fifths < 0 ? -1 : 1;
    for (int letter = 0; letter < 7; ++letter)
        if (Mod12(kLetterPitch[letter] + alter) == pc)
            return {letter, alter, FloorDiv(midi - alter, 12) - 1};
    return {0, 0, 4}; // not reached: every pitch class is covered above
}

} // namespace

int CKeySpelling::Tonic() const {
    return Mod12(kLetterPitch[tonicLetter] + tonicAlter);
}

std::string CKeySpelling::TonicName() const {
    return kTonicNames[tonicLetter][tonicAlter + 1];
}

const CKeySpelling& KeyOfFifths(int fifths, bool minor) {
    const auto i = static_cast<std::size_t>(std::clamp(fifths, -7, 7) + 7);
    return minor ? kMinorKeys[i] : kMajorKeys[i];
}

CKeyChoice ChoiceOf(const CKeySpelling& key) {
    return {.gesDur = !key.minor && key.fifths == -6, .disMoll = key.minor && key.fifths == 6};
}

const CKeySpelling& SpellKey(int tonic, bool minor, CKeyChoice choice) {
    const int t = Mod12(tonic);
    const CKeySpelling* best = nullptr;
    for (const CKeySpelling& key : minor ? kMinorKeys : kMajorKeys) {
        if (key.Tonic() != t)
            continue;
        const bool tie = best && std::abs(key.fifths) == std::abs(best->fifths);
        if (!best || std::abs(key.fifths) < std::abs(best->fifths))
            best = &key;
        else if (tie && (minor ? choice.disMoll : !choice.gesDur))
            best = &key; // a tie: the key of six sharps, which comes second in the table
    }
    return *best; // every pitch class is the tonic of a key of at most six accidentals
}

const CKeySpelling* KeyNamed(std::string_view tonicName, bool minor) {
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (int letter = 0; letter < 7; ++letter)
        for (int alter = -1; alter <= 1; ++alter) {
            if (!same(tonicName, kTonicNames[letter][alter + 1]))
                continue;
            int fifths = kNaturalMajorFifths[letter] + 7 * alter - (minor ? 3 : 0);
            if (fifths > 7)
                fifths -= 12; // Dis dur (9 sharps) is written as Es dur
            else if (fifths < -7)
                fifths += 12; // des moll (8 flats) as cis moll
            return &KeyOfFifths(fifths, minor);
        }
    return nullptr;
}

int CSpelledNote::Midi() const {
    return 12 * (octave + 1) + kLetterPitch[letter] + alter;
}

CSpelledNote SpellDegree(const CKeySpelling& key, int degree, int midi) {
    const int letter = (key.tonicLetter + Mod7(degree)) % 7;
    int alter = Mod12(midi) - kLetterPitch[letter];
    if (alter > 6)
        alter -= 12;
    else if (alter < -6)
        alter += 12;
    if (alter < -2 || alter > 2)
        return SpellPitch(key, midi); // not a tone this degree can carry
    return {letter, alter, FloorDiv(midi - alter, 12) - 1};
}

CSpelledNote SpellVoice(const CChord& chord, int voice) {
    return SpellVoice(chord, voice,
                      SpellKey(chord.m_tonic < 0 ? 0 : chord.m_tonic, chord.m_minor != 0));
}

CSpelledNote SpellVoice(const CChord& chord, int voice, const CKeySpelling& written) {
    // A chord of another key than the score's (the key was changed during a generation) is
    // written in its own key.
    const bool ownKey = chord.m_tonic < 0 ||
                        (written.Tonic() == chord.m_tonic && written.minor == (chord.m_minor != 0));
    const CKeySpelling& key = ownKey ? written : SpellKey(chord.m_tonic, chord.m_minor != 0);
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
