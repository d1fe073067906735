// The rulebook that says where each fault lies finds the very rules the rulebook finds, over
// many random successions, and places each fault in the voices that make it.
#include "generator/VoiceLeadingReport.h"
#include "support/ChordFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varto {
namespace {

using test::Chord;

TEST(VoiceLeadingReport, FindsTheRulesTheRulebookFinds) {
    Srand(2024);
    CRuleMask everFound = 0;
    std::vector<CVoiceFault> faults;
    for (int n = 0; n < 60000; ++n) {
        const int tonic = Rand() % 12;
        const bool minor = Rand() % 2 == 1;
        // Gives 2 to 7 chords, and the index below falls between 1 and count - 1, so a previous
        // chord exists each time. With two chords the remainder is 0 and the index is 1, the last
        // chord.
        const int count = 2 + Rand() % 6;
        const int index = 1 + Rand() % (count - 1);
        const int meter = Rand() % 2;
        std::vector<CChord> chords(static_cast<std::size_t>(count));
        // Only the judged pair is drawn, in one shared key and mode; the other chords stay as
        // default-constructed.
        for (int k : {index - 1, index}) {
            CChord& c = chords[static_cast<std::size_t>(k)];
            c.m_tonic = static_cast<std::int16_t>(tonic);
            c.m_minor = minor ? 1 : 0;
            c.Randomize();
            c.m_voices[0].m_octave = static_cast<std::int16_t>(c.m_voices[0].m_octave + Rand() % 2);
        }
        const CLeadingContext context{chords.data(), count, minor ? 1 : 0, meter};
        // The vector is reused, so it is emptied before each call to keep faults of an earlier
        // succession out of the mask.
        faults.clear();
        ReportVoiceLeadingFaults(context, index, faults);
        CRuleMask reported = 0;
        for (const CVoiceFault& f : faults)
            reported |= RuleBit(f.rule);
        // Repeated faults of one rule collapse into one bit, so this compares which rules are
        // broken, not how often or in which voices. FaultPlace checks the voices.
        ASSERT_EQ(reported, FindAllVoiceLeadingFaults(context, index)) << "succession " << n;
        everFound |= reported;

        // Asking for some rules only finds those of them.
        const CRuleMask some = static_cast<CRuleMask>(Rand()) << 2;
        faults.clear();
        ReportVoiceLeadingFaults(context, index, faults, some);
        CRuleMask asked = 0;
        for (const CVoiceFault& f : faults)
            asked |= RuleBit(f.rule);
        // Equality with the intersection catches both a rule reported without being asked for and
        // an asked rule that was dropped.
        ASSERT_EQ(asked, reported & some);
    }
    // Every rule that can refuse did, so the comparison covered them all.
    for (int r = 2; r <= 18; ++r)
        if (r != static_cast<int>(EVoiceRule::kLeapSurvey)) {
            // Depends on the seed and the number of rounds: with fewer draws a rare rule might not
            // turn up. A rule numbered above 18 would need the loop's bound raised.
            EXPECT_TRUE(everFound & RuleBit(static_cast<EVoiceRule>(r)))
                << RuleName(static_cast<EVoiceRule>(r));
        }
}

// Two chords and the exact faults expected between them, in the order they are reported.
struct CPlaceCase {
    const char* name;
    CChord previous, current;
    std::vector<CVoiceFault> faults;
};

class FaultPlace : public testing::TestWithParam<CPlaceCase> {};

TEST_P(FaultPlace, NamesTheVoicesAndTheInterval) {
    const CPlaceCase& c = GetParam();
    std::vector<CChord> chords = {c.previous, c.current, CChord()};
    std::vector<CVoiceFault> faults;
    ReportVoiceLeadingFaults({chords.data(), 3, 0, 0}, 1, faults);
    std::string found;
    for (const CVoiceFault& f : faults)
        found += std::string(RuleName(f.rule)) + " " + std::to_string(f.voices) + "; ";
    // ASSERT stops here on a different count, since the loop below indexes both lists by the same
    // i and would run past the shorter one.
    ASSERT_EQ(faults.size(), c.faults.size()) << found;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        EXPECT_EQ(faults[i].rule, c.faults[i].rule) << i;
        // The casts make a mismatch print as plain numbers, because the masks are byte-sized and
        // would otherwise be shown as characters.
        EXPECT_EQ(int(faults[i].voices), int(c.faults[i].voices)) << i;
        EXPECT_EQ(faults[i].interval, c.faults[i].interval) << i;
    }
}

using R = EVoiceRule;
// One bit for each voice, from the bass up, joined with | for a fault between voices: bass and
// tenor give 3, bass and soprano 9, all four 0x0F. The interval beside them counts scale steps
// from zero, so C3-G3 to D3-A3 is reported as 4, a fifth, and C3-C5 to D3-D5 as 0, an octave.
constexpr std::uint8_t kB = 1, kT = 2, kA = 4, kS = 8;

// clang-format off
const CPlaceCase kPlaces[] = {
    {"FifthsBassTenorAndOctavesBassSoprano",
     Chord("I", "C3 G3 E4 C5"), Chord("II", "D3 A3 F4 D5"),
     {{R::kAllVoicesOneWay, 0x0F},
      {R::kConsecutiveIntervals, kB | kT, 4}, {R::kConsecutiveIntervals, kB | kS, 0},
      {R::kHiddenFifthsAndOctaves, kB | kS, 0}}},
    {"TenorAboveAlto",
     Chord("I", "C3 E4 G4 C5"), Chord("IV", "F3 A4 F4 C5"),
     {{R::kCrossingOrOverlapping, kT | kA}}},
    {"AugmentedSecondInTheAltoFifthsBelowIt",
     Chord("IV", "F3 C4 F4 A4", test::kAMinor), Chord("V", "E3 B3 G#4 B4", test::kAMinor),
     {{R::kAugmentedMelodicInterval, kA}, {R::kConsecutiveIntervals, kB | kT, 4}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rulebook, FaultPlace, testing::ValuesIn(kPlaces),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace varto
