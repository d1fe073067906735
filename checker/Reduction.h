// Real four-part music, with more than one note a beat in a voice, reduced to the chord of each
// beat: the passing and neighbour notes, suspensions, anticipations and appoggiaturas named as
// the non-chord tones they are, and a badly handled one found. Internal to the readers.
#pragma once

#include "checker/Timeline.h"

namespace varto {

// When the timeline is four lines of one voice each and some line moves within a beat: one
// vertical a beat, each voice's chord tone chosen so that the beat's notes make a chord of the
// course where they can; the non-chord tones as notes (kNonChordTone) with their kind, the badly
// handled ones as findings (kNonChordToneHandling); appended to `work`. False, with nothing
// done, for any other timeline, which is read onset by onset.
bool ReduceToBeats(CTimeline& timeline, CReadWork& work);

} // namespace varto
