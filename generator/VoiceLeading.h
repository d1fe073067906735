// The rulebook of four-part writing: may one chord follow another?
#pragma once

#include "model/Chord.h"

#include <cstdint>

namespace varto {

// The eighteen rules, numbered as the rulebook numbers them. Two of them never refuse: the first
// chord is accepted untested, and the leap survey only works out whether a voice leaps.
enum class EVoiceRule : std::uint8_t {
    kNone = 0, // no rule refused
    kFirstChord = 1,
    kClosingTonicKeptForTheEnd,
    kNoIIToIV,
    kNewHarmonyOnStrongBeat,
    kLoweredSixthNotRaisedBack,
    kAllVoicesOneWay,
    kCrossingOrOverlapping,
    kBassMotion,
    kAugmentedMelodicInterval,
    kFalseRelation,
    kLeapSurvey,
    kConsecutiveIntervals,
    kHiddenFifthsAndOctaves,
    kSevenths,
    kSixFourApproachAndBeat,
    kSixFourDeparture,
    kAugmentedTriad,
    kMinorSecondInSeventhChord,
};

// The musical name of a rule, in English ("consecutive intervals").
const char* RuleName(EVoiceRule rule);
// The same in Russian, as the course names it ("параллельные интервалы").
const char* RuleNameRu(EVoiceRule rule);

// The position of a chord in the progression being built, and what the rules need to know
// about the progression: its length, the mode (0 dur, 1 moll), the meter (0 2/4, 1 3/4, 2 4/4).
// A progression drawn one chord a beat, the first on the downbeat, finds its strong beats by
// chord number (IsStrongBeat); music read from a score, whose chords last one beat or several
// and may begin with an upbeat, gives each chord's place in the bar in `strongBeats`.
struct CLeadingContext {
    const CChord* chords; // chord 0 first
    int count;            // number of chords of the progression (its final size)
    int mode;
    int meter;
    const bool* strongBeats = nullptr; // per chord, when given: it falls on a strong beat
};

// Whether chord `index` falls on a strong beat: as the context gives it, or by chord number.
bool StrongBeatAt(const CLeadingContext& context, int index);

// The first rule that refuses chord `index` after chord `index` - 1, or kNone.
// Precondition: 0 <= index < count, and both chords drawn and voiced.
EVoiceRule FindVoiceLeadingFault(const CLeadingContext& context, int index);

// True when no rule refuses: FindVoiceLeadingFault(context, index) == EVoiceRule::kNone, found
// faster (the rules that refuse most often are tried first).
bool CheckVoiceLeading(const CLeadingContext& context, int index);
// A rule that refuses, found as fast as CheckVoiceLeading finds one (not always the first by
// number), or kNone.
EVoiceRule QuickVoiceLeadingFault(const CLeadingContext& context, int index);

// Every rule that refuses chord `index`, as a set of bits (1 << rule number); 0 when none does.
// Slower than FindVoiceLeadingFault, which stops at the first: for tests and diagnostics.
using CRuleMask = std::uint32_t;
constexpr CRuleMask RuleBit(EVoiceRule rule) {
    return CRuleMask{1} << static_cast<int>(rule);
}
CRuleMask FindAllVoiceLeadingFaults(const CLeadingContext& context, int index);

// CheckVoiceLeading with the rules of `lifted` passed over: true when no other rule refuses.
bool CheckVoiceLeadingExcept(const CLeadingContext& context, int index, CRuleMask lifted);

} // namespace varto
