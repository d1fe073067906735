// Real four-part music, with more than one note a beat in a voice, reduced to the chord of each
// beat: the passing and neighbour notes, suspensions, anticipations and appoggiaturas named as
// the non-chord tones they are, and a badly handled one found. Internal to the readers.
#pragma once

#include "checker/Timeline.h"

#include <optional>
#include <vector>

namespace varto {

// When the timeline is four lines of one voice each and some line moves within a beat: one
// vertical a beat, each voice's chord tone chosen so that the beat's notes make a chord of the
// course where they can; the non-chord tones as notes (kNonChordTone) with their kind, the badly
// handled ones as findings (kNonChordToneHandling); appended to `work`. False, with nothing
// done, for any other timeline, which is read onset by onset.
// The voices are kept in `work.reduction` for ReduceAgain.
bool ReduceToBeats(CTimeline& timeline, CReadWork& work);

// The work as the reader gave it, its beats reduced again, each where `keyOfBeat` (by beat
// index) gives it a key in that key before the signature's: once the local keys are known, a
// beat of a stretch in a close key takes the reading that key makes a chord (the leading tone
// of F# moll in A dur, E# under G# B D, a tone of VII7 and no neighbour note of II7).
// `reduced` is a work ReduceToBeats reduced (its `reduction` set).
CReadWork ReduceAgain(const CReadWork& reduced,
                      const std::vector<std::optional<CCheckKey>>& keyOfBeat);

// Once the key is known: a vertical that names no chord, where a voice moves against notes held
// from the chord before, read with that voice's non-chord tone in its place. A voice that steps
// into the vertical and steps on (a passing or neighbour note under or over the held chord)
// sounds the chord before's note; a voice that holds its note into the vertical and resolves it
// by step at the next (a suspension) sounds its resolution. The vertical becomes the chord so
// made where it is one of the course or outside it; the tone is named (kNonChordTone).
// `keyOfVertical`, where given, names a vertical's chords in its local key instead.
void ReadTonesAgainstHeldNotes(CReadWork& work, const CCheckKey& key,
                               const std::vector<CCheckKey>* keyOfVertical = nullptr);

} // namespace varto
