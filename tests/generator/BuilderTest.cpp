// The progression builder: the first chord, the raised bass, the decision budget, the settings
// read while it runs, and the builder that steps back out of dead ends.
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "support/ChordFixtures.h"
#include "support/ScriptedDraws.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace varto {
namespace {

using test::CScriptedDraws;
using test::DrawsFor;
using test::kCMajor;

int TenorAboveBass(const CChord& c) {
    return c.GetNote(1) - c.GetNote(0);
}

bool Crossed(const CChord& c) {
    for (std::int16_t v = 0; v < 3; ++v)
        if (c.GetNote(v) > c.GetNote(static_cast<std::int16_t>(v + 1)))
            return true;
    return false;
}

bool CanOpen(const CChord& c) {
    return c.m_root == 0 && c.m_size <= 3 && c.m_inversion <= 1 && !Crossed(c);
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A core whose voice-leading answers a test scripts; it records the distance from the bass up to
// the tenor at every question, and counts the draws.
class CScriptedCore : public CHarmonyCore {
public:
    std::function<bool(int index, int question)> answer;
    mutable std::vector<int> distances;
    int draws = 0;

    CScriptedCore() {
        m_onDraw = [this] { ++draws; };
    }
    bool CheckVoiceLeading(int index) const override {
        distances.push_back(TenorAboveBass(m_progression[static_cast<std::size_t>(index)]));
        return answer(index, static_cast<int>(distances.size()));
    }
};

TEST(Builder, OneChordIsDrawnAndNothingIsTested) {
    Srand(11);
    CScriptedCore core;
    core.answer = [](int, int) { return false; };
    core.m_nLength = 1;
    EXPECT_TRUE(core.BuildProgression());
    ASSERT_EQ(core.m_progression.size(), 1u);
    EXPECT_TRUE(CanOpen(core.m_progression[0]));
    EXPECT_TRUE(core.distances.empty());
}

// The first chord is the tonic triad, complete or incomplete, in root position or as a sixth
// chord, with no voice above the voice over it; anything else is drawn again.
struct COpeningCase {
    const char* name;
    std::function<bool(const CChord&)> refused;
    int topic = 11;
    test::CKey key = kCMajor;
};
void PrintTo(const COpeningCase& c, std::ostream* os) {
    *os << c.name;
}

class Opening : public testing::TestWithParam<COpeningCase> {};

TEST_P(Opening, IsDrawnAgain) {
    const COpeningCase& c = GetParam();
    const std::vector<int> refused = DrawsFor(c.key, c.refused);
    const std::vector<int> good = DrawsFor(
        c.key, [](const CChord& x) { return CanOpen(x) && x.m_inversion == 0 && x.m_size == 3; });
    ASSERT_FALSE(refused.empty() || good.empty());
    CScriptedDraws script(Concat({refused, good}));
    CDrawSourceScope scope(script);
    CScriptedCore core;
    core.m_nTopic = c.topic;
    core.m_nKey = c.key.tonic;
    core.m_nMode = c.key.minor ? 1 : 0;
    core.m_nLength = 1;
    EXPECT_TRUE(core.BuildProgression());
    EXPECT_EQ(core.draws, 2);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_TRUE(CanOpen(core.m_progression[0]));
}

const COpeningCase kOpenings[] = {
    {"DominantTriad", [](const CChord& x) { return x.m_root == 4 && x.m_size == 3; }},
    {"TonicSeventh", [](const CChord& x) { return x.m_root == 0 && x.m_size == 4; }},
    {"TonicSixFour", [](const CChord& x) { return x.m_root == 0 && x.m_inversion == 2; }},
    // A tonic chord that would open well but for a lower voice above a higher one: in F minor
    // the sixth chord can put the bass on A flat 44 over the tenor's F 41.
    {"CrossedTonicTriad",
     [](const CChord& x) {
         return x.m_root == 0 && x.m_size <= 3 && x.m_inversion <= 1 && Crossed(x);
     },
     11, test::CKey{5, true}},
    // The first topic refuses sixth chords, the tonic's too.
    {"TonicSixthChordAtFirstTopic",
     [](const CChord& x) { return CanOpen(x) && x.m_inversion == 1; }, 0},
};

INSTANTIATE_TEST_SUITE_P(FirstChord, Opening, testing::ValuesIn(kOpenings),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Builder, IncompleteTonicTriadOpens) {
    const std::vector<int> draws = DrawsFor(
        kCMajor, [](const CChord& x) { return x.m_root == 0 && x.m_size == 2 && !Crossed(x); });
    ASSERT_FALSE(draws.empty());
    CScriptedDraws script(draws);
    CDrawSourceScope scope(script);
    CScriptedCore core;
    core.m_nTopic = 0;
    core.m_nLength = 1;
    EXPECT_TRUE(core.BuildProgression());
    EXPECT_EQ(core.draws, 1);
    EXPECT_EQ(core.m_progression[0].m_size, 2);
}

// A refused chord: its bass goes up an octave while the tenor lies an octave or more above it,
// except that a ninth chord is not folded into a second.
struct CRaiseCase {
    const char* name;
    std::function<bool(const CChord&)> chord; // the chord drawn for the second position
    std::vector<int> distances;               // tenor above bass at each question
    test::CKey key = kCMajor;
};
void PrintTo(const CRaiseCase& c, std::ostream* os) {
    *os << c.name;
}

class BassRaise : public testing::TestWithParam<CRaiseCase> {};

TEST_P(BassRaise, UntilTheTenorIsLessThanAnOctaveAbove) {
    const CRaiseCase& c = GetParam();
    const std::vector<int> opening = DrawsFor(c.key, CanOpen);
    const std::vector<int> second = DrawsFor(c.key, c.chord);
    ASSERT_FALSE(opening.empty() || second.empty());
    CScriptedDraws script(Concat({opening, second, opening}));
    CDrawSourceScope scope(script);
    CScriptedCore core;
    core.m_nKey = c.key.tonic;
    core.m_nMode = c.key.minor ? 1 : 0;
    core.m_nLength = 2;
    // Every question about the scripted chord is refused; the chord drawn after it is accepted.
    core.answer = [&core](int, int) { return core.draws == 3; };
    EXPECT_TRUE(core.BuildProgression());
    EXPECT_TRUE(script.Exhausted());
    std::vector<int> expected = c.distances;
    expected.push_back(TenorAboveBass(core.m_progression[1]));
    EXPECT_EQ(core.distances, expected);
}

bool IsNinth(const CChord& x) {
    return x.m_size == 5;
}

// clang-format off
const CRaiseCase kRaises[] = {
    {"TwoOctavesUp", [](const CChord& x) { return !IsNinth(x) && TenorAboveBass(x) == 24; },
     {24, 12, 0}},
    {"OneOctaveUp", [](const CChord& x) { return !IsNinth(x) && TenorAboveBass(x) == 19; },
     {19, 7}},
    {"ExactlyAnOctave", [](const CChord& x) { return !IsNinth(x) && TenorAboveBass(x) == 12; },
     {12, 0}},
    {"LessThanAnOctave", [](const CChord& x) { return TenorAboveBass(x) == 11; }, {11}},
    {"NinthChordAMinorNinthApart", [](const CChord& x) {
         return IsNinth(x) && TenorAboveBass(x) == 13; }, {13}},
    {"NinthChordAMajorNinthApart", [](const CChord& x) {
         return IsNinth(x) && TenorAboveBass(x) == 14; }, {14}},
    // In F major the dominant ninth can lie C 36, B flat 58, D flat 61, A 69.
    {"NinthChordWider", [](const CChord& x) { return IsNinth(x) && TenorAboveBass(x) == 22; },
     {22, 10}, test::CKey{5, false}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Refusals, BassRaise, testing::ValuesIn(kRaises),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Builder, AcceptedChordKeepsItsRaisedBass) {
    const std::vector<int> opening = DrawsFor(kCMajor, CanOpen);
    const std::vector<int> second =
        DrawsFor(kCMajor, [](const CChord& x) { return !IsNinth(x) && TenorAboveBass(x) == 24; });
    ASSERT_FALSE(opening.empty() || second.empty());
    CScriptedDraws script(Concat({opening, second}));
    CDrawSourceScope scope(script);
    CScriptedCore core;
    core.m_nLength = 2;
    core.answer = [](int, int question) { return question == 2; };
    ASSERT_TRUE(core.BuildProgression());
    EXPECT_EQ(core.distances, (std::vector<int>{24, 12}));
    EXPECT_EQ(TenorAboveBass(core.m_progression[1]), 12);
}

// A core that gives the second position up a given number of times, then accepts every chord.
class CGiveUpCore : public CHarmonyCore {
public:
    int giveUpsWanted = 0;
    int giveUps = 0;
    mutable bool lastRefused = false;

    CGiveUpCore() {
        m_onDraw = [this] {
            if (lastRefused)
                ++giveUps; // a refused chord drawn anew: its position was given up
            lastRefused = false;
        };
    }
    bool CheckVoiceLeading(int) const override {
        lastRefused = giveUps < giveUpsWanted;
        return !lastRefused;
    }
};

struct CBudgetCase {
    const char* name;
    int length, giveUps, topic;
    bool succeeds;
};
void PrintTo(const CBudgetCase& c, std::ostream* os) {
    *os << c.name;
}

class Budget : public testing::TestWithParam<CBudgetCase> {};

// Every acceptance and every give-up counts, the last acceptance included; the first chord and
// the draws that the topic refuses do not.
TEST_P(Budget, CountsEveryDecision) {
    const CBudgetCase& c = GetParam();
    Srand(5);
    CGiveUpCore core;
    core.m_nLength = static_cast<std::int16_t>(c.length);
    core.m_nTopic = c.topic;
    core.giveUpsWanted = c.giveUps;
    EXPECT_EQ(core.BuildProgression(), c.succeeds);
    EXPECT_EQ(core.giveUps, c.giveUps);
    // Also a failed attempt got to its last chord: the budget ran out at its acceptance.
    EXPECT_NE(core.m_progression.back().m_root, -1);
}

const CBudgetCase kBudgets[] = {
    {"ThreeChordsAtTheLimit", 3, 4998, 11, true},
    {"ThreeChordsOneTooMany", 3, 4999, 11, false},
    {"ThreeChordsAtTheLimitFirstTopic", 3, 4998, 0, true},
    {"ThreeChordsOneTooManyFirstTopic", 3, 4999, 0, false},
    {"LongestAtTheLimit", 999, 5001 - 999, 11, true},
    {"LongestOneTooMany", 999, 5001 - 999 + 1, 11, false},
};

INSTANTIATE_TEST_SUITE_P(Decisions, Budget, testing::ValuesIn(kBudgets),
                         [](const auto& c) { return std::string(c.param.name); });

// The key and the mode are written into a chord when its position is begun or begun again; the
// topic is read at every draw. The window may change them in between.
TEST(Builder, ReadsTheSettingsWhereTheyAreUsed) {
    Srand(3);
    CScriptedCore core;
    core.answer = [](int, int) { return true; };
    core.m_nLength = 3;
    core.m_onDraw = [&core] {
        // At the last topic only the first-chord rule refuses a first chord.
        const bool firstPlaced = CanOpen(core.m_progression[0]);
        if (firstPlaced && core.m_progression[1].m_root == -1) {
            core.m_nKey = 7;
            core.m_nMode = 1;
            core.m_nTopic = 0;
        }
    };
    ASSERT_TRUE(core.BuildProgression());
    const auto& p = core.m_progression;
    EXPECT_EQ(p[1].m_tonic, 0); // its key was written before the change
    EXPECT_EQ(p[1].m_minor, 0);
    EXPECT_EQ(p[2].m_tonic, 7);
    EXPECT_EQ(p[2].m_minor, 1);
    EXPECT_TRUE(IsAllowedInTopic(p[1], 0)); // drawn after the change
    EXPECT_TRUE(IsAllowedInTopic(p[2], 0));
}

TEST(Builder, AbortEndsTheAttemptAtTheNextDraw) {
    Srand(3);
    CHarmonyCore core;
    core.m_nLength = 200;
    int draws = 0;
    core.m_onDraw = [&] {
        if (++draws == 40)
            core.m_bAbort = true;
    };
    const CComposeResult result = core.ComposeProgression();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(draws, 40);
}

// The builder that steps back: a chord after which nothing is accepted is given up after
// kGiveUpsBeforeStepBack give-ups of the next position, and a chord whose every successor is
// such a dead end is given up in its turn.
class CDeadEndCore : public CHarmonyCore {
public:
    int depth = 1; // 1: the first chord placed at position 1 is a dead end; 2: the first chord 0
    mutable std::set<int> refusedAtTwo;
    mutable std::set<int> chordsAtOneAfterFirstOpening;
    mutable int firstId[2] = {-1, -1};
    mutable int nextId = 1000;

    // Chords are told apart by a mark in a field that neither the rules nor the builder read
    // and that every draw resets.
    int Id(int position) const {
        auto& chord = const_cast<CChord&>(m_progression[static_cast<std::size_t>(position)]);
        if (chord.m_doubled[1] < 1000)
            chord.m_doubled[1] = static_cast<std::int16_t>(nextId++);
        return chord.m_doubled[1];
    }

    bool CheckVoiceLeading(int index) const override {
        const int id0 = Id(0), id1 = Id(1);
        for (int p = 0; p < 2; ++p)
            if (firstId[p] < 0)
                firstId[p] = p == 0 ? id0 : id1;
        if (index == 1 && id0 == firstId[0])
            chordsAtOneAfterFirstOpening.insert(id1);
        if (index != 2)
            return true;
        const bool dead = depth == 1 ? id1 == firstId[1] : id0 == firstId[0];
        if (dead)
            refusedAtTwo.insert(Id(2));
        return !dead;
    }
};

TEST(SteppingBack, GivesUpTheChordBeforeADeadEnd) {
    Srand(8);
    CDeadEndCore core;
    core.m_nLength = 4;
    ASSERT_TRUE(core.BuildProgressionSteppingBack());
    EXPECT_EQ(core.refusedAtTwo.size(),
              static_cast<std::size_t>(CHarmonyCore::kGiveUpsBeforeStepBack));
    EXPECT_EQ(core.chordsAtOneAfterFirstOpening.size(), 2u); // the dead end and its successor
    EXPECT_NE(core.m_progression[3].m_root, -1);
}

TEST(SteppingBack, StepsBackAsFarAsNeeded) {
    Srand(8);
    CDeadEndCore core;
    core.depth = 2;
    core.m_nLength = 4;
    ASSERT_TRUE(core.BuildProgressionSteppingBack());
    const auto g = static_cast<std::size_t>(CHarmonyCore::kGiveUpsBeforeStepBack);
    EXPECT_EQ(core.chordsAtOneAfterFirstOpening.size(), g);
    EXPECT_EQ(core.refusedAtTwo.size(), g * g);
    EXPECT_NE(core.Id(0), core.firstId[0]); // the opening chord itself was drawn anew
}

} // namespace
} // namespace varto
