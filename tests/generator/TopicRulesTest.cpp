// Which chords each topic admits (the ladder of the course), and which chords mark a topic.
#include "generator/TopicRules.h"
#include "generator/HarmonyCore.h"
#include "support/ChordFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace varto {
namespace {

using test::Described;
using test::kAMinor;
using test::kCMajor;

// One rung of the ladder: a chord and the lowest topic index that lets it in. The table below
// holds these cases and TopicLadder checks each against every topic, so a row fixes both where a
// chord is refused and where it is admitted.
struct CLadderCase {
    const char* name;
    CChord chord;
    int firstTopic; // admitted from this topic index on, refused below it
};
// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the struct has no printer, and a failure would show raw bytes instead of the case name.
void PrintTo(const CLadderCase& c, std::ostream* os) {
    *os << c.name;
}

class TopicLadder : public testing::TestWithParam<CLadderCase> {};

TEST_P(TopicLadder, AdmittedFromItsTopicOn) {
    const CLadderCase& c = GetParam();
    for (std::int16_t topic = 0; topic < kTopicCount; ++topic) {
        SCOPED_TRACE(testing::Message() << "topic index " << topic);
        // The two booleans are compared for equality, so a chord let in too early fails just as
        // one refused too late. For V7, with first topic 3, the call must give false at indices 0,
        // 1 and 2 and true from 3 to the last. EXPECT keeps the loop going, so one run shows every
        // topic that disagrees.
        EXPECT_EQ(IsAllowedInTopic(c.chord, topic), topic >= c.firstTopic);
    }
}

// Builds a two-tone variant of a described triad. The size and both doublings are replaced before
// DistributeTones is called, so that the voices are laid out from the new values and not from
// those Described left behind.
CChord Incomplete(const char* symbol) {
    CChord c = Described(symbol);
    c.m_size = 2;
    c.m_doubled[0] = c.m_doubled[1] = 0;
    c.DistributeTones();
    return c;
}

// Rows follow the rising first topic, and each index from 0 to 11 opens with at least one chord.
// Near neighbours pin the borders: V7 enters at 3 but V65 at 4, and IV in C major enters at 0 but
// with the lowered sixth only at 6. A chord moved to another topic needs its number changed here.
const CLadderCase kLadder[] = {
    {"TonicTriad", Described("I"), 0},
    {"IncompleteTonicTriad", Incomplete("I"), 0},
    {"IncompleteDominantTriad", Incomplete("V"), 0},
    {"SubdominantTriad", Described("IV"), 0},
    {"DominantTriad", Described("V"), 0},
    // The lowered sixth is no degree of I: harmonic major does not touch the tonic triad.
    {"TonicTriadWithLoweredSixth", Described("I", kCMajor, "b6"), 0},
    {"SubdominantInMinorNatural", Described("IV", kAMinor), 0},
    {"SubdominantInMinorRaisedSixth", Described("IV", kAMinor, "#6"), 0},
    {"TonicSixthChord", Described("I6"), 1},
    {"SubdominantSixthChord", Described("IV6"), 1},
    {"DominantSixthChord", Described("V6"), 1},
    {"TonicSixFour", Described("I64"), 2},
    {"DominantSixFour", Described("V64"), 2},
    {"DominantSeventh", Described("V7"), 3},
    {"DominantFiveSix", Described("V65"), 4},
    {"DominantFourThree", Described("V43"), 4},
    {"DominantTwo", Described("V2"), 4},
    {"SupertonicTriad", Described("II"), 5},
    {"SupertonicSixthChord", Described("II6"), 5},
    {"SupertonicTriadInMinor", Described("II6", kAMinor, "#6"), 5},
    {"SubdominantWithLoweredSixth", Described("IV", kCMajor, "b6"), 6},
    {"SupertonicWithLoweredSixth", Described("II6", kCMajor, "b6"), 6},
    {"SubmediantTriad", Described("VI"), 7},
    {"SubmediantSixthChord", Described("VI6"), 7},
    {"SupertonicSeventh", Described("II7"), 8},
    {"SupertonicFiveSix", Described("II65"), 8},
    {"LeadingToneSeventh", Described("VII7"), 9},
    {"LeadingToneTwo", Described("VII2"), 9},
    {"DominantNinth", Described("V9"), 10},
    {"SupertonicNinth", Described("II9"), 10},
    {"MediantTriad", Described("III"), 11},
    {"LeadingToneTriad", Described("VII6"), 11},
    {"TonicSeventh", Described("I7"), 11},
    {"SubdominantSeventh", Described("IV7"), 11},
    {"SubmediantSeventh", Described("VI7"), 11},
    {"DominantSeventhWithAddedSixth", Described("V7", kCMajor, "b6", 5), 11},
    {"DominantNinthWithAddedFourth", Described("V9", kCMajor, "b6", 3), 11},
    {"LeadingToneSeventhWithAddedFourth", Described("VII7", kCMajor, "b6", 3), 11},
};

// The case name becomes part of the test name, so names must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ladder, TopicLadder, testing::ValuesIn(kLadder),
                         [](const auto& c) { return std::string(c.param.name); });

