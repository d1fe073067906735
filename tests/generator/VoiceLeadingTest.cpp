// The rulebook of four-part writing, rule by rule: for each rule a succession it refuses, and a
// near miss that it lets pass. Each fixture names every rule that refuses it, so a fixture meant
// for one rule cannot pass by the fault of another.
#include "generator/VoiceLeading.h"
#include "support/ChordFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <vector>

namespace varto {
namespace {

using test::Chord;
using test::CKey;
using test::kAMinor;
using test::kCMajor;

constexpr CKey kEsMajor{3, false};

struct CSuccessionCase {
    const char* name;
    CChord previous, current;
    std::vector<EVoiceRule> refusedBy; // empty: accepted
    int index = 1;                     // position of the current chord
    int count = 4;                     // chords in the progression
    int meter = 0;                     // 0 2/4, 1 3/4, 2 4/4
    int mode = -1;                     // -1: the mode of the current chord's key
};
void PrintTo(const CSuccessionCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Names(CRuleMask mask) {
    std::string s;
    for (int r = 0; r < 19; ++r)
        if (mask & RuleBit(static_cast<EVoiceRule>(r)))
            s += std::string(s.empty() ? "" : ", ") + RuleName(static_cast<EVoiceRule>(r));
    return s.empty() ? "none" : s;
}

class VoiceLeadingRule : public testing::TestWithParam<CSuccessionCase> {};

TEST_P(VoiceLeadingRule, RefusesExactlyTheNamedRules) {
    const CSuccessionCase& c = GetParam();
    std::vector<CChord> chords(static_cast<std::size_t>(std::max(c.count, c.index + 1)));
    chords[static_cast<std::size_t>(c.index - 1)] = c.previous;
    chords[static_cast<std::size_t>(c.index)] = c.current;
    const int mode = c.mode >= 0 ? c.mode : c.current.m_minor;
    const CLeadingContext context{chords.data(), c.count, mode, c.meter};

    CRuleMask expected = 0;
    for (EVoiceRule r : c.refusedBy)
        expected |= RuleBit(r);
    const CRuleMask found = FindAllVoiceLeadingFaults(context, c.index);
    EXPECT_EQ(found, expected) << "refused by: " << Names(found)
                               << "\nexpected: " << Names(expected);

    // The named fault is the first of them in the rulebook; the yes-or-no answer agrees.
    const EVoiceRule first = c.refusedBy.empty()
                                 ? EVoiceRule::kNone
                                 : *std::min_element(c.refusedBy.begin(), c.refusedBy.end());
    EXPECT_EQ(FindVoiceLeadingFault(context, c.index), first);
    EXPECT_EQ(CheckVoiceLeading(context, c.index), c.refusedBy.empty());
}

using R = EVoiceRule;

// Notes from the bass up; C major unless a key is given. After the rules that refuse: the
// position of the current chord, the number of chords, the meter and the mode when they differ
// from 1, 4, 2/4 and the key's.
// clang-format off
const CSuccessionCase kCases[] = {
    // An ordinary succession that every rule lets pass: I - IV with parallel sixths inside.
    {"PlainIToIV", Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 F4 C5"), {}},

    // 2. The full close is kept for the end.
    {"FullCloseBeforeTheEnd", Chord("V", "G2 D4 G4 B4"), Chord("I", "C2 E4 G4 C5"),
     {R::kClosingTonicKeptForTheEnd}},
    {"FullCloseAsTheLastChord", Chord("V", "G2 D4 G4 B4"), Chord("I", "C2 E4 G4 C5"), {},
     1, 2},

    // 3. II does not go to IV; IV to II is fine.
    {"IIToIV", Chord("II", "D3 A3 F4 D5"), Chord("IV", "F3 A3 F4 C5"), {R::kNoIIToIV}},
    {"IVToII", Chord("IV", "F3 A3 F4 C5"), Chord("II", "D3 A3 F4 D5"), {}},

    // 4. The harmony changes across the bar line.
    {"SameRootOnStrongBeat", Chord("I", "C3 G3 E4 C5"), Chord("I6", "E3 G3 C4 C5"),
     {R::kNewHarmonyOnStrongBeat}, 2},
    {"SameRootOnWeakBeat", Chord("I", "C3 G3 E4 C5"), Chord("I6", "E3 G3 C4 C5"), {}, 1},
    {"SameRootOnSecondBeatOfThreeFour", Chord("I", "C3 G3 E4 C5"),
     Chord("I6", "E3 G3 C4 C5"), {}, 2, 4, 1},
    {"SameRootOnFirstBeatOfThreeFour", Chord("I", "C3 G3 E4 C5"),
     Chord("I6", "E3 G3 C4 C5"), {R::kNewHarmonyOnStrongBeat}, 3, 5, 1},
    // In 4/4 the third beat is relatively strong and counts as strong; the second is weak.
    {"SameRootOnThirdBeatOfFourFour", Chord("I", "C3 G3 E4 C5"),
     Chord("I6", "E3 G3 C4 C5"), {R::kNewHarmonyOnStrongBeat}, 2, 6, 2},
    {"SameRootOnSecondBeatOfFourFour", Chord("I", "C3 G3 E4 C5"),
     Chord("I6", "E3 G3 C4 C5"), {}, 1, 6, 2},
    {"SameRootOnFirstBeatOfFourFour", Chord("I", "C3 G3 E4 C5"),
     Chord("I6", "E3 G3 C4 C5"), {R::kNewHarmonyOnStrongBeat}, 4, 6, 2},

    // 5. In harmonic major the lowered sixth is not followed by the natural one.
    {"LoweredSixthThenNatural", Chord("IV", "F3 C4 Ab4 C5"), Chord("II6", "F3 D4 A4 F5"),
     {R::kLoweredSixthNotRaisedBack}},
    {"NaturalSixthThenLowered", Chord("IV", "F3 C4 A4 C5"), Chord("II6", "F3 D4 Ab4 F5"), {}},
    {"LoweredSixthThenNaturalInMinorMode", Chord("IV", "F3 C4 Ab4 C5"),
     Chord("II6", "F3 D4 A4 F5"), {}, 1, 4, 0, 1},
    // E flat major: the lowered sixth is pitch class 11 (C flat, written B), the natural 0.
    {"LoweredSixthThenNaturalInEsMajor", Chord("IV", "G#3 D#4 B4 D#5", kEsMajor),
     Chord("II6", "G#3 F4 C5 G#5", kEsMajor), {R::kLoweredSixthNotRaisedBack}},
    {"NaturalSixthThenLoweredInEsMajor", Chord("IV", "G#3 D#4 C5 D#5", kEsMajor),
     Chord("II6", "G#3 F4 B4 G#5", kEsMajor), {}},

    // 6. Not all four voices one way.
    {"AllVoicesRise", Chord("I", "C3 G3 E4 C5"), Chord("II6", "F3 A3 F4 D5"),
     {R::kAllVoicesOneWay}},
    {"SopranoAgainstTheOthers", Chord("I", "C3 G3 E4 C5"), Chord("II6", "F3 D4 F4 A4"), {}},

    // 7. No crossing or overlapping of neighbouring voices.
    {"TenorRisesToTheAltosNote", Chord("IV", "F3 C4 F4 A4"), Chord("II6", "F3 F4 A4 D5"), {}},
    {"TenorRisesAboveTheAltosNote", Chord("IV", "F3 C4 F4 A4"), Chord("II6", "F3 A4 A4 D5"),
     {R::kCrossingOrOverlapping}},

    // 8. The bass moves by an octave at most and does not fall a seventh.
    {"BassFallsASeventh", Chord("I", "C3 G3 E4 C5"), Chord("II", "D2 F3 D4 F5"),
     {R::kBassMotion}},
    {"BassRisesAStep", Chord("I", "C3 G3 E4 C5"), Chord("II", "D3 F3 D4 F5"), {}},

    // 9. No augmented melodic interval; the diminished fifth is allowed.
    {"AugmentedSecondInHarmonicMinor", Chord("IV", "D3 A3 F4 D5", kAMinor),
     Chord("V", "E3 E4 G#4 B4", kAMinor), {R::kAugmentedMelodicInterval}},
    {"BassRisesAnAugmentedFourth", Chord("II6", "F3 D4 A4 F5"), Chord("V6", "B3 D4 G4 G5"),
     {R::kAugmentedMelodicInterval}},
    {"BassRisesADiminishedFifth", Chord("V6", "B2 D4 G4 G5"), Chord("II6", "F3 D4 A4 F5"), {}},

    // 10. A degree does not come back altered in another voice.
    {"FalseRelationSopranoToAlto", Chord("IV", "F3 C4 F4 A4"), Chord("II6", "F3 D4 Ab4 D5"),
     {R::kFalseRelation}},
    {"ChromaticStepWithinTheSoprano", Chord("IV", "F3 C4 F4 A4"),
     Chord("II6", "F3 D4 D4 Ab4"), {}},

    // 12. Consecutive octaves, fifths, seconds and sevenths, however the voices move.
    {"OctavesInContraryMotion", Chord("V6", "B2 D4 G4 B5"), Chord("I6", "E3 C4 G4 E5"),
     {R::kConsecutiveIntervals}},
    {"OuterOctavesIntoTheLastChord", Chord("V6", "B2 D4 G4 B5"), Chord("I6", "E3 C4 G4 E5"), {},
     1, 2},
    {"BassAndTenorInOctavesIntoTheLastChord", Chord("V6", "B2 B3 G4 D5"),
     Chord("I6", "E3 E4 G4 C5"), {R::kConsecutiveIntervals}, 1, 2},
    {"HeldFifth", Chord("I", "C3 G3 E4 C5"), Chord("I", "C3 G3 C4 E4"),
     {R::kConsecutiveIntervals}},
    // V43 - I6: tenor and alto go from the diminished to the perfect fifth by step. The
    // succession passes rule 12 on a weak beat without leaps; the seventh rises, though.
    {"PassingFifthsFromVFourThree", Chord("V43", "D3 B3 F4 G4"), Chord("I6", "E3 C4 G4 G4"),
     {R::kSevenths}},
    {"PassingFifthsOnStrongBeat", Chord("V43", "D3 B3 F4 G4"), Chord("I6", "E3 C4 G4 G4"),
     {R::kConsecutiveIntervals, R::kSevenths}, 2},
    {"PassingFifthsWithALeap", Chord("V43", "D3 B3 F4 D5"), Chord("I6", "E3 C4 G4 G4"),
     {R::kConsecutiveIntervals, R::kSevenths}},

    // 13. Hidden fifths and octaves in the outer voices.
    {"OuterVoicesRiseIntoAFifth", Chord("I", "C3 G3 E4 C5"), Chord("V", "G3 B3 D4 D5"),
     {R::kHiddenFifthsAndOctaves}},
    {"OuterVoicesInContraryMotionIntoAFifth", Chord("I", "C3 G3 E4 C5"),
     Chord("V", "G2 B3 D4 D5"), {}},

    // 14. Sevenths: left by a step down or held, never reached by a rising third.
    {"SeventhOfVRisesAStep", Chord("V7", "G2 F3 B3 G4"), Chord("I", "C3 G3 C4 E4"),
     {R::kSevenths}},
    {"SeventhOfVFallsAStep", Chord("V7", "G2 F3 B3 G4"), Chord("I", "C3 E3 C4 E4"), {}},
    {"SeventhOfIIFallsAcrossTheOctave", Chord("II7", "D3 A3 F4 C5"), Chord("V", "G2 B3 D4 B4"),
     {}},
    {"SeventhOfIIRisesAStep", Chord("II7", "D3 A3 F4 C5"), Chord("V", "G2 B3 D4 D5"),
     {R::kSevenths}},

    // 15. A six-four chord stands on a weak beat and is entered without a leap.
    {"SixFourByStepOnWeakBeat", Chord("I", "C3 G3 E4 C5"), Chord("IV64", "C3 A3 F4 A4"), {}},
    {"SixFourOnStrongBeat", Chord("I", "C3 G3 E4 C5"), Chord("IV64", "C3 A3 F4 A4"),
     {R::kSixFourApproachAndBeat}, 2},
    {"SixFourEnteredByALeap", Chord("I", "C3 G3 E4 C5"), Chord("IV64", "C3 F3 A4 A4"),
     {R::kSixFourApproachAndBeat}},
    // 11. The leap survey: a third is a leap for the bass, not for an upper voice (the soprano
    // falls a third in the first six-four case above).
    {"SixFourEnteredByABassThird", Chord("VI", "A2 A3 E4 C5"), Chord("IV64", "C3 A3 F4 A4"),
     {R::kSixFourApproachAndBeat}},

    // 16. A six-four chord is left without a leap.
    {"SixFourLeftByLeaps", Chord("IV64", "C3 A3 F4 A4"), Chord("I", "C3 E3 C4 G4"),
     {R::kSixFourDeparture}},
    {"SixFourLeftBySteps", Chord("IV64", "C3 A3 F4 A4"), Chord("I", "C3 G3 E4 C5"), {}, 1, 2},

    // 17. No augmented triad, by the chord's own scale.
    {"AugmentedTriadOnIIIOfHarmonicMinor", Chord("VI", "F3 C4 F4 A4", kAMinor),
     Chord("III6", "E3 C4 C4 G#4", kAMinor), {R::kAugmentedTriad}},
    {"NaturalTriadOnIIIOfMinor", Chord("VI", "F3 C4 F4 A4", kAMinor),
     Chord("III6", "E3 C4 C4 G4", kAMinor), {}},

    // 18. No minor second (or minor ninth) between two voices of a seventh chord.
    {"MinorNinthInASeventhChord", Chord("I", "C3 G3 E4 C5"), Chord("IV7", "F2 E3 F4 A4"),
     {R::kMinorSecondInSeventhChord}},
    {"MajorSeventhInASeventhChord", Chord("I", "C3 G3 E4 C5"), Chord("IV7", "F3 E4 A4 C5"), {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rulebook, VoiceLeadingRule, testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

// 1. The first chord follows nothing and is accepted untested, however it is voiced.
TEST(VoiceLeading, FirstChordIsAcceptedUntested) {
    const CChord crossed = Chord("I", "C4 G3 E4 C5");
    const CChord chords[2] = {crossed, crossed};
    const CLeadingContext context{chords, 2, 0, 0};
    EXPECT_EQ(FindVoiceLeadingFault(context, 0), EVoiceRule::kNone);
    EXPECT_TRUE(CheckVoiceLeading(context, 0));
    EXPECT_EQ(FindAllVoiceLeadingFaults(context, 0), 0u);
    EXPECT_NE(FindVoiceLeadingFault(context, 1), EVoiceRule::kNone);
}

// Every rule has a name of its own.
TEST(VoiceLeading, RulesHaveDistinctNames) {
    std::set<std::string> names;
    for (int r = 0; r <= static_cast<int>(EVoiceRule::kMinorSecondInSeventhChord); ++r)
        names.insert(RuleName(static_cast<EVoiceRule>(r)));
    EXPECT_EQ(names.size(), 19u);
    EXPECT_STREQ(RuleName(EVoiceRule::kConsecutiveIntervals), "consecutive intervals");
}

// The quick yes-or-no answer tries the rules in another order; it must agree with the rulebook
// on every succession, which random chords of every kind and key exercise.
TEST(VoiceLeading, QuickAnswerAgreesWithTheRulebook) {
    Srand(2024);
    CChord chords[3];
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        const auto key = static_cast<std::int16_t>(i % 12);
        const auto minor = static_cast<std::uint8_t>((i / 12) % 2);
        for (CChord& c : chords) {
            c.m_tonic = key;
            c.m_minor = minor;
        }
        for (CChord& c : chords)
            c.Randomize();
        if (i % 3 == 0) // now and then a raised bass, as the builder makes them
            ++chords[2].m_voices[0].m_octave;
        const CLeadingContext context{chords, 3 + i % 2, minor, (i / 24) % 2};
        const int index = 1 + i % 2;
        const EVoiceRule fault = FindVoiceLeadingFault(context, index);
        const CRuleMask all = FindAllVoiceLeadingFaults(context, index);
        const bool quick = CheckVoiceLeading(context, index);
        ASSERT_EQ(quick, fault == EVoiceRule::kNone) << "at draw " << i;
        ASSERT_EQ(all == 0, quick) << "at draw " << i;
        if (fault != EVoiceRule::kNone) {
            // the named fault is the lowest rule of the set
            ASSERT_EQ(all & (RuleBit(fault) | (RuleBit(fault) - 1)), RuleBit(fault));
        }
        accepted += quick;
    }
    EXPECT_GT(accepted, 1000); // the comparison saw both answers
}

} // namespace
} // namespace varto
