// Aiming an exercise at what the student still hears wrongly: composing until the progression
// contains one of the given chords, the way the composer already insists on the topic's chord.
#pragma once

#include "dictation/Answer.h"
#include "generator/HarmonyCore.h"

#include <vector>

namespace varto {

struct CWeakSpotResult {
    CComposeResult last;  // the last composition
    int compositions = 0; // compositions made in all
    bool found = false;   // the progression contains one of the chords asked for
};

// A chord that the settings cannot produce (a mark of the other mode, a progression of one
// chord) would keep the search going for ever; it gives up after this many compositions and
// keeps the last progression.
inline constexpr int kWeakSpotCompositions = 300;

// Composes with the core's settings, again and again while no chord of the progression has one
// of the `weak` symbols. The draws continue one sequence, so a seed set before gives the same
// exercise every time. With no weak symbols it is one plain composition.
CWeakSpotResult ComposeWithWeakSpot(CHarmonyCore& core, const std::vector<CDegreeSymbol>& weak,
                                    int maxCompositions = kWeakSpotCompositions);

// Does the progression contain a chord with one of the symbols?
bool ContainsAnySymbol(const std::vector<CChord>& progression,
                       const std::vector<CDegreeSymbol>& symbols);

} // namespace varto
