// The strict rules, rule by rule: for each a chord or a succession that it refuses, and a near
// miss that it lets pass. Each fixture names every strict rule of its group that refuses it, so
// a fixture meant for one rule cannot pass by the fault of another.
#include "generator/StrictRules.h"
#include "support/ChordFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <vector>

namespace varto {
namespace {

using test::Chord;
using test::kAMinor;

// A seventh chord whose fourth takes the third's place (V7 with the added fourth).
CChord AddedFourth(CChord c) {
    c.m_extra = 3;
    c.m_omit[0] = 2;
    return c;
}

std::string Names(CStrictMask mask) {
    std::string s;
    for (int r = 1; r <= kStrictRuleCount; ++r)
        if (mask & StrictBit(static_cast<EStrictRule>(r)))
            s += std::string(s.empty() ? "" : ", ") + StrictRuleName(static_cast<EStrictRule>(r));
    return s.empty() ? "none" : s;
}

CStrictMask Mask(const std::vector<EStrictRule>& rules) {
    CStrictMask m = 0;
    for (EStrictRule r : rules)
        m |= StrictBit(r);
    return m;
}

using S = EStrictRule;

// ---- One chord alone: ranges, spacing, complete chords, doubling --------------------------------

struct CChordCase {
    const char* name;
    CChord chord;
    std::vector<EStrictRule> refusedBy; // empty: accepted
    bool last = false;                  // the chord ends the progression
};
void PrintTo(const CChordCase& c, std::ostream* os) {
    *os << c.name;
}

class StrictChordRule : public testing::TestWithParam<CChordCase> {};

TEST_P(StrictChordRule, RefusesExactlyTheNamedRules) {
    const CChordCase& c = GetParam();
    const CChord chords[3] = {c.chord, c.chord, c.chord};
    const CLeadingContext context{chords, c.last ? 2 : 3, c.chord.m_minor, 0};
    const CStrictMask found = FindStrictChordFaults(context, 1);
    EXPECT_EQ(found, Mask(c.refusedBy))
        << "refused by: " << Names(found) << "\nexpected: " << Names(Mask(c.refusedBy));
}

// Notes from the bass up, C major unless a key is given.
// clang-format off
const CChordCase kChordCases[] = {
    {"PlainTonic", Chord("I", "C3 G3 E4 C5"), {}},

    // 1. Soprano C4-A5, alto G3-D5, tenor C3-G4, bass E2-D4.
    {"BassBelowE2", Chord("I", "C2 G3 E4 C5"), {S::kVoiceRanges}},
    {"SopranoAndAltoTooHigh", Chord("I", "C4 G4 E5 C6"), {S::kVoiceRanges}},
    {"EveryVoiceAtItsLowestOctave", Chord("I6", "E2 C3 G3 C4"), {}},

    // 2. Upper neighbours within an octave, tenor and bass within a twelfth.
    {"SopranoTwoOctavesAboveTheAlto", Chord("I", "C3 E3 G3 C5"), {S::kSpacing}},
    {"SopranoAnOctaveAboveTheAlto", Chord("I6", "E3 G3 C4 C5"), {}},
    {"TenorMoreThanATwelfthAboveTheBass", Chord("I6", "E2 C4 G4 C5"), {S::kSpacing}},
    {"TenorATwelfthAboveTheBass", Chord("V", "G2 D4 G4 B4"), {}},

    // 3. The symbol names what sounds.
    {"SeventhChordWithoutItsSeventh", Chord("V7", "G2 D4 G4 B4"), {S::kCompleteChord}},
    {"DominantSeventhWithoutItsFifth", Chord("V7", "G2 F3 B3 G4"), {}},
    {"InvertedSeventhWithoutItsFifth", Chord("V65", "B2 G3 F4 G4"), {S::kCompleteChord}},
    {"FourThreeThatIsASixFour", Chord("V43", "D3 G3 B3 G4"), {S::kCompleteChord}},
    {"SixChordWithTheRootInTheBass", Chord("V6", "G2 D4 G4 B4"), {S::kCompleteChord}},
    {"NinthChordWithoutItsNinth", Chord("V9", "G2 F3 B3 G4"), {S::kCompleteChord}},
    {"NinthChordWithoutItsFifth", Chord("V9", "G2 F3 B3 A4"), {}},
    {"TriadWithoutItsThird", Chord("I", "C3 G3 C4 G4"), {S::kCompleteChord, S::kDoubling}},

    // 4. Doubling.
    {"LeadingToneDoubled", Chord("V6", "B2 G3 D4 B4"), {S::kDoubling}},
    {"SixChordDoublesItsRoot", Chord("V6", "B2 G3 D4 G4"), {}},
    {"SeventhDoubled", Chord("V7", "G2 F3 B3 F4"), {S::kDoubling}},
    {"ThirdOfRootPositionIVDoubled", Chord("IV", "F3 A3 C4 A4"), {S::kDoubling}},
    {"RootOfRootPositionIVDoubled", Chord("IV", "F3 A3 C4 F4"), {}},
    {"FifthOfRootPositionIVDoubled", Chord("IV", "F3 C4 A4 C5"), {}},
    {"ThirdOfTheMinorIVDoubled", Chord("IV", "D3 F3 A3 F4", kAMinor), {}},
    {"TripledRootBeforeTheEnd", Chord("I", "C3 C4 E4 C5"), {S::kDoubling}},
    {"TripledRootOfTheClosingTonic", Chord("I", "C3 C4 E4 C5"), {}, true},
    {"LeadingToneOfHarmonicMinorDoubled", Chord("V6", "G#2 E3 B3 G#4", kAMinor), {S::kDoubling}},
    {"RaisedSixthDoubled", Chord("IV", "D3 F#3 A3 F#4", kAMinor), {S::kDoubling}},
    {"RaisedSixthOnce", Chord("IV", "D3 A3 D4 F#4", kAMinor), {}},
    {"LoweredSixthDoubled", Chord("II6", "F3 Ab3 D4 Ab4"), {S::kDoubling}},
    {"SixFourDoublesItsRoot", Chord("I64", "G2 C4 E4 C5"), {S::kDoubling}},
    {"SixFourDoublesItsBass", Chord("I64", "G2 G3 E4 C5"), {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Strict, StrictChordRule, testing::ValuesIn(kChordCases),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- Successions and the frame ------------------------------------------------------------------

struct CSuccessionCase {
    const char* name;
    std::vector<CChord> chords;         // the progression up to the chord tested, which is last
    std::vector<EStrictRule> refusedBy; // empty: accepted
    int count = 0;                      // chords in the progression; 0: two more follow
    int meter = 0;                      // 0 2/4, 1 3/4
};
void PrintTo(const CSuccessionCase& c, std::ostream* os) {
    *os << c.name;
}

class StrictSuccessionRule : public testing::TestWithParam<CSuccessionCase> {};

TEST_P(StrictSuccessionRule, RefusesExactlyTheNamedRules) {
    const CSuccessionCase& c = GetParam();
    const int index = static_cast<int>(c.chords.size()) - 1;
    std::vector<CChord> chords = c.chords;
    const int count = c.count > 0 ? c.count : index + 3;
    chords.resize(static_cast<std::size_t>(count), c.chords.back());
    const CLeadingContext context{chords.data(), count, c.chords.back().m_minor, c.meter};
    const CStrictMask found = FindStrictSuccessionFaults(context, index);
    EXPECT_EQ(found, Mask(c.refusedBy))
        << "refused by: " << Names(found) << "\nexpected: " << Names(Mask(c.refusedBy));
    // The whole set is the chord rules and these.
    EXPECT_EQ(FindStrictFaultMask(context, index), found | FindStrictChordFaults(context, index));
}

// clang-format off
const CSuccessionCase kSuccessionCases[] = {
    {"PlainIToIV", {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 F4 C5")}, {}},

    // 5. The leading tone of a dominant chord going to I rises to the tonic.
    {"LeadingToneFallsInTheSoprano",
     {Chord("V", "G2 D4 G4 B4"), Chord("I", "C3 C4 E4 G4")}, {S::kLeadingTone}},
    {"LeadingToneFallsToTheFifthInTheTenor",
     {Chord("V", "G2 B3 D4 G4"), Chord("I", "C3 G3 E4 C5")}, {}},
    {"LeadingToneFallsToTheFifthOfISix",
     {Chord("V", "G2 B3 D4 G4"), Chord("I6", "E3 G3 C4 C5")}, {S::kLeadingTone}},
    {"LeadingToneFallsInTheDeceptiveCadence",
     {Chord("V", "G2 D4 G4 B4"), Chord("VI", "A2 C4 E4 A4")}, {S::kLeadingTone}},

    // 6. Sevenths and ninths go down by step or are held.
    {"SeventhLeapsAnOctave",
     {Chord("V7", "G2 B3 D4 F4"), Chord("V65", "B2 G3 D4 F5")}, {S::kSeventhResolution}},
    {"SeventhHeld", {Chord("V7", "G2 B3 D4 F4"), Chord("V65", "B2 G3 D4 F4")}, {}},
    {"NinthAndSeventhFallByStep",
     {Chord("V9", "G2 F3 B3 A4"), Chord("I", "C3 E3 C4 G4")}, {}},
    {"NinthRises", {Chord("V9", "G2 F3 B3 A4"), Chord("I", "C3 E3 C4 C5")},
     {S::kSeventhResolution}},
    {"AddedFourthHeld", {AddedFourth(Chord("V7", "G2 C4 D4 F4")), Chord("I", "C3 C4 E4 E4")},
     {S::kSeventhResolution}},
    {"AddedFourthFalls", {AddedFourth(Chord("V7", "G2 C4 D4 F4")), Chord("V7", "G2 B3 D4 F4")},
     {}},

    // 7. No dominant chord back to a subdominant one; V to VI is fine.
    {"VToIVSix", {Chord("V", "G2 B3 D4 G4"), Chord("IV6", "A2 A3 C4 F4")},
     {S::kFunctionalOrder}},
    {"DeceptiveVToVI", {Chord("V", "G2 B3 D4 G4"), Chord("VI", "A2 C4 E4 E4")}, {}},

    // 8. In minor the dominant sings the raised seventh degree before a tonic chord.
    {"NaturalMinorVToI",
     {Chord("V", "E2 B3 E4 G4", kAMinor), Chord("I", "A2 C4 E4 A4", kAMinor)},
     {S::kRaisedSeventhInMinor}},
    {"HarmonicMinorVToI",
     {Chord("V", "E2 B3 E4 G#4", kAMinor), Chord("I", "A2 C4 E4 A4", kAMinor)}, {}},

    // 9. Melody.
    {"SopranoLeapsASeventh", {Chord("IV", "F3 C4 F4 A4"), Chord("I6", "E3 C4 G4 G5")},
     {S::kMelody}},
    {"SopranoLeapsASixth", {Chord("IV", "F3 C4 F4 A4"), Chord("II6", "F3 D4 F4 F5")}, {}},
    {"TenorLeapsASixth", {Chord("I", "C3 E3 C4 G4"), Chord("IV", "F3 C4 C4 A4")}, {S::kMelody}},
    {"TenorLeapsAFifth", {Chord("I", "C3 E3 C4 G4"), Chord("V", "G2 B3 D4 G4")}, {}},
    {"SopranoGoesOnAfterItsLeap",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 C4 F4"), Chord("V", "G3 B3 D4 D4")},
     {S::kMelody}},
    {"SopranoTurnsBackAfterItsLeap",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 C4 F4"), Chord("V", "G3 B3 D4 G4")}, {}},
    {"BassGoesOnAfterADiminishedFifth",
     {Chord("V6", "B2 G3 D4 G4"), Chord("V2", "F3 G3 D4 B4"), Chord("V7", "G3 B3 D4 F4")},
     {S::kMelody, S::kSeventhResolution}},
    {"BassTurnsBackInsideADiminishedFifth",
     {Chord("V6", "B2 G3 D4 G4"), Chord("V2", "F3 G3 D4 B4"), Chord("I6", "E3 G3 C4 C5")}, {}},
    {"SopranoTurnsBackInsideADiminishedFourth",
     {Chord("I", "C3 G3 C4 E4"), Chord("IV", "F3 C4 F4 Ab4"), Chord("V", "G3 B3 D4 G4")}, {}},
    {"BassFallsADiminishedOctave",
     {Chord("VII", "G3 B3 D4 G4", kAMinor), Chord("V6", "G#2 E3 B3 E4", kAMinor)},
     {S::kMelody}},

    // 10. Six-four chords: passing, auxiliary, cadential; never first or last.
    {"PassingSixFour",
     {Chord("I", "C3 G3 E4 C5"), Chord("V64", "D3 G3 D4 B4"), Chord("I6", "E3 G3 C4 C5")}, {}},
    {"SixFourWithTheBassTurningBack",
     {Chord("I", "C3 G3 E4 C5"), Chord("V64", "D3 G3 D4 B4"), Chord("I", "C3 G3 E4 C5")},
     {S::kSixFourUse}},
    {"AuxiliarySixFour",
     {Chord("I", "C3 C4 G4 E5"), Chord("IV64", "C3 C4 A4 F5"), Chord("I", "C3 C4 G4 E5")}, {},
     0, 1},
    {"CadentialSixFour",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F2 A3 F4 C5"), Chord("I64", "G2 G3 E4 C5"),
      Chord("V", "G2 G3 D4 B4")}, {}},
    {"CadentialSixFourOnAWeakBeat",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F2 A3 F4 C5"), Chord("I64", "G2 G3 E4 C5"),
      Chord("V", "G2 G3 D4 B4")}, {S::kSixFourUse, S::kBassOverBarLine}, 0, 1},
    {"SixFourOnVI", {Chord("I", "C3 G3 E4 C5"), Chord("VI64", "E3 C4 E4 A4")},
     {S::kSixFourUse}},
    {"SixFourEndsTheProgression", {Chord("I", "C3 G3 E4 C5"), Chord("I64", "G2 G3 E4 C5")},
     {S::kSixFourUse, S::kBeginningAndEnd}, 2},

    // 11. The bass does not repeat its note into the strong beat.
    {"BassHeldIntoTheStrongBeat",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 F4 C5"), Chord("II6", "F3 A3 F4 D5")},
     {S::kBassOverBarLine}},
    {"BassHeldIntoAWeakBeat",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 F4 C5"), Chord("II6", "F3 A3 F4 D5")}, {},
     0, 1},
    {"AuxiliarySixFourOverTheBarLine",
     {Chord("I", "C3 C4 G4 E5"), Chord("IV64", "C3 C4 A4 F5"), Chord("I", "C3 C4 G4 E5")},
     {S::kBassOverBarLine}},

    // 12. The first chord is I in root position; the progression closes with an authentic
    // cadence, the tonic in the soprano; two chords end on I.
    {"OpeningSixChord", {Chord("I6", "E3 G3 C4 C5")}, {S::kBeginningAndEnd}},
    {"OpeningTonic", {Chord("I", "C3 G3 E4 C5")}, {}},
    {"PlagalClose",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 C4 F4 A4"), Chord("I", "C3 C4 E4 C5")},
     {S::kBeginningAndEnd}, 3},
    {"AuthenticClose",
     {Chord("I", "C3 G3 E4 C5"), Chord("V", "G3 B3 D4 B4"), Chord("I", "C3 C4 E4 C5")}, {}, 3},
    {"AuthenticCloseFromTheSecondDegree",
     {Chord("I", "C3 G3 E4 C5"), Chord("V", "G2 B3 G4 D5"), Chord("I", "C3 C4 E4 C5")}, {}, 3},
    {"AuthenticCloseInOctavesBySimilarMotion",
     {Chord("I", "C3 G3 E4 C5"), Chord("V", "G2 D4 G4 B4"), Chord("I", "C3 C4 E4 C5")},
     {S::kBeginningAndEnd}, 3},
    {"AuthenticCloseWithTheSopranoLeaping",
     {Chord("I", "C3 G3 E4 C5"), Chord("V", "G2 B3 D4 G4"), Chord("I", "C3 C4 E4 C5")},
     {S::kBeginningAndEnd}, 3},
    {"AuthenticCloseWithTheThirdInTheSoprano",
     {Chord("I", "C3 G3 E4 C5"), Chord("V", "G2 B3 D4 G4"), Chord("I", "C3 C4 G4 E5")},
     {S::kBeginningAndEnd}, 3},
    {"TwoChordsEndingOnISix", {Chord("I", "C3 G3 E4 C5"), Chord("I6", "E3 G3 C4 C5")}, {}, 2},

    // 13. Two upper voices leaping at once; fourths are no leaps here.
    {"TwoInnerVoicesLeap", {Chord("I", "C3 C4 E4 G4"), Chord("IV", "F3 F3 A3 C5")},
     {S::kSmoothConnection}},
    {"UpperVoicesRiseByFourths", {Chord("I", "C3 E3 C4 G4"), Chord("IV", "F3 A3 F4 C5")}, {}},

    // 14. The raised sixth of minor rises to the raised seventh, the lowered sixth of major
    // falls to the fifth.
    {"RaisedSixthFalls",
     {Chord("IV", "D3 A3 D4 F#4", kAMinor), Chord("I", "A2 A3 C4 E4", kAMinor)},
     {S::kAlteredSixth}},
    {"RaisedSixthRisesToTheLeadingTone",
     {Chord("IV", "D3 A3 D4 F#4", kAMinor), Chord("V", "E3 B3 E4 G#4", kAMinor)}, {}},
    {"LoweredSixthRises", {Chord("IV", "F3 C4 F4 Ab4"), Chord("I", "C3 C4 E4 C5")},
     {S::kAlteredSixth}},
    {"LoweredSixthFallsToTheFifth", {Chord("IV", "F3 C4 F4 Ab4"), Chord("V", "G3 B3 D4 G4")},
     {}},

    // 15. The seventh of a seventh chord other than V7 is held from the chord before.
    {"UnpreparedSeventhOfII", {Chord("I", "C3 G3 E4 G4"), Chord("II65", "F3 A3 D4 C5")},
     {S::kPreparedSeventh}},
    {"PreparedSeventhOfII", {Chord("I", "C3 G3 E4 C5"), Chord("II65", "F3 A3 D4 C5")}, {}},

    // 16. No note three times in a row in the soprano.
    {"SopranoSingsANoteThreeTimes",
     {Chord("I", "C3 G3 E4 C5"), Chord("IV", "F3 A3 F4 C5"), Chord("I6", "E3 G3 C4 C5")},
     {S::kSopranoLine}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Strict, StrictSuccessionRule, testing::ValuesIn(kSuccessionCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The rulebook as the strict style reads a given line or a student's work, as the checker
// does: a fifth or an octave that two voices keep while one of them holds is oblique motion, no
// parallel; the outer voices may reach a fifth or an octave in similar motion where the soprano
// steps (or the bass leaps an octave), not where the soprano leaps. The rulebook itself, and
// the strict style's model exercises, refuse them all.
TEST(StrictRules, TheRulebookAsTheStrictStyleReadsIt) {
    using R = EVoiceRule;
    struct CCase {
        const char* name;
        std::vector<CChord> chords;
        R rule;      // the rulebook's one refusal
        bool strict; // accepted in the strict style
    };
    const CCase cases[] = {
        {"FifthHeldInTenorAndAltoIntoI6",
         {Chord("I", "C3 C4 G4 E5"), Chord("I6", "E3 C4 G4 E5")},
         R::kConsecutiveIntervals,
         true},
        {"FifthsInTenorAndAltoBothMoving",
         {Chord("I", "C3 C4 G4 E5"), Chord("II6", "F3 D4 A4 D5")},
         R::kConsecutiveIntervals,
         false},
        {"HiddenFifthTheSopranoStepping",
         {Chord("I6", "E3 C4 G4 E5"), Chord("V", "G2 B3 G4 D5")},
         R::kHiddenFifthsAndOctaves,
         true},
        {"HiddenOctaveTheSopranoStepping",
         {Chord("I", "C3 C4 E4 G4"), Chord("IV6", "A3 C4 F4 A4")},
         R::kHiddenFifthsAndOctaves,
         true},
        {"HiddenOctaveTheSopranoLeaping",
         {Chord("II6", "F3 A3 D4 D5"), Chord("V", "G3 B3 D4 G5")},
         R::kHiddenFifthsAndOctaves,
         false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CChord> chords = c.chords;
        chords.resize(4, c.chords.back()); // two more follow: no cadence here
        const CLeadingContext context{chords.data(), 4, 0, 0};
        EXPECT_EQ(FindAllVoiceLeadingFaults(context, 1), RuleBit(c.rule));
        EXPECT_EQ(RulebookAcceptsInStrictStyle(context, 1, EStrictReading::kLicences), c.strict);
        EXPECT_EQ(FindRulebookFaultsInStrictStyle(context, 1, EStrictReading::kLicences),
                  c.strict ? 0 : RuleBit(c.rule));
        // A model exercise takes no licence.
        EXPECT_FALSE(RulebookAcceptsInStrictStyle(context, 1, EStrictReading::kModel));
        EXPECT_EQ(FindRulebookFaultsInStrictStyle(context, 1, EStrictReading::kModel),
                  RuleBit(c.rule));
    }
}

// Findings say which voices are at fault, and name the chord that is wrong even when the fault
// shows only at the chord after it.
TEST(StrictRules, FindingsNameTheChordAndTheVoices) {
    const std::vector<CChord> chords = {
        Chord("I", "C3 G3 E4 C5"),
        Chord("V64", "D3 G3 D4 B4"), // the bass turns back: neither passing nor auxiliary
        Chord("I", "C3 G3 E4 C5"),
        Chord("IV", "F3 A3 C4 F4"), // the soprano leaps a fifth down ...
        Chord("V", "G3 B3 D4 D4"),  // ... and goes on down; the fifth doubled is accepted
        Chord("I6", "E3 G3 C4 E4"), // the tenor's leading tone falls; no close
    };
    const CLeadingContext context{chords.data(), static_cast<int>(chords.size()), 0, 1};
    std::vector<std::string> found;
    for (const CStrictFinding& f : FindStrictFaults(context))
        found.push_back(std::string(StrictRuleName(f.rule)) + " at " + std::to_string(f.index) +
                        ", voices " + std::to_string(f.voices));
    const std::vector<std::string> expected = {
        "six-four chord at 1, voices 0",        // shows at 2, the six-four chord is wrong
        "melodic leaps at 3, voices 8",         // shows at 4: the soprano's leap into 3
        "leading tone at 5, voices 2",          // the tenor
        "beginning and cadence at 5, voices 0", // no tonic in root position at the end
    };
    EXPECT_EQ(found, expected);
}

TEST(StrictRules, RulesHaveDistinctNamesInBothLanguages) {
    std::set<std::string> english, russian;
    for (int r = 1; r <= kStrictRuleCount; ++r) {
        english.insert(StrictRuleName(static_cast<EStrictRule>(r)));
        russian.insert(StrictRuleNameRu(static_cast<EStrictRule>(r)));
    }
    EXPECT_EQ(english.size(), static_cast<std::size_t>(kStrictRuleCount));
    EXPECT_EQ(russian.size(), static_cast<std::size_t>(kStrictRuleCount));
    EXPECT_STREQ(StrictRuleName(EStrictRule::kDoubling), "doubling");
    EXPECT_STREQ(StrictRuleNameRu(EStrictRule::kDoubling), "удвоение");
}

} // namespace
} // namespace varto
