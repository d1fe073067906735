// The shared degree arithmetic: negative differences wrap, a voice's place in its chord, and
// the fifth of the chord's root in its own, altered, scale.
#include "model/Degrees.h"

#include <gtest/gtest.h>

namespace varto {
namespace {

TEST(Degrees, WrapNegativeDifferences) {
    EXPECT_EQ(Mod7(-1), 6);
    EXPECT_EQ(Mod7(-7), 0);
    EXPECT_EQ(Mod7(13), 6);
    EXPECT_EQ(Mod12(-1), 11);
    EXPECT_EQ(Mod12(-13), 11);
    EXPECT_EQ(Mod12(24), 0);
}

TEST(Degrees, PlacesInTheChordAndTheFifth) {
    CChord c; // VII in a moll: G sharp B D, the seventh degree raised
    c.m_tonic = 9;
    c.m_minor = 1;
    c.FillScale();
    c.m_scale[6] = 8;
    c.m_root = 6;
    const std::int16_t degrees[4] = {1, 6, 3, 1}; // B, G sharp, D, B
    for (int v = 0; v < 4; ++v)
        c.m_voiceDegree[v] = degrees[v];
    EXPECT_EQ(VoiceOffset(c, 0), 2); // B, the third, in the bass
    EXPECT_EQ(VoiceOffset(c, 1), 0);
    EXPECT_EQ(VoiceOffset(c, 2), 4); // D: the fifth
    EXPECT_EQ(FifthSemitones(c), 6); // G sharp to D: diminished
    c.m_root = 2;                    // III: C E G sharp, augmented
    EXPECT_EQ(FifthSemitones(c), 8);
    c.m_root = 0; // I: A C E
    EXPECT_EQ(FifthSemitones(c), 7);
    EXPECT_TRUE(SomeVoiceSings(c, 6));
    EXPECT_FALSE(SomeVoiceSings(c, kDegreeVI));
}

} // namespace
} // namespace varto
