// Short-message words and the chord time.
#include "output/MidiMessage.h"

#include <gtest/gtest.h>

namespace varto {
namespace {

TEST(ShortMessage, BytesGoLowestFirstAndAreCutToEightBits) {
    EXPECT_EQ(PackShortMessage(0x90, 0x30, 0x7F), 0x7F3090u);
    EXPECT_EQ(PackShortMessage(0xC3, 56, 0), 0x38C3u);
    // Each argument loses its high bits before it is placed: 0x190 leaves 0x90, 0x130 leaves 0x30,
    // so a large value cannot spill into its neighbour's byte.
    EXPECT_EQ(PackShortMessage(0x190, 0x130, 0x17F), 0x7F3090u);
    EXPECT_EQ(PackShortMessage(-1, -1, -1), 0xFFFFFFu);
    EXPECT_EQ(ProgramChange(2, 56), 0x38C2u);
    EXPECT_EQ(NoteOn(3, 72, 127), 0x7F4893u);
}

// The integer division drops its remainder before the multiplication: 1000 / 70 is 14, hence 840
// and not 857.
TEST(ChordTime, DividesFirstThenTimesSixty) {
    struct {
        int tempo;
        std::uint32_t ms;
    } cases[] = {{30, 1980}, {60, 960}, {100, 600}, {120, 480}, {999, 60},
                 {1, 60000}, {70, 840}, {501, 60},  {500, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        EXPECT_EQ(ChordTimeMs(c.tempo), c.ms);
    }
}

} // namespace
} // namespace varto
