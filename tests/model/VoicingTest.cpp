// Tone distribution and single voicing attempts, in C major with the natural sixth unless a case
// alters it. Notes are MIDI numbers, bass to soprano.
#include "model/Chord.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace varto {
namespace {

struct VoicingCase {
    std::string name;
    short root, size, inversion, extra;
    std::array<short, 2> omit, doubled;
    short melody;
    short sixth; // pitch class of degree VI (9 natural, 8 lowered)
    std::array<short, 4> tones;
    short spacing;
    bool variant;
    bool succeeds;
    std::array<int, 4> notes; // when the attempt succeeds
};

CChord Describe(const VoicingCase& k) {
    CChord c;
    c.m_tonic = 0;
    c.m_minor = 0;
    c.FillScale();
    c.m_scale[5] = k.sixth;
    c.m_root = k.root;
    c.m_size = k.size;
    c.m_inversion = k.inversion;
    c.m_extra = k.extra;
    c.m_omit[0] = k.omit[0];
    c.m_omit[1] = k.omit[1];
    c.m_doubled[0] = k.doubled[0];
    c.m_doubled[1] = k.doubled[1];
    c.m_melody = k.melody;
    c.m_spacing = k.spacing;
    return c;
}

void PrintTo(const VoicingCase& k, std::ostream* os) {
    *os << k.name;
}

class Voicing : public testing::TestWithParam<VoicingCase> {};

TEST_P(Voicing, Attempt) {
    const VoicingCase& k = GetParam();
    CChord c = Describe(k);
    ASSERT_EQ(c.VoiceChord(k.variant), k.succeeds);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.m_tones[i], k.tones[i]) << "tone slot " << i;
    if (!k.succeeds)
        return;
    for (short v = 0; v < 4; ++v) {
        EXPECT_EQ(c.GetNote(v), k.notes[v]) << "voice " << v;
        EXPECT_EQ(c.m_voices[v].m_pitch, c.m_scale[c.m_voiceDegree[v]]) << "voice " << v;
    }
}

const short N = -1;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, Voicing, testing::Values(
    // tonic triad, root doubled, soprano on the fifth
    VoicingCase{"I_fifth_sp0_true",  0, 3, 0, N, {N, N}, {0, N}, 4, 9, {0, 0, 2, 4}, 0, true,  true,  {48, 64, 72, 79}},
    VoicingCase{"I_fifth_sp0_false", 0, 3, 0, N, {N, N}, {0, N}, 4, 9, {0, 0, 2, 4}, 0, false, true,  {48, 64, 72, 79}},
    VoicingCase{"I_fifth_sp1_true",  0, 3, 0, N, {N, N}, {0, N}, 4, 9, {0, 0, 2, 4}, 1, true,  true,  {36, 52, 60, 67}},
    VoicingCase{"I_fifth_sp2",       0, 3, 0, N, {N, N}, {0, N}, 4, 9, {0, 0, 2, 4}, 2, true,  true,  {36, 52, 60, 67}},
    VoicingCase{"I_fifth_sp1_false", 0, 3, 0, N, {N, N}, {0, N}, 4, 9, {0, 0, 2, 4}, 1, false, false, {}},
    // the same triad with the soprano on the third
    VoicingCase{"I_third_sp0",       0, 3, 0, N, {N, N}, {0, N}, 2, 9, {0, 0, 2, 4}, 0, true,  true,  {36, 60, 67, 76}},
    VoicingCase{"I_third_sp1_false", 0, 3, 0, N, {N, N}, {0, N}, 2, 9, {0, 0, 2, 4}, 1, false, true,  {36, 55, 60, 64}},
    VoicingCase{"I_third_sp2",       0, 3, 0, N, {N, N}, {0, N}, 2, 9, {0, 0, 2, 4}, 2, true,  true,  {36, 55, 60, 64}},
    VoicingCase{"I_third_sp1_true",  0, 3, 0, N, {N, N}, {0, N}, 2, 9, {0, 0, 2, 4}, 1, true,  false, {}},
    // incomplete tonic triad, soprano on the root
    VoicingCase{"I_incomplete_sp2_unison", 0, 2, 0, N, {N, N}, {0, 0}, 0, 9, {0, 0, 0, 2}, 2, true,  true,  {36, 52, 60, 60}},
    VoicingCase{"I_incomplete_sp2_octave", 0, 2, 0, N, {N, N}, {0, 0}, 0, 9, {0, 0, 0, 2}, 2, false, true,  {36, 40, 48, 60}},
    VoicingCase{"I_incomplete_sp0_false",  0, 2, 0, N, {N, N}, {0, 0}, 0, 9, {0, 0, 0, 2}, 0, false, true,  {36, 60, 64, 72}},
    VoicingCase{"I_incomplete_sp0_true",   0, 2, 0, N, {N, N}, {0, 0}, 0, 9, {0, 0, 0, 2}, 0, true,  false, {}},
    // complete V7 with the root in the soprano: three candidates, one tone not sung
    VoicingCase{"V7_root_sp0",       4, 4, 0, N, {N, N}, {N, N}, 0, 9, {4, 6, 1, 3}, 0, true,  true,  {43, 62, 71, 79}},
    VoicingCase{"V7_root_sp1_false", 4, 4, 0, N, {N, N}, {N, N}, 0, 9, {4, 6, 1, 3}, 1, false, true,  {43, 53, 59, 67}},
    // V9 with the lowered sixth and the added fourth: the tenor is lifted to a ninth
    VoicingCase{"V9_fourth_sp2",     4, 5, 0, 3, {2, 4}, {N, N}, 3, 8, {4, 3, 5, 0}, 2, true,  true,  {43, 56, 65, 72}},
    // VII7 with the added fourth: nothing keeps the tenor above the bass
    VoicingCase{"VII7_fourth_sp1",   6, 4, 0, 3, {2, N}, {N, N}, 3, 8, {6, 3, 5, 2}, 1, true,  true,  {47, 44, 53, 64}}
), [](const auto& test) { return test.param.name; });
// clang-format on

