// The tonic triad and the cadence played before a dictation: the chords of the key, as the
// notation names them, within the voices' ranges, in every key and both modes.
#include "dictation/Orientation.h"
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <vector>

namespace varto {
namespace {

TEST(Orientation, CadenceInEveryKey) {
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE(testing::Message() << "key " << key << " mode " << mode);
            const std::vector<CChord> cadence =
                OrientationChords(key, mode, EOrientation::kCadence);
            EXPECT_EQ(BuildSequenceText(cadence).text, "I - IV - V - I");
            for (const CChord& c : cadence) {
                EXPECT_EQ(c.GetNote(0) % 12, c.m_scale[c.m_root]); // root in the bass
                EXPECT_GE(c.GetNote(0), 36);
                EXPECT_LE(c.GetNote(3), 81);
                for (short v = 0; v < 4; ++v) {
                    EXPECT_EQ(c.GetNote(v) % 12, c.m_scale[c.m_voiceDegree[v]]);
                    if (v) {
                        EXPECT_GT(c.GetNote(v), c.GetNote(static_cast<short>(v - 1)));
                    }
                }
            }
            // The leading tone of the dominant rises a semitone to the tonic.
            EXPECT_EQ(cadence[3].GetNote(1) - cadence[2].GetNote(1), 1);
            const std::vector<CChord> triad =
                OrientationChords(key, mode, EOrientation::kTonicTriad);
            ASSERT_EQ(triad.size(), 1u);
            EXPECT_EQ(BuildSequenceText(triad).text, "I");
            EXPECT_EQ((triad[0].GetNote(2) - triad[0].GetNote(1)), mode ? 3 : 4);
        }
}

} // namespace
} // namespace varto
