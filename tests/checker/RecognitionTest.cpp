// Naming verticals: every chord the chord draw makes, in every key and mode, is named back into
// the fields the composer gave it; verticals that are no chord of the course are not.
#include "checker/Recognition.h"
#include "checker/Readers.h"
#include "model/Random.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

namespace varto {
namespace {

struct CModeCase {
    const char* name;
    bool minor;
};

// The voices sing every tone of m_tones (otherwise the soprano doubles the bass of a seventh or
// ninth chord on V and one tone is not sung).
bool SingsEveryTone(const CChord& c) {
    std::multiset<int> sung(c.m_voiceDegree, c.m_voiceDegree + 4), tones(c.m_tones, c.m_tones + 4);
    return sung == tones;
}

void ExpectSameChord(const CChord& got, const CChord& drawn) {
    EXPECT_EQ(got.m_root, drawn.m_root);
    EXPECT_EQ(got.m_size, drawn.m_size);
    EXPECT_EQ(got.m_inversion, drawn.m_inversion);
    EXPECT_EQ(got.m_extra, drawn.m_extra);
    EXPECT_EQ(got.m_melody, drawn.m_melody);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got.m_omit[i], drawn.m_omit[i]) << "omit " << i;
        EXPECT_EQ(got.m_doubled[i], drawn.m_doubled[i]) << "doubled " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got.m_tones[i], drawn.m_tones[i]) << "tone " << i;
        EXPECT_EQ(got.m_voiceDegree[i], drawn.m_voiceDegree[i]) << "voice " << i;
        EXPECT_EQ(got.GetNote(static_cast<std::int16_t>(i)),
                  drawn.GetNote(static_cast<std::int16_t>(i)));
        // The alterations can only be heard where a voice sings the degree.
        const int d = drawn.m_voiceDegree[i];
        EXPECT_EQ(got.m_scale[d], drawn.m_scale[d]) << "degree " << d;
    }
    EXPECT_EQ(got.m_tonic, drawn.m_tonic);
    EXPECT_EQ(got.m_minor, drawn.m_minor);
    EXPECT_EQ(BuildSequenceText(&got, 1).text, BuildSequenceText(&drawn, 1).text);
}

// The chords the chord draw can make, by root, kind, inversion and added tone, as the course
// lists them: incomplete triads on I and V, ninth chords on V and in major on II, added tones on
// the seventh chords of V and VII and the ninth chord of V, the diminished triads as sixth chords.
std::set<std::tuple<int, int, int, int>> Vocabulary(bool minor) {
    std::set<std::tuple<int, int, int, int>> v;
    for (int root = 0; root < 7; ++root) {
        std::vector<int> kinds = {3, 4};
        if (root == 0 || root == 4)
            kinds.push_back(2);
        if (root == 4 || (root == 1 && !minor))
            kinds.push_back(5);
        for (int size : kinds) {
            const int inversions = size == 2 || size == 5 ? 1 : size;
            for (int inv = 0; inv < inversions; ++inv) {
                // VII of major is diminished in root position in every draw.
                if (size == 3 && inv == 0 && root == 6 && !minor)
                    continue;
                v.insert({root, size, inv, -1});
                if ((root == 4 || root == 6) && size >= 4) {
                    if (inv != 1)
                        v.insert({root, size, inv, 3});
                    if (inv != 2)
                        v.insert({root, size, inv, 5});
                }
            }
        }
    }
    return v;
}

class RecognitionOfTheVocabulary : public testing::TestWithParam<CModeCase> {};

