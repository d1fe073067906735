/*
 * Composes progressions again and again until one contains a chord symbol the student is weak on,
 * comparing symbols in the same form that marking uses.
 */
#include "dictation/WeakSpots.h"

#include "dictation/Marking.h"

#include <algorithm>

namespace varto {

bool ContainsAnySymbol(const std::vector<CChord>& progression,
                       const std::vector<CDegreeSymbol>& symbols) {
    for (const CDegreeSymbol& s : RightSymbols(progression))
        if (std::find(symbols.begin(), symbols.end(), s) != symbols.end())
            return true;
    return false;
}

CWeakSpotResult ComposeWithWeakSpot(CHarmonyCore& core, const std::vector<CDegreeSymbol>& weak,
                                    int maxCompositions) {
    CWeakSpotResult r;
    // The body runs before the limit is tested, so there is at least one composition, and exactly
    // one when weak is empty.
    do {
        r.last = core.ComposeProgression();
        ++r.compositions;
        if (r.last.aborted)
            return r;
        r.found = !weak.empty() && ContainsAnySymbol(core.m_progression, weak);
    } while (!weak.empty() && !r.found && r.compositions < maxCompositions);
    return r;
}

} // namespace varto
