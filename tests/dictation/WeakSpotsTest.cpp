// Composing until the progression holds one of the chords the student often gets wrong.
#include "dictation/WeakSpots.h"
#include "dictation/Marking.h"
#include "model/Random.h"
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varto {
namespace {

CHarmonyCore Settings(int topic, int mode) {
    CHarmonyCore core;
    core.m_nTopic = topic;
    core.m_nMode = mode;
    core.m_nLength = 8;
    return core;
}

std::string Compose(CHarmonyCore& core, std::uint32_t seed, const std::vector<CDegreeSymbol>& weak,
                    CWeakSpotResult& r) {
    Srand(seed);
    r = ComposeWithWeakSpot(core, weak);
    return BuildSequenceText(core.m_progression).text;
}

TEST(WeakSpots, ProgressionContainsAWeakChordAndIsReproducible) {
    const std::vector<CDegreeSymbol> weak = {ParseSymbol("II6"), ParseSymbol("VI")};
    for (std::uint32_t seed : {1u, 2u, 3u, 77u}) {
        CHarmonyCore a = Settings(7, 0), b = Settings(7, 0);
        CWeakSpotResult ra, rb;
        const std::string first = Compose(a, seed, weak, ra);
        SCOPED_TRACE(first);
        EXPECT_TRUE(ra.found);
        EXPECT_TRUE(ContainsAnySymbol(a.m_progression, weak));
        EXPECT_EQ(Compose(b, seed, weak, rb), first);
        EXPECT_EQ(rb.compositions, ra.compositions);
    }
}

TEST(WeakSpots, NoWeakChordsIsOnePlainComposition) {
    CHarmonyCore a = Settings(11, 1), b = Settings(11, 1);
    CWeakSpotResult r;
    const std::string aimed = Compose(a, 5, {}, r);
    EXPECT_EQ(r.compositions, 1);
    EXPECT_FALSE(r.found);
    Srand(5);
    b.ComposeProgression();
    EXPECT_EQ(BuildSequenceText(b.m_progression).text, aimed);
}

// A chord the settings never produce (a mark of minor in major) ends the search after its
// bound, with a progression all the same.
TEST(WeakSpots, ImpossibleChordGivesUpAfterTheBound) {
    CHarmonyCore core = Settings(0, 0);
    Srand(9);
    const CWeakSpotResult r = ComposeWithWeakSpot(core, {ParseSymbol("Vн")}, 20);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.compositions, 20);
    EXPECT_EQ(core.m_progression.size(), 8u);
}

} // namespace
} // namespace varto
