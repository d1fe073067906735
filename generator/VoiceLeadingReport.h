// The rulebook again, this time saying where each fault lies: which voices, which interval.
// A checker of a student's writing needs every fault and its place, not only a yes or no; the
// composer keeps asking CheckVoiceLeading, which this does not change.
#pragma once

#include "generator/VoiceLeading.h"

#include <cstdint>
#include <vector>

namespace varto {

// One fault of one succession.
struct CVoiceFault {
    EVoiceRule rule = EVoiceRule::kNone;
    // The voices the fault lies in, one bit per voice (1 << 0 bass .. 1 << 3 soprano); 0 when
    // it is the chords themselves (II to IV, a harmony held over the bar line, ...).
    std::uint8_t voices = 0;
    // For consecutive intervals and hidden intervals: the interval in steps within an octave
    // (0 unison or octave, 1 second, 4 fifth, 6 seventh); -1 otherwise.
    std::int8_t interval = -1;
};

// A succession judged on its own: the two chords and what the rules need of their place.
struct CSuccessionPlace {
    const CChord* previous;
    const CChord* current;
    int mode;        // 0 dur, 1 moll
    bool strongBeat; // the current chord falls on the first beat of a bar
    bool lastChord;  // the current chord ends the progression
};

// Every fault of the succession among the rules in `rules` (RuleBit of each), in the order of
// the rulebook, each place of a fault once (consecutive fifths in two pairs are two faults).
// The set of rules found equals FindAllVoiceLeadingFaults for the same succession.
void ReportVoiceLeadingFaults(const CSuccessionPlace& place, std::vector<CVoiceFault>& out,
                              CRuleMask rules = ~CRuleMask{0});

// The same for chord `index` of a progression, its beat and end worked out as the rulebook
// does (one chord a beat, the first on a strong beat).
void ReportVoiceLeadingFaults(const CLeadingContext& context, int index,
                              std::vector<CVoiceFault>& out, CRuleMask rules = ~CRuleMask{0});

} // namespace varto
