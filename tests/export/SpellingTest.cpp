// Spelling of the notes from their degree and key: every key and mode, the altered degrees, the
// octaves of notes written across an octave boundary, and the signs a bar needs.
#include "output/Spelling.h"
#include "output/Score.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace varto {
namespace {

// A chord of the key whose soprano sings `degree` (altered by `alter` semitones, as Randomize
// alters the sixth and seventh) in voice octave `octave`.
CChord ChordSinging(int tonic, bool minor, int degree, int alter, int octave = 2) {
    CChord c;
    c.m_tonic = static_cast<std::int16_t>(tonic);
    c.m_minor = minor ? 1 : 0;
    c.FillScale();
    c.m_scale[degree] = static_cast<std::int16_t>((c.m_scale[degree] + alter + 12) % 12);
    c.m_voiceDegree[3] = static_cast<std::int16_t>(degree);
    c.m_voices[3].m_pitch = c.m_scale[degree];
    c.m_voices[3].m_octave = static_cast<std::int16_t>(octave);
    return c;
}

std::string NameWithoutOctave(const CSpelledNote& n) {
    std::string s = NoteName(n);
    while (!s.empty() && (std::isdigit(static_cast<unsigned char>(s.back())) || s.back() == '-'))
        s.pop_back();
    return s;
}

struct CKeyCase {
    int tonic;
    bool minor;
    const char* name;
    int fifths;
    const char* scale;   // degrees I..VII unaltered
    const char* altered; // dur: the lowered VI; moll: the raised VI and the raised VII
};
void PrintTo(const CKeyCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const CKeyCase kKeys[] = {
    {0, false, "C dur", 0, "C D E F G A B", "Ab"},
    {1, false, "Des dur", -5, "Db Eb F Gb Ab Bb C", "Bbb"},
    {2, false, "D dur", 2, "D E F# G A B C#", "Bb"},
    {3, false, "Es dur", -3, "Eb F G Ab Bb C D", "Cb"},
    {4, false, "E dur", 4, "E F# G# A B C# D#", "C"},
    {5, false, "F dur", -1, "F G A Bb C D E", "Db"},
    {6, false, "Fis dur", 6, "F# G# A# B C# D# E#", "D"},
    {7, false, "G dur", 1, "G A B C D E F#", "Eb"},
    {8, false, "As dur", -4, "Ab Bb C Db Eb F G", "Fb"},
    {9, false, "A dur", 3, "A B C# D E F# G#", "F"},
    {10, false, "B dur", -2, "Bb C D Eb F G A", "Gb"},
    {11, false, "H dur", 5, "B C# D# E F# G# A#", "G"},
    {0, true, "c moll", -3, "C D Eb F G Ab Bb", "A B"},
    {1, true, "cis moll", 4, "C# D# E F# G# A B", "A# B#"},
    {2, true, "d moll", -1, "D E F G A Bb C", "B C#"},
    {3, true, "es moll", -6, "Eb F Gb Ab Bb Cb Db", "C D"},
    {4, true, "e moll", 1, "E F# G A B C D", "C# D#"},
    {5, true, "f moll", -4, "F G Ab Bb C Db Eb", "D E"},
    {6, true, "fis moll", 3, "F# G# A B C# D E", "D# E#"},
    {7, true, "g moll", -2, "G A Bb C D Eb F", "E F#"},
    {8, true, "gis moll", 5, "G# A# B C# D# E F#", "E# F##"},
    {9, true, "a moll", 0, "A B C D E F G", "F# G#"},
    {10, true, "b moll", -5, "Bb C Db Eb F Gb Ab", "G A"},
    {11, true, "h moll", 2, "B C# D E F# G A", "G# A#"},
};
// clang-format on

std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

class SpellingByKey : public testing::TestWithParam<CKeyCase> {};

TEST_P(SpellingByKey, ScaleAndAlteredDegrees) {
    const CKeyCase& k = GetParam();
    const CKeySpelling& key = SpellKey(k.tonic, k.minor);
    EXPECT_STREQ(key.name, k.name);
    EXPECT_EQ(key.fifths, k.fifths);

    const std::vector<std::string> scale = Words(k.scale);
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE("degree " + std::to_string(d + 1));
        const CChord c = ChordSinging(k.tonic, k.minor, d, 0);
        const CSpelledNote n = SpellVoice(c, 3);
        EXPECT_EQ(NameWithoutOctave(n), scale[static_cast<std::size_t>(d)]);
        // The unaltered scale is exactly what the key signature gives.
        EXPECT_EQ(n.alter, KeySignatureAlter(key.fifths, n.letter));
        EXPECT_EQ(n.Midi(), c.GetNote(3));
    }

    const std::vector<std::string> altered = Words(k.altered);
    if (k.minor) {
        EXPECT_EQ(NameWithoutOctave(SpellVoice(ChordSinging(k.tonic, true, 5, +1), 3)), altered[0]);
        EXPECT_EQ(NameWithoutOctave(SpellVoice(ChordSinging(k.tonic, true, 6, +1), 3)), altered[1]);
    } else {
        EXPECT_EQ(NameWithoutOctave(SpellVoice(ChordSinging(k.tonic, false, 5, -1), 3)),
                  altered[0]);
    }
}

// The key's name begins with the German name of its tonic, as spelled: Es and As drop the e,
// B is B flat and H is B natural.
TEST_P(SpellingByKey, NameMatchesTonic) {
    const CKeyCase& k = GetParam();
    const CKeySpelling& key = SpellKey(k.tonic, k.minor);
    static const char* const kGerman[7][3] = {
        {"ces", "c", "cis"}, {"des", "d", "dis"}, {"es", "e", "eis"}, {"fes", "f", "fis"},
        {"ges", "g", "gis"}, {"as", "a", "ais"},  {"b", "h", "his"},
    };
    std::string name = key.name;
    name = name.substr(0, name.find(' '));
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    EXPECT_EQ(name, kGerman[key.tonicLetter][key.tonicAlter + 1]);
    EXPECT_EQ(std::isupper(static_cast<unsigned char>(key.name[0])) != 0, !k.minor);
}

INSTANTIATE_TEST_SUITE_P(AllKeys, SpellingByKey, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<CKeyCase>& param) {
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// Every tonic name of the key list in both modes, written as named: the score of a chord on each
// degree spells it in that key, with the key's signature. Names whose key would need more than
// seven accidentals (Dis dur, Gis dur, Ais dur, des moll, ges moll) are written enharmonically.
struct CNamedKeyCase {
    const char* tonicName;
    bool minor;
    const char* key;
    int fifths;
    const char* scale;   // degrees I..VII unaltered
    const char* altered; // dur: the lowered VI; moll: the raised VI and the raised VII
};
void PrintTo(const CNamedKeyCase& c, std::ostream* os) {
    *os << c.tonicName << (c.minor ? " moll" : " dur");
}

// clang-format off
const CNamedKeyCase kNamedKeys[] = {
    {"C", false, "C dur", 0, "C D E F G A B", "Ab"},
    {"C", true, "c moll", -3, "C D Eb F G Ab Bb", "A B"},
    {"Cis", false, "Cis dur", 7, "C# D# E# F# G# A# B#", "A"},
    {"Cis", true, "cis moll", 4, "C# D# E F# G# A B", "A# B#"},
    {"Des", false, "Des dur", -5, "Db Eb F Gb Ab Bb C", "Bbb"},
    {"Des", true, "cis moll", 4, "C# D# E F# G# A B", "A# B#"},
    {"D", false, "D dur", 2, "D E F# G A B C#", "Bb"},
    {"D", true, "d moll", -1, "D E F G A Bb C", "B C#"},
    {"Dis", false, "Es dur", -3, "Eb F G Ab Bb C D", "Cb"},
    {"Dis", true, "dis moll", 6, "D# E# F# G# A# B C#", "B# C##"},
    {"Es", false, "Es dur", -3, "Eb F G Ab Bb C D", "Cb"},
    {"Es", true, "es moll", -6, "Eb F Gb Ab Bb Cb Db", "C D"},
    {"E", false, "E dur", 4, "E F# G# A B C# D#", "C"},
    {"E", true, "e moll", 1, "E F# G A B C D", "C# D#"},
    {"F", false, "F dur", -1, "F G A Bb C D E", "Db"},
    {"F", true, "f moll", -4, "F G Ab Bb C Db Eb", "D E"},
    {"Fis", false, "Fis dur", 6, "F# G# A# B C# D# E#", "D"},
    {"Fis", true, "fis moll", 3, "F# G# A B C# D E", "D# E#"},
    {"Ges", false, "Ges dur", -6, "Gb Ab Bb Cb Db Eb F", "Ebb"},
    {"Ges", true, "fis moll", 3, "F# G# A B C# D E", "D# E#"},
    {"G", false, "G dur", 1, "G A B C D E F#", "Eb"},
    {"G", true, "g moll", -2, "G A Bb C D Eb F", "E F#"},
    {"Gis", false, "As dur", -4, "Ab Bb C Db Eb F G", "Fb"},
    {"Gis", true, "gis moll", 5, "G# A# B C# D# E F#", "E# F##"},
    {"As", false, "As dur", -4, "Ab Bb C Db Eb F G", "Fb"},
    {"As", true, "as moll", -7, "Ab Bb Cb Db Eb Fb Gb", "F G"},
    {"A", false, "A dur", 3, "A B C# D E F# G#", "F"},
    {"A", true, "a moll", 0, "A B C D E F G", "F# G#"},
    {"Ais", false, "B dur", -2, "Bb C D Eb F G A", "Gb"},
    {"Ais", true, "ais moll", 7, "A# B# C# D# E# F# G#", "F## G##"},
    {"B", false, "B dur", -2, "Bb C D Eb F G A", "Gb"},
    {"B", true, "b moll", -5, "Bb C Db Eb F Gb Ab", "G A"},
    {"H", false, "H dur", 5, "B C# D# E F# G# A#", "G"},
    {"H", true, "h moll", 2, "B C# D E F# G A", "G# A#"},
};
// clang-format on

class ScoreByKeyName : public testing::TestWithParam<CNamedKeyCase> {};

TEST_P(ScoreByKeyName, WritesEveryDegreeInTheNamedKey) {
    const CNamedKeyCase& k = GetParam();
    const CKeySpelling* key = KeyNamed(k.tonicName, k.minor);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->name, k.key);
    EXPECT_EQ(key->fifths, k.fifths);
    EXPECT_EQ(key->minor, k.minor);

    const auto written = [&](int degree, int alter) {
        const CChord c = ChordSinging(key->Tonic(), k.minor, degree, alter);
        const CScore score = BuildScore({c}, *key, 0);
        EXPECT_EQ(score.key.fifths, k.fifths);
        const CScoreNote& n = score.chords[0].voices[3];
        EXPECT_TRUE(n.present);
        EXPECT_EQ(n.note.Midi(), c.GetNote(3));
        EXPECT_EQ(n.midi, c.GetNote(3));
        // A sign only where the signature does not give the note.
        EXPECT_EQ(n.sign == CAccidentalTracker::kNoSign,
                  n.note.alter == KeySignatureAlter(key->fifths, n.note.letter));
        return NameWithoutOctave(n.note);
    };
    const std::vector<std::string> scale = Words(k.scale);
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE("degree " + std::to_string(d + 1));
        EXPECT_EQ(written(d, 0), scale[static_cast<std::size_t>(d)]);
    }
    const std::vector<std::string> altered = Words(k.altered);
    if (k.minor) {
        EXPECT_EQ(written(5, +1), altered[0]);
        EXPECT_EQ(written(6, +1), altered[1]);
    } else {
        EXPECT_EQ(written(5, -1), altered[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKeyNames, ScoreByKeyName, testing::ValuesIn(kNamedKeys),
                         [](const testing::TestParamInfo<CNamedKeyCase>& param) {
                             return std::string(param.param.tonicName) +
                                    (param.param.minor ? "_moll" : "_dur");
                         });

TEST(Spelling, KeyNamesAndTheTwoWaysOfSixAccidentals) {
    EXPECT_EQ(KeyNamed("X", false), nullptr);
    EXPECT_EQ(KeyNamed("", true), nullptr);
    EXPECT_STREQ(KeyNamed("ges", false)->name, "Ges dur"); // any case
    EXPECT_EQ(KeyNamed("Fis", false)->TonicName(), "Fis");
    EXPECT_EQ(KeyNamed("B", true)->TonicName(), "B");
    EXPECT_EQ(KeyNamed("Es", true)->Tonic(), 3);

    // Fewer accidentals for drawn and listed keys; the ties as chosen, sharps in dur and flats
    // in moll when nothing is chosen.
    EXPECT_STREQ(SpellKey(6, false).name, "Fis dur");
    EXPECT_STREQ(SpellKey(6, false, {.gesDur = true}).name, "Ges dur");
    EXPECT_STREQ(SpellKey(3, true).name, "es moll");
    EXPECT_STREQ(SpellKey(3, true, {.disMoll = true}).name, "dis moll");
    EXPECT_STREQ(SpellKey(3, false, {.gesDur = true, .disMoll = true}).name, "Es dur");
    EXPECT_STREQ(SpellKey(1, false).name, "Des dur");
    EXPECT_STREQ(SpellKey(1, true).name, "cis moll");
    EXPECT_STREQ(SpellKey(8, false).name, "As dur");
    EXPECT_STREQ(SpellKey(8, true).name, "gis moll");
    EXPECT_STREQ(SpellKey(10, true).name, "b moll");
    EXPECT_STREQ(SpellKey(-1, false).name, "H dur"); // taken mod 12
    EXPECT_STREQ(KeyOfFifths(99, true).name, "ais moll");
}

// The score's bars and rests, and signs that hold to the bar line of their own staff only.
TEST(Score, BarsRestsAndSignsByStaff) {
    // a moll, 3/4: V with G sharp in the alto, then the same chord twice more, then a fourth
    // chord in bar 2.
    CChord v = ChordSinging(9, true, 6, +1, 1); // soprano G sharp 3 on the bass clef's side
    v.m_voiceDegree[2] = 6;
    v.m_voices[2] = {1, 8}; // alto G sharp 3 as well
    v.m_voiceDegree[1] = 6;
    v.m_voices[1] = {1, 8}; // and the tenor, on the other staff
    std::vector<CChord> chords = {v, v, v, v};
    CScore score = BuildScore(chords, *KeyNamed("A", true), 1);
    EXPECT_EQ(score.beats, 3);
    EXPECT_EQ(score.Bars(), 2);
    EXPECT_EQ(score.RestsAtEnd(), 2);
    EXPECT_EQ(score.chords[3].bar, 1);
    EXPECT_EQ(score.chords[3].beat, 0);
    EXPECT_EQ(score.chords[2].beat, 2);
    const int none = CAccidentalTracker::kNoSign;
    EXPECT_EQ(score.chords[0].voices[3].sign, 1);    // the soprano's G sharp
    EXPECT_EQ(score.chords[0].voices[2].sign, none); // the alto's, on the same line, after it
    EXPECT_EQ(score.chords[0].voices[1].sign, 1);    // the tenor's: another staff
    EXPECT_EQ(score.chords[1].voices[3].sign, none);
    EXPECT_EQ(score.chords[3].voices[3].sign, 1);    // a new bar
    EXPECT_FALSE(score.chords[0].voices[0].present); // no bass: a rest
    EXPECT_EQ(score.chords[0].symbol.Text(), "");

    score = BuildScore({}, 0);
    EXPECT_EQ(score.Bars(), 1);
    EXPECT_EQ(score.RestsAtEnd(), 2);
    EXPECT_STREQ(score.key.name, "C dur");

    // A chord of another key than the score's is written in its own.
    const CChord es = ChordSinging(3, false, 0, 0);
    score = BuildScore({es}, *KeyNamed("A", true), 0);
    EXPECT_EQ(NameWithoutOctave(score.chords[0].voices[3].note), "Eb");
}

// Octaves follow the letter, not the sound: a note written across the octave boundary keeps
// the octave of its letter.
TEST(Spelling, OctaveFollowsTheLetter) {
    struct {
        int tonic;
        bool minor;
        int degree, alter, octave;
        const char* name;
        int midi;
    } cases[] = {
        {9, true, 6, +1, 1, "G#3", 56},  // the raised seventh of a moll, not A flat
        {0, false, 5, -1, 2, "Ab4", 68}, // the lowered sixth of C dur, not G sharp
        {1, true, 6, +1, 2, "B#3", 60},  // cis moll: His sounds as middle C
        {3, true, 5, 0, 1, "Cb4", 59},   // es moll: Ces sounds as the B below middle C
        {8, true, 6, +1, 2, "F##4", 67}, // gis moll: Fisis
        {1, false, 5, -1, 1, "Bbb3", 57}, {11, false, 0, 0, 0, "B2", 47},
        {0, false, 0, 0, 0, "C2", 36},    {11, true, 0, 0, 3, "B5", 83},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CChord chord = ChordSinging(c.tonic, c.minor, c.degree, c.alter, c.octave);
        ASSERT_EQ(chord.GetNote(3), c.midi);
        const CSpelledNote n = SpellVoice(chord, 3);
        EXPECT_EQ(NoteName(n), c.name);
        EXPECT_EQ(n.Midi(), c.midi);
    }
}

// A voice without a degree (a chord the builder has not reached) is spelled by its sound alone.
TEST(Spelling, VoiceWithoutDegreeUsesTheKeysAccidentals) {
    CChord c; // reset: octave -1, pitch -1, note 23
    c.m_tonic = 3;
    c.m_minor = 0;
    EXPECT_EQ(SpellVoice(c, 0).Midi(), 23);
    c.m_voices[0] = {1, 1}; // C sharp / D flat in Es dur: a flat key writes D flat
    EXPECT_EQ(NoteName(SpellVoice(c, 0)), "Db3");
    c.m_tonic = 2; // D dur: C sharp is the key's own
    EXPECT_EQ(NoteName(SpellVoice(c, 0)), "C#3");
}

TEST(Spelling, SignsHoldUntilTheBarLine) {
    CAccidentalTracker staff(SpellKey(9, true).fifths); // a moll
    const CSpelledNote gSharp{4, 1, 4}, g{4, 0, 4}, gSharpLow{4, 1, 3}, f{3, 0, 4};
    EXPECT_EQ(staff.SignFor(f), CAccidentalTracker::kNoSign);
    EXPECT_EQ(staff.SignFor(gSharp), 1);
    EXPECT_EQ(staff.SignFor(gSharp), CAccidentalTracker::kNoSign); // still in force
    EXPECT_EQ(staff.SignFor(gSharpLow), 1);                        // another octave
    EXPECT_EQ(staff.SignFor(g), 0);                                // a natural sign
    staff.NewBar();
    EXPECT_EQ(staff.SignFor(g), CAccidentalTracker::kNoSign);

    CAccidentalTracker esMoll(SpellKey(3, true).fifths);
    const CSpelledNote d{1, 0, 4}, dFlat{1, -1, 4};
    EXPECT_EQ(esMoll.SignFor(d), 0); // the raised seventh needs a natural
    EXPECT_EQ(esMoll.SignFor(dFlat), -1);
}

} // namespace
} // namespace varto
