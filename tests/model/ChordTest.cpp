// The chord record: reset state, MIDI notes, key scales and alterations, the draw source.
#include "model/Chord.h"
#include "model/Random.h"
#include "support/ScriptedDraws.h"

#include <gtest/gtest.h>

namespace varto {
namespace {

void ExpectResetFields(const CChord& c) {
    EXPECT_EQ(c.m_root, -1);
    EXPECT_EQ(c.m_size, -1);
    EXPECT_EQ(c.m_inversion, -1);
    EXPECT_EQ(c.m_extra, -1);
    EXPECT_EQ(c.m_melody, -1);
    EXPECT_EQ(c.m_spacing, -1);
    EXPECT_EQ(c.m_tonic, -1);
    EXPECT_EQ(c.m_minor, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.m_doubled[i], -1);
        EXPECT_EQ(c.m_omit[i], -1);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.m_tones[i], -1);
        EXPECT_EQ(c.m_voiceDegree[i], -1);
        EXPECT_EQ(c.m_voices[i].m_pitch, -1);
    }
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(c.m_scale[d], -1);
}

TEST(Chord, FreshChordIsResetWithoutOctaves) {
    CChord c;
    ExpectResetFields(c);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(c.m_voices[v].m_octave, -1);
}

TEST(Chord, ResetKeepsOctavesOfAVoicedChord) {
    CChord c;
    c.m_tonic = 0;
    c.m_minor = 0;
    test::CScriptedDraws draws{11, 9, 5, 2, 4, 7, 3, 0};
    CDrawSourceScope scope(draws);
    c.Randomize();
    const short octaves[4] = {c.m_voices[0].m_octave, c.m_voices[1].m_octave,
                              c.m_voices[2].m_octave, c.m_voices[3].m_octave};
    c.Reset();
    ExpectResetFields(c);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(c.m_voices[v].m_octave, octaves[v]);
}

TEST(Chord, GetNoteCountsFromMidi36) {
    struct Case {
        short octave, pitch;
        int note;
    };
    for (Case k : {Case{0, 0, 36}, Case{3, 11, 83}, Case{1, 7, 55}}) {
        CChord c;
        c.m_voices[2].m_octave = k.octave;
        c.m_voices[2].m_pitch = k.pitch;
        EXPECT_EQ(c.GetNote(2), k.note) << k.octave << "/" << k.pitch;
    }
}

TEST(Chord, ScaleFillFromTonicAndMode) {
    struct Case {
        short tonic;
        bool minor;
        short scale[7];
    };
    const Case cases[] = {
        {0, false, {0, 2, 4, 5, 7, 9, 11}}, {2, false, {2, 4, 6, 7, 9, 11, 1}},
        {9, true, {9, 11, 0, 2, 4, 5, 7}},  {1, true, {1, 3, 4, 6, 8, 9, 11}},
        {3, false, {3, 5, 7, 8, 10, 0, 2}},
    };
    for (const Case& k : cases) {
        CChord c;
        c.m_tonic = k.tonic;
        c.m_minor = k.minor;
        c.FillScale();
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(c.m_scale[d], k.scale[d]) << "tonic " << k.tonic << " degree " << d;
    }
}

// Alterations wrap around the octave: C sharp minor's raised seventh is C (0), E flat major's
// lowered sixth is B (11). A chord with an added tone in major always lowers its sixth; a
// chord whose fifth is left out in minor always raises its seventh.
TEST(Chord, AlterationsWrapAroundTheOctave) {
    {
        // C sharp minor, V9: rand 4 -> V, 3 -> ninth; no added tone; 6th coin 0; soprano 0;
        // spacing 2.
        CChord c;
        c.m_tonic = 1;
        c.m_minor = 1;
        test::CScriptedDraws draws{4, 3, 0, 0, 0, 2};
        CDrawSourceScope scope(draws);
        c.Randomize();
        EXPECT_EQ(c.m_size, 5);
        EXPECT_EQ(c.m_scale[6], 0);
        EXPECT_EQ(c.m_scale[5], 9);
        EXPECT_TRUE(draws.Exhausted());
    }
    {
        // E flat major, V7 root position with the added fourth: the sixth C (0) becomes 11.
        CChord c;
        c.m_tonic = 3;
        c.m_minor = 0;
        test::CScriptedDraws draws{4, 2, 0, 1, 0, 0, 2};
        CDrawSourceScope scope(draws);
        c.Randomize();
        EXPECT_EQ(c.m_extra, 3);
        EXPECT_EQ(c.m_scale[5], 11);
        EXPECT_TRUE(draws.Exhausted());
    }
}

TEST(DrawSource, LcgMatchesTheReferenceSequence) {
    // The first draws of that C library after srand(1), and after srand(0).
    CLcgSource one(1);
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
        EXPECT_EQ(one.Draw(), expected);
    CLcgSource zero(0);
    for (int expected : {38, 7719, 21238, 2437, 8855})
        EXPECT_EQ(zero.Draw(), expected);
}

TEST(DrawSource, SeedsOnceAtTheFirstDrawOfAnyKind) {
    g_bSeedRandom = true;
    test::CScriptedDraws draws{7};
    {
        CDrawSourceScope scope(draws);
        EXPECT_EQ(Rand(), 7); // not a chord draw: the flag still goes
    }
    EXPECT_FALSE(g_bSeedRandom);

    Srand(1);
    EXPECT_FALSE(g_bSeedRandom);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    Srand(1);
    EXPECT_EQ(Rand(), 41);
}

TEST(DrawSource, ScopeRestoresTheDefaultGenerator) {
    Srand(5);
    const int first = Rand();
    Srand(5);
    {
        test::CScriptedDraws draws{1, 2};
        CDrawSourceScope scope(draws);
        EXPECT_EQ(Rand(), 1);
        EXPECT_EQ(Rand(), 2);
    }
    EXPECT_EQ(Rand(), first);
}

// The state names the draws to come without drawing: seeding with it replays them, and the
// sequence itself goes on as if nothing had been asked.
TEST(DrawSource, StateReplaysTheDrawsToCome) {
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    const std::uint32_t state = DrawState();
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(state);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    EXPECT_EQ(DrawState(), DrawState());

    g_bSeedRandom = true; // nothing seeded yet: the clock seeds, as the first draw would
    const std::uint32_t seeded = DrawState();
    EXPECT_FALSE(g_bSeedRandom);
    const int next = Rand();
    Srand(seeded);
    EXPECT_EQ(Rand(), next);
}

} // namespace
} // namespace varto