TEST_P(RecognitionOfTheVocabulary, EveryDrawnChordIsNamedBackInEveryKey) {
    const bool minor = GetParam().minor;
    std::set<std::tuple<int, int, int, int>> seen;
    for (int tonic = 0; tonic < 12; ++tonic) {
        Srand(static_cast<std::uint32_t>(100 + tonic + (minor ? 50 : 0)));
        const CCheckKey key = KeyFromTonic(tonic, minor);
        for (int draw = 0; draw < 1500; ++draw) {
            CChord c;
            c.m_tonic = static_cast<std::int16_t>(tonic);
            c.m_minor = minor ? 1 : 0;
            c.Randomize();
            seen.insert({c.m_root, c.m_size, c.m_inversion, c.m_extra});
            CReadNote spelled[4], sounded[4];
            for (int v = 0; v < 4; ++v) {
                const CSpelledNote s = SpellVoice(c, v);
                const int midi = c.GetNote(static_cast<std::int16_t>(v));
                spelled[v] = {midi, s.letter, s.alter};
                sounded[v] = {midi};
            }
            const std::string symbol = BuildSequenceText(&c, 1).text;
            SCOPED_TRACE(std::string(KeyName(key)) + " draw " + std::to_string(draw) + ": " +
                         symbol);
            for (const auto* notes : {&spelled, &sounded}) {
                const CRecognised named = RecogniseChord(*notes, key, symbol);
                const CRecognised heard = RecogniseChord(*notes, key);
                ASSERT_EQ(named.status, ERecognition::kCourseChord);
                ASSERT_EQ(heard.status, ERecognition::kCourseChord);
                if (SingsEveryTone(c)) {
                    // Every chord is named exactly, from its notes alone or with its symbol.
                    ExpectSameChord(named.chord, c);
                    ExpectSameChord(heard.chord, c);
                } else {
                    // A tone is not sung: with its symbol the chord keeps its kind and
                    // inversion (G B F G written "V7" is the seventh chord, whether the draw
                    // left out its fifth or did not sing it); from the notes alone it is what
                    // the voices sing, still a chord on V.
                    const CChord& n = named.chord;
                    EXPECT_EQ(n.m_root, c.m_root);
                    EXPECT_EQ(n.m_size, c.m_size);
                    EXPECT_EQ(n.m_inversion, c.m_inversion);
                    EXPECT_EQ(n.m_extra, c.m_extra);
                    EXPECT_EQ(n.m_melody, c.m_melody);
                    EXPECT_EQ(BuildSequenceText(&n, 1).text, symbol);
                    EXPECT_EQ(heard.chord.m_root, 4);
                    for (int v = 0; v < 4; ++v) {
                        EXPECT_EQ(n.m_voiceDegree[v], c.m_voiceDegree[v]);
                        EXPECT_EQ(heard.chord.m_voiceDegree[v], c.m_voiceDegree[v]);
                    }
                }
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
    EXPECT_EQ(seen, Vocabulary(minor));
}

INSTANTIATE_TEST_SUITE_P(Modes, RecognitionOfTheVocabulary,
                         testing::Values(CModeCase{"Dur", false}, CModeCase{"Moll", true}),
                         [](const auto& c) { return std::string(c.param.name); });

struct CVerticalCase {
    const char* name;
    const char* notes; // bass first
    int tonic;
    bool minor;
    ERecognition status;
    const char* symbol = ""; // when named
};

class Vertical : public testing::TestWithParam<CVerticalCase> {};

TEST_P(Vertical, IsNamedAsTheCourseNamesIt) {
    const CVerticalCase& c = GetParam();
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText(c.notes, 2, work, error)) << error;
    ASSERT_EQ(work.verticals.size(), 1u);
    const CRecognised r = RecogniseChord(work.verticals[0].notes, KeyFromTonic(c.tonic, c.minor));
    EXPECT_EQ(r.status, c.status);
    if (c.status == ERecognition::kCourseChord) {
        EXPECT_EQ(BuildSequenceText(&r.chord, 1).text, c.symbol);
    }
}

using E = ERecognition;
// clang-format off
const CVerticalCase kVerticals[] = {
    {"TonicTriad",                 "C3 G3 E4 C5",   0, false, E::kCourseChord, "I"},
    {"DominantSeventhFirstInv",    "B2 G3 F4 D5",   0, false, E::kCourseChord, "V6/5"},
    {"IncompleteDominantSeventh",  "G2 G3 F4 B4",   0, false, E::kCourseChord, "V7"},
    {"RaisedSeventhOfAMinor",      "E3 B3 E4 G#4",  9, true,  E::kCourseChord, "V"},
    {"NaturalSeventhIsMarked",     "E3 B3 E4 G4",   9, true,  E::kCourseChord, "Vн"},
    {"LoweredSixthOfHarmonicMajor","F3 C4 F4 Ab4",  0, false, E::kCourseChord, "IVг"},
    {"FSharpInGMajor",             "D3 A3 F#4 D5",  7, false, E::kCourseChord, "V"},
    {"SoundsOnlyAreNamedToo",      "C3 G3 E4 C5",   0, false, E::kCourseChord, "I"},
    // Not chords of the course.
    {"GFlatIsNoToneOfGMajor",      "D3 A3 Gb4 D5",  7, false, E::kNotInKey},
    {"ChromaticNote",              "C3 G3 E4 C#5",  0, false, E::kNotInKey},
    {"Cluster",                    "C3 D3 E3 F3",   0, false, E::kNoChord},
    // Another doubling than the draw's: still the chord, its doubling for the strict style.
    {"SixFourWithItsRootDoubled",  "G3 C4 E4 C5",   0, false, E::kCourseChord, "I6/4"},
    {"DiminishedTriadInRootPos",   "B2 F3 B3 D4",   0, false, E::kFaultyChord}, // the leading tone doubled
    {"SeventhChordOnVWithoutFifthInverted", "B2 B3 F4 G4", 0, false, E::kFaultyChord}, // as V6/5
    {"NaturalAndRaisedSeventhAtOnce","E3 G3 B3 G#4", 9, true, E::kNoChord},
    {"AugmentedSixthIsNoChordHere","Ab2 C4 F#4 C5", 0, false, E::kNotInKey},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Vertical, testing::ValuesIn(kVerticals),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Recognition, TheSymbolWrittenUnderItChoosesBetweenReadings) {
    // G B F G: the incomplete seventh chord on V by its notes, a ninth chord with its ninth
    // unsung only when the symbol says so.
    const CReadNote notes[4] = {{43}, {59}, {65}, {67}};
    const CCheckKey c = KeyFromTonic(0, false);
    EXPECT_EQ(RecogniseChord(notes, c).chord.m_size, 4);
    EXPECT_EQ(RecogniseChord(notes, c, "V9").chord.m_size, 5);
    // A symbol the notes do not fit changes nothing.
    EXPECT_EQ(RecogniseChord(notes, c, "II6").chord.m_size, 4);
}

TEST(Recognition, KeysKeepTheirOwnSpelling) {
    EXPECT_STREQ(KeyName(KeyFromSignature(-6, false)), "Ges dur");
    EXPECT_STREQ(KeyName(KeyFromSignature(6, false)), "Fis dur");
    EXPECT_STREQ(KeyName(KeyFromSignature(4, true)), "cis moll");
    EXPECT_STREQ(KeyName(KeyFromSignature(-2, false)), "B dur");
    EXPECT_STREQ(KeyName(KeyFromTonic(3, true)), "es moll");
    // In Ges dur the tonic is spelled G flat, so G flat sounds degree I.
    const CReadNote notes[4] = {{54, 4, -1}, {61, 1, -1}, {66, 4, -1}, {70, 6, -1}};
    EXPECT_EQ(RecogniseChord(notes, KeyFromSignature(-6, false)).status,
              ERecognition::kCourseChord);
    EXPECT_EQ(RecogniseChord(notes, KeyFromSignature(6, false)).status, ERecognition::kNotInKey);
}

} // namespace
} // namespace varto
