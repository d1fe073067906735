// The random chord: the exact order of draws, and the chord vocabulary over many draws.
#include "model/Chord.h"
#include "model/Random.h"
#include "model/Vocabulary.h"
#include "support/ScriptedDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace varto {
namespace {

struct Expected {
    short root, size, inversion, extra;
    std::array<short, 2> omit, doubled;
    short melody, spacing;
    std::array<short, 7> scale;
    std::array<short, 4> tones, voiceDegree;
    std::array<int, 4> notes;
};

void ExpectChord(const CChord& c, const Expected& e) {
    EXPECT_EQ(c.m_root, e.root);
    EXPECT_EQ(c.m_size, e.size);
    EXPECT_EQ(c.m_inversion, e.inversion);
    EXPECT_EQ(c.m_extra, e.extra);
    EXPECT_EQ(c.m_melody, e.melody);
    EXPECT_EQ(c.m_spacing, e.spacing);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.m_omit[i], e.omit[i]) << "omit " << i;
        EXPECT_EQ(c.m_doubled[i], e.doubled[i]) << "doubled " << i;
    }
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(c.m_scale[d], e.scale[d]) << "degree " << d;
    for (short v = 0; v < 4; ++v) {
        EXPECT_EQ(c.m_tones[v], e.tones[v]) << "slot " << v;
        EXPECT_EQ(c.m_voiceDegree[v], e.voiceDegree[v]) << "voice " << v;
        EXPECT_EQ(c.GetNote(v), e.notes[v]) << "voice " << v;
    }
}

TEST(Randomize, ScriptedSixFourChordInCMajor) {
    CChord c;
    c.m_tonic = 0;
    c.m_minor = 0;
    // root, kind, inversion, sixth-degree coin, soprano, spacing 1, variant coin, spacing 0
    test::CScriptedDraws draws{11, 9, 5, 2, 4, 7, 3, 0};
    CDrawSourceScope scope(draws);
    c.Randomize();
    EXPECT_TRUE(draws.Exhausted());
    EXPECT_EQ(c.m_tonic, 0);
    EXPECT_EQ(c.m_minor, 0);
    // clang-format off
    ExpectChord(c, {4, 3, 2, -1, {-1, -1}, {4, -1}, 2, 0, {0, 2, 4, 5, 7, 9, 11}, {4, 6, 1, 1},
                    {1, 4, 1, 6}, {50, 67, 74, 83}});
    // clang-format on
}

TEST(Randomize, ScriptedDominantSeventhWithAddedSixthInAMinor) {
    CChord c;
    c.m_tonic = 9;
    c.m_minor = 1;
    // root, kind, inversion, added-tone coin, which tone, incomplete coin, sixth coin, spacing 2
    test::CScriptedDraws draws{4, 2, 0, 1, 2, 1, 0, 2};
    CDrawSourceScope scope(draws);
    c.Randomize();
    EXPECT_TRUE(draws.Exhausted());
    EXPECT_EQ(c.m_tonic, 9);
    EXPECT_EQ(c.m_minor, 1);
    // clang-format off
    ExpectChord(c, {4, 4, 0, 5, {-1, 4}, {-1, -1}, 5, 2, {9, 11, 0, 2, 4, 5, 8}, {4, 6, 3, 2},
                    {4, 3, 6, 2}, {40, 50, 56, 60}});
    // clang-format on
}

