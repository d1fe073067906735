// Spelling of the notes from their degree and key: every key and mode, the altered degrees, the
// octaves of notes written across an octave boundary, and the signs a bar needs.
#include "output/Spelling.h"

#include <gtest/gtest.h>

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