// Over every chord the random draw makes: a topic admits what the topics before it admit, and
// the last topic admits everything.
TEST(TopicRules, AdmissionGrowsWithTheTopic) {
    // A fixed seed makes the draws repeat from run to run, so the draw number in a failure message
    // leads back to the same chord.
    Srand(77);
    CChord c;
    for (int i = 0; i < 20000; ++i) {
        c.m_tonic = static_cast<std::int16_t>(i % 12);
        c.m_minor = static_cast<std::uint8_t>(i % 2);
        c.Randomize();
        // ASSERT ends the test at the first bad chord, which avoids thousands of messages from a
        // single broken rule.
        ASSERT_TRUE(IsAllowedInTopic(c, 11));
        // Starts at 1 because each topic is compared with the one before it. The condition reads
        // as an implication: admitted at t - 1 means admitted at t. Checking neighbours is enough,
        // since the steps chain: a chord admitted at 3 must pass at 4, then at 5, and so on up to
        // 11.
        for (std::int16_t t = 1; t < kTopicCount; ++t)
            ASSERT_TRUE(!IsAllowedInTopic(c, static_cast<std::int16_t>(t - 1)) ||
                        IsAllowedInTopic(c, t))
                << "draw " << i << " admitted at " << t - 1 << " but not at " << t;
    }
}

// A progression, the topic it is judged under, and whether HasTopicFeature should find that
// topic's mark in it.
struct CFeatureCase {
    const char* name;
    int topic;
    std::vector<CChord> progression;
    bool marked;
};
void PrintTo(const CFeatureCase& c, std::ostream* os) {
    *os << c.name;
}

class TopicFeature : public testing::TestWithParam<CFeatureCase> {};

TEST_P(TopicFeature, FoundInTheProgression) {
    const CFeatureCase& c = GetParam();
    // The progression is put in directly and nothing is composed, so the answer depends on the
    // listed chords and the topic, with the core's other settings at their defaults.
    CHarmonyCore core;
    core.m_nTopic = c.topic;
    core.m_progression = c.progression;
    EXPECT_EQ(core.HasTopicFeature(), c.marked);
}

// Chords admitted by topic index 10, none of which marks topic index 11.
std::vector<CChord> Diatonic(std::vector<CChord> more) {
    // This base has no chord on III, no triad on VII and no seventh on IV, each of which would
    // mark index 11. Adding one to the base would turn the rows that expect false.
    std::vector<CChord> p = {Described("I"),    Described("II7"), Described("V9"),
                             Described("VII7"), Described("VI"),  Described("IV6")};
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

const CFeatureCase kFeatures[] = {
    {"EmptyAtFirstTopic", 0, {}, false},
    {"EmptyAtLastTopic", 11, {}, false},
    {"OneChordAtFirstTopic", 0, {Described("I")}, true},
    {"SixthChord", 1, {Described("I"), Described("V"), Described("I6")}, true},
    {"NoSixthChord", 1, {Described("I"), Described("V64"), Described("I")}, false},
    {"SixFour", 2, {Described("I"), Described("V64")}, true},
    {"RootPositionSeventh", 3, {Described("I"), Described("V7")}, true},
    {"OnlyRootPositionSeventh", 4, {Described("I"), Described("V7"), Described("I")}, false},
    {"InvertedSeventh", 4, {Described("I"), Described("V65"), Described("I")}, true},
    {"ChordOnII", 5, {Described("I"), Described("II6")}, true},
    {"HarmonicMajorSubdominant", 6, {Described("I"), Described("IV", kCMajor, "b6")}, true},
    {"NaturalSubdominant", 6, {Described("I"), Described("IV")}, false},
    {"TonicWithLoweredSixth", 6, {Described("I", kCMajor, "b6")}, false},
    // In minor the natural sixth is no natural major sixth, and marks the topic; the raised
    // one is, and does not.
    {"MinorSubdominantNatural", 6, {Described("IV", kAMinor)}, true},
    {"MinorSubdominantRaised", 6, {Described("IV", kAMinor, "#6")}, false},
    {"ChordOnVI", 7, {Described("I"), Described("VI")}, true},
    {"SeventhOnII", 8, {Described("I"), Described("II65")}, true},
    {"TriadOnII", 8, {Described("I"), Described("II")}, false},
    {"ChordOnVII", 9, {Described("I"), Described("VII7")}, true},
    {"NinthChord", 10, {Described("I"), Described("V9")}, true},
    {"AddedToneAlone", 11, Diatonic({Described("V7", kCMajor, "b6", 5)}), false},
    {"InvertedTriadOnVI", 11, Diatonic({Described("V7", kCMajor, "b6", 5), Described("VI6")}),
     true},
    {"RootPositionTriadOnVI", 11, Diatonic({Described("VI")}), false},
    {"ChordOnIII", 11, Diatonic({Described("III6")}), true},
    {"TriadOnVII", 11, Diatonic({Described("VII6")}), true},
    {"SeventhOnIV", 11, Diatonic({Described("IV7")}), true},
    {"TopicOutOfRange", 12, {Described("I")}, false},
    {"NegativeTopic", -1, {Described("I")}, false},
};

INSTANTIATE_TEST_SUITE_P(Examples, TopicFeature, testing::ValuesIn(kFeatures),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace varto
