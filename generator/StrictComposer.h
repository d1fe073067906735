// The strict style's composer: progressions that keep the rulebook and every strict rule.
//
// It knows the chords the topic admits (the chord vocabulary of the random draw, with the
// topic's admission) and, for each, every voicing within the choir's ranges that the strict
// chord rules accept. Position by position it draws a harmony (the topic's own chords weighted
// up), tries that harmony's voicings from the smoothest connection on, and keeps one of the
// first few that no rule refuses, drawn with a preference for the smoothest. A position that
// nothing can fill sends it back one position to try the next harmony there; the cadence and
// the topic's chord are planned for, so they are always reached. All draws come from the one
// draw source, so a seed reproduces the progression.
#pragma once

#include "HarmonyCore.h"

#include <cstdint>

namespace varto {

// Composes a strict progression of core.m_nLength chords into core.m_progression with the
// core's topic, key, mode and meter, calling core.m_onDraw once per position it fills and
// stopping when core.m_bAbort is set.
CComposeResult ComposeStrictProgression(CHarmonyCore& core);

// The shortest strict progression that can hold the topic's chord between the opening tonic and
// the close, at a topic index 0..11. Shorter progressions are composed without it (the cadence
// and the opening take every place).
int StrictTopicChordLength(int topic, int mode, int meter);

} // namespace varto