struct DistributionCase {
    std::string name;
    short size, extra;
    std::array<short, 2> omit, doubled;
    std::array<short, 4> offsets; // m_tones as step offsets above the root
};

void PrintTo(const DistributionCase& k, std::ostream* os) {
    *os << k.name;
}

class Distribution : public testing::TestWithParam<DistributionCase> {};

// The table of distributions, on every root so that the mod-7 wrap is exercised.
TEST_P(Distribution, TonesAboveEveryRoot) {
    const DistributionCase& k = GetParam();
    for (short root = 0; root < 7; ++root) {
        CChord c;
        c.m_root = root;
        c.m_size = k.size;
        c.m_extra = k.extra;
        c.m_omit[0] = k.omit[0];
        c.m_omit[1] = k.omit[1];
        c.m_doubled[0] = k.doubled[0];
        c.m_doubled[1] = k.doubled[1];
        c.DistributeTones();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.m_tones[i], (root + k.offsets[i]) % 7) << "root " << root << " slot " << i;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Distribution, testing::Values(
    DistributionCase{"incomplete_triad",     2, N, {N, N}, {0, 0}, {0, 0, 0, 2}},
    DistributionCase{"triad_root_doubled",   3, N, {N, N}, {0, N}, {0, 0, 2, 4}},
    DistributionCase{"triad_third_doubled",  3, N, {N, N}, {2, N}, {0, 2, 2, 4}},
    DistributionCase{"triad_fifth_doubled",  3, N, {N, N}, {4, N}, {0, 2, 4, 4}},
    DistributionCase{"seventh",              4, N, {N, N}, {N, N}, {0, 2, 4, 6}},
    DistributionCase{"incomplete_seventh",   4, N, {N, 4}, {0, N}, {0, 0, 2, 6}},
    DistributionCase{"seventh_with_fourth",  4, 3, {2, N}, {N, N}, {0, 4, 6, 3}},
    DistributionCase{"seventh_with_sixth",   4, 5, {N, 4}, {N, N}, {0, 2, 6, 5}},
    DistributionCase{"ninth",                5, N, {N, 4}, {N, N}, {0, 2, 6, 8}},
    DistributionCase{"ninth_with_fourth",    5, 3, {2, 4}, {N, N}, {0, 6, 8, 3}},
    DistributionCase{"ninth_with_sixth",     5, 5, {2, 4}, {N, N}, {0, 6, 8, 5}}
), [](const auto& test) { return test.param.name; });
// clang-format on

} // namespace
} // namespace varto