// Draw counts that show which steps draw: an incomplete triad and a ninth chord draw no
// inversion; a soprano that doubles the bass of a triad draws no doubling.
TEST(Randomize, StepsThatDrawNothing) {
    struct Case {
        const char* name;
        short tonic;
        bool minor;
        std::vector<int> draws;
        short size, inversion;
    };
    const Case cases[] = {
        // I incomplete: root, kind, 6th coin, soprano, spacing 2
        {"incomplete_triad", 0, false, {0, 0, 0, 0, 2}, 2, 0},
        // V9 in major: root, kind, added-tone coin, 6th coin, soprano, spacing 2
        {"ninth_chord", 0, false, {4, 3, 0, 0, 0, 2}, 5, 0},
        // IV triad root position, soprano on the root: no doubling draw
        {"triad_soprano_on_bass", 0, false, {3, 0, 0, 0, 0, 2}, 3, 0},
        // VII triad in C major drawn in root position becomes a sixth chord (diminished)
        {"diminished_vii", 0, false, {6, 0, 0, 0, 1, 2}, 3, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CChord c;
        c.m_tonic = k.tonic;
        c.m_minor = k.minor;
        test::CScriptedDraws draws(k.draws);
        CDrawSourceScope scope(draws);
        c.Randomize();
        EXPECT_TRUE(draws.Exhausted());
        EXPECT_EQ(c.m_size, k.size);
        EXPECT_EQ(c.m_inversion, k.inversion);
    }
}

// Rows of the vocabulary: (root, kind, inversion, added tone).
using Kind = std::tuple<short, short, short, short>;

// What the draw makes: every form of the vocabulary but the triad on VII of major in root
// position, which is always diminished and so turned into the sixth chord.
std::set<Kind> Drawable(bool minor) {
    std::set<Kind> v;
    for (const CChordForm& f : ChordForms(minor))
        v.insert({static_cast<short>(f.root), static_cast<short>(f.size),
                  static_cast<short>(f.inversion), static_cast<short>(f.extra)});
    if (!minor)
        v.erase({6, 3, 0, -1});
    return v;
}

short Interval(const CChord& c, int from, int to) {
    return static_cast<short>((c.m_scale[to % 7] - c.m_scale[from % 7] + 12) % 12);
}

// Every invariant of a drawn chord, over many draws in every key and mode; and every kind,
// inversion and added tone of the vocabulary occurs.
TEST(Randomize, InvariantsAndVocabularyOverManyDraws) {
    Srand(20261220);
    for (bool minor : {false, true}) {
        std::set<Kind> seen;
        for (short tonic = 0; tonic < 12; ++tonic) {
            const short* table = minor ? CChord::kMinorScale.data() : CChord::kMajorScale.data();
            for (int n = 0; n < 4000; ++n) {
                CChord c;
                c.m_tonic = tonic;
                c.m_minor = minor;
                c.Randomize();
                SCOPED_TRACE(testing::Message()
                             << "tonic " << tonic << " minor " << minor << " draw " << n);
                seen.insert({c.m_root, c.m_size, c.m_inversion, c.m_extra});
                ASSERT_EQ(c.m_tonic, tonic);
                ASSERT_EQ(c.m_minor, minor);

                if (c.m_size == 2) {

                    ASSERT_TRUE(c.m_root == 0 || c.m_root == 4);
                }
                if (c.m_size == 5) {
                    ASSERT_TRUE(c.m_root == 4 || (c.m_root == 1 && !minor));
                    ASSERT_EQ(c.m_omit[1], 4);
                }
                if (c.m_size == 2 || c.m_size == 5) {
                    ASSERT_EQ(c.m_inversion, 0);
                }
                ASSERT_LE(c.m_inversion, c.m_size == 4 ? 3 : 2);
                if (c.m_extra != -1) {
                    ASSERT_TRUE(c.m_root == 4 || c.m_root == 6);
                    ASSERT_GE(c.m_size, 4);
                    ASSERT_EQ(c.m_melody, c.m_extra);
                    ASSERT_EQ(c.m_omit[0] == 2 || c.m_omit[1] == 4, true);
                    ASSERT_FALSE(c.m_inversion == 1 && c.m_extra == 3);
                    ASSERT_FALSE(c.m_inversion == 2 && c.m_extra == 5);
                    if (c.m_extra == 3) {
                        ASSERT_EQ(c.m_omit[0], 2);
                    }
                    if (c.m_extra == 5) {
                        ASSERT_EQ(c.m_size == 5 ? c.m_omit[0] : c.m_omit[1], c.m_size == 5 ? 2 : 4);
                    }
                }
                ASSERT_NE(c.m_melody, c.m_omit[0]);
                ASSERT_NE(c.m_melody, c.m_omit[1]);
                ASSERT_EQ(c.m_voiceDegree[0], (c.m_root + 2 * c.m_inversion) % 7);
                ASSERT_EQ(c.m_voiceDegree[3], (c.m_root + c.m_melody) % 7);
                if (c.m_size >= 4 && c.m_root != 4) {
                    ASSERT_NE(c.m_melody, 2 * c.m_inversion);
                } // no bass tone in the soprano

                // Alterations: only the sixth and seventh degrees, each by its rule.
                for (int d = 0; d < 5; ++d)
                    ASSERT_EQ(c.m_scale[d], (table[d] + tonic) % 12);
                const short sixth = static_cast<short>((table[5] + tonic) % 12);
                const short seventh = static_cast<short>((table[6] + tonic) % 12);
                if (minor) {
                    ASSERT_TRUE(c.m_scale[5] == sixth || c.m_scale[5] == (sixth + 1) % 12);
                    ASSERT_TRUE(c.m_scale[6] == seventh || c.m_scale[6] == (seventh + 1) % 12);
                    if (c.m_omit[1] == 4) {
                        ASSERT_EQ(c.m_scale[6], (seventh + 1) % 12);
                    }
                } else {
                    ASSERT_TRUE(c.m_scale[5] == sixth || c.m_scale[5] == (sixth + 11) % 12);
                    ASSERT_EQ(c.m_scale[6], seventh);
                    if (c.m_extra != -1) {
                        ASSERT_EQ(c.m_scale[5], (sixth + 11) % 12);
                    }
                }
                // A diminished triad is never in root position.
                if (c.m_size == 3 && c.m_inversion == 0) {
                    ASSERT_NE(Interval(c, c.m_root, c.m_root + 4), 6);
                }

                // Voices: pitch from degree, notes within the four octaves, degrees as
                // distributed (but the one case where the soprano doubles the bass of V7/V9).
                for (short v = 0; v < 4; ++v) {
                    ASSERT_EQ(c.m_voices[v].m_pitch, c.m_scale[c.m_voiceDegree[v]]);
                    ASSERT_GE(c.GetNote(v), 36);
                    ASSERT_LE(c.GetNote(v), 83);
                }
                ASSERT_LE(c.GetNote(2), c.GetNote(3));
                ASSERT_LE(c.GetNote(1), c.GetNote(2));
                std::array<short, 4> sung{}, tones{};
                std::copy(c.m_voiceDegree, c.m_voiceDegree + 4, sung.begin());
                std::copy(c.m_tones, c.m_tones + 4, tones.begin());
                std::sort(sung.begin(), sung.end());
                std::sort(tones.begin(), tones.end());
                const bool complete =
                    c.m_root == 4 &&
                    ((c.m_size == 4 && c.m_omit[0] == -1 && c.m_omit[1] == -1) || c.m_size == 5);
                if (!(complete && c.m_voiceDegree[3] == c.m_voiceDegree[0])) {
                    ASSERT_EQ(sung, tones);
                }
            }
        }
        EXPECT_EQ(seen, Drawable(minor)) << (minor ? "minor" : "major");
    }
}

} // namespace
} // namespace varto
