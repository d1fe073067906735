// A survey of strict progressions as a harmony teacher reads them: over every topic, mode and
// meter, lengths 4-16 and a few long ones, it counts what a teacher would mark in a model
// exercise (the cadence, the tendency tones, the sevenths, the six-four chords, the soprano's
// line) and measures the harmonic grammar (the share of the principal chords and of III, the
// variety at the first topic). Every fault must be absent; the shares are printed, so that
// `generator_tests --gtest_filter=StrictSurvey.*` is also the tool that measures them.
#include "generator/HarmonyCore.h"
#include "generator/Motion.h"
#include "generator/StrictRules.h"
#include "model/Degrees.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace varto {
namespace {

// What a teacher marks, one counter each.
enum EMark {
    kFinalOuterOctaveOrFifthSimilar, // bass and soprano reach the last chord's octave or fifth
                                     // in similar motion
    kFinalSopranoNotStep,            // the soprano does not close 2-1 or 7-1
    kRaisedSixthNotRising,           // melodic minor's raised sixth falls or leaps
    kRaisedSixthDoubled,
    kLoweredSixthNotFalling, // harmonic major's lowered sixth rises or leaps
    kLoweredSixthDoubled,
    kLeadingToneInDeceptive,   // the leading tone of V-VI does not reach the tonic
    kDiminishedLeapNotTurned,  // a diminished leap not followed by a step back inside it
    kDiminishedOctave,         // any voice
    kUnpreparedSeventh,        // a seventh of a chord other than V7 not held from before
    kSixFourNotOfPrincipal,    // a six-four chord on II, III, VI or VII
    kAddedFourthNotFalling,    // an added fourth that does not step down
    kSopranoThreeRepeats,      // the soprano sings one note three times in a row
    kUnwrittenChord,           // a chord the strict style leaves out (docs/strict-style.md)
    kSubdominantAfterDominant, // the strict rule that was there from the start
    kMarkCount
};

constexpr const char* kMarkNames[kMarkCount] = {
    "final outer octave/fifth in similar motion",
    "final soprano not 2-1 or 7-1",
    "raised sixth not rising",
    "raised sixth doubled",
    "lowered sixth not falling",
    "lowered sixth doubled",
    "leading tone in V-VI not to the tonic",
    "diminished leap not turned back",
    "diminished octave",
    "unprepared seventh (not V7)",
    "six-four chord not of I, IV, V",
    "added fourth not falling",
    "soprano three equal notes in a row",
    "chord the strict style leaves out",
    "dominant to subdominant",
};

bool SingsRaisedSixth(const CChord& c, int v) {
    return c.m_minor && c.m_voiceDegree[v] == 5 && c.m_voices[v].m_pitch == (c.m_tonic + 9) % 12;
}
bool SingsLoweredSixth(const CChord& c, int v) {
    return !c.m_minor && c.m_voiceDegree[v] == 5 && c.m_voices[v].m_pitch == (c.m_tonic + 8) % 12;
}
bool IsLeading(const CChord& c, int v) {
    return c.m_voiceDegree[v] == 6 && c.m_voices[v].m_pitch == (c.m_tonic + 11) % 12;
}
int Note(const CChord& c, int v) {
    return c.GetNote(static_cast<std::int16_t>(v));
}
// Diatonic steps from a to b in voice v, signed by the motion, reduced below an octave.
int Steps(const CChord& a, const CChord& b, int v) {
    const int move = Note(b, v) - Note(a, v);
    const int r = b.m_voiceDegree[v] - a.m_voiceDegree[v];
    const int dir = Sign(move);
    return r * dir < 0 ? dir * (7 - std::abs(r)) : r;
}
// A melodic diminished interval: fourth, fifth, seventh or octave.
bool IsDiminishedLeap(const CChord& a, const CChord& b, int v) {
    const int semis = std::abs(Note(b, v) - Note(a, v));
    const int steps = std::abs(Steps(a, b, v));
    return (steps == 3 && semis == 4) || (steps == 4 && semis == 6) || (steps == 6 && semis == 9) ||
           (steps == 0 && semis == 11);
}

// A chord the strict style leaves out: the diminished triad on the raised sixth of minor,
// added tones on VII.
bool IsUnwritten(const CChord& c) {
    const bool raisedSixthRoot = c.m_minor && c.m_scale[5] == (c.m_tonic + 9) % 12;
    if (c.m_root == 5 && c.m_size == 3 && raisedSixthRoot)
        return true;
    return c.m_root == 6 && c.m_extra != -1;
}

struct CSurvey {
    std::array<long, kMarkCount> marks{};
    long progressions = 0;
    // Per topic: chords, principal chords, chords on III.
    std::array<long, 12> chords{}, principal{}, third{};
    long sopranoMoves = 0, sopranoRepeats = 0;
    long singleClimax = 0, climaxCounted = 0;
    long swings = 0; // progressions that swing between two chords for five chords or more
    long cadentialSixFour = 0, cadentialPossible = 0;
    std::map<std::string, std::map<std::string, int>> firstTopic; // length -> progression -> n

    static bool IsPrincipal(const CChord& c) {
        if (c.m_extra != -1)
            return false;
        if (c.m_root == 0 || c.m_root == 3)
            return c.m_size <= 3;
        if (c.m_root == 4)
            return c.m_size <= 4;
        return c.m_root == 1 && c.m_size == 3 && c.m_inversion == 1; // II6
    }

    void Mark(EMark m, const std::string& where) {
        if (marks[m]++ == 0) // the first of each, to look at
            std::printf("  first %s: %s\n", kMarkNames[m], where.c_str());
    }

    void Read(const CHarmonyCore& core, const std::string& where) {
        const std::vector<CChord>& p = core.m_progression;
        const int n = static_cast<int>(p.size());
        ++progressions;
        const int topic = core.m_nTopic;
        for (int i = 0; i < n; ++i) {
            const CChord& c = p[static_cast<std::size_t>(i)];
            ++chords[static_cast<std::size_t>(topic)];
            principal[static_cast<std::size_t>(topic)] += IsPrincipal(c);
            third[static_cast<std::size_t>(topic)] += c.m_root == 2;
            const std::string at = where + " chord " + std::to_string(i);
            int raised = 0, lowered = 0;
            for (int v = 0; v < 4; ++v) {
                raised += SingsRaisedSixth(c, v);
                lowered += SingsLoweredSixth(c, v);
            }
            if (raised > 1)
                Mark(kRaisedSixthDoubled, at);
            if (lowered > 1)
                Mark(kLoweredSixthDoubled, at);
            if (c.m_size == 3 && c.m_inversion == 2 && c.m_root != 0 && c.m_root != 3 &&
                c.m_root != 4)
                Mark(kSixFourNotOfPrincipal, at);
            if (IsUnwritten(c))
                Mark(kUnwrittenChord, at);
            if (i == 0)
                continue;
            const CChord& b = p[static_cast<std::size_t>(i - 1)];
            if (IsDominantChord(b) && (c.m_root == 1 || c.m_root == 3))
                Mark(kSubdominantAfterDominant, at);
            for (int v = 0; v < 4; ++v) {
                const int move = Note(c, v) - Note(b, v);
                if (SingsRaisedSixth(b, v) && move != 0 && !(move == 2 && IsLeading(c, v)))
                    Mark(kRaisedSixthNotRising, at);
                if (SingsLoweredSixth(b, v) && move != 0 &&
                    !(move == -1 && c.m_voiceDegree[v] == 4))
                    Mark(kLoweredSixthNotFalling, at);
                if (IsDominantChord(b) && c.m_root == 5 && IsLeading(b, v) && move != 1)
                    Mark(kLeadingToneInDeceptive, at);
                if (std::abs(move) == 11 && Steps(b, c, v) == 0)
                    Mark(kDiminishedOctave, at);
                if (i >= 2) {
                    const CChord& a = p[static_cast<std::size_t>(i - 2)];
                    if (IsDiminishedLeap(a, b, v)) {
                        const int leap = Note(b, v) - Note(a, v);
                        const bool back =
                            Sign(move) == -Sign(leap) && std::abs(move) <= 2 && move != 0;
                        if (!back)
                            Mark(kDiminishedLeapNotTurned, at);
                    }
                }
                const int offset = Mod7(c.m_voiceDegree[v] - c.m_root);
                if (c.m_size == 4 && c.m_root != 4 && offset == 6 && move != 0) {
                    // A passing seventh: the root of the same harmony steps down to it.
                    const bool passing = b.m_root == c.m_root &&
                                         Mod7(b.m_voiceDegree[v] - b.m_root) == 0 && move >= -2 &&
                                         move < 0;
                    if (!passing)
                        Mark(kUnpreparedSeventh, at);
                }
                if (b.m_extra == 3 && Mod7(b.m_voiceDegree[v] - b.m_root) == 3 &&
                    !(move < 0 && move >= -2))
                    Mark(kAddedFourthNotFalling, at);
            }
            if (i >= 2 && Note(c, kSoprano) == Note(b, kSoprano) &&
                Note(b, kSoprano) == Note(p[static_cast<std::size_t>(i - 2)], kSoprano))
                Mark(kSopranoThreeRepeats, at);
            ++sopranoMoves;
            sopranoRepeats += Note(c, kSoprano) == Note(b, kSoprano);
        }
        if (n >= 3) {
            const CChord& b = p[static_cast<std::size_t>(n - 2)];
            const CChord& c = p.back();
            const int outer = Mod12(Note(c, kSoprano) - Note(c, kBass));
            const int sMove = Note(c, kSoprano) - Note(b, kSoprano);
            const int bMove = Note(c, kBass) - Note(b, kBass);
            if ((outer == 0 || outer == 7) && Sign(sMove) == Sign(bMove))
                Mark(kFinalOuterOctaveOrFifthSimilar, where);
            if (!((sMove == -2 || sMove == -1) && b.m_voiceDegree[kSoprano] == 1) &&
                !(sMove == 1 && b.m_voiceDegree[kSoprano] == 6))
                Mark(kFinalSopranoNotStep, where);
        }
        if (n >= 4) {
            int high = -1, at = 0;
            for (const CChord& c : p)
                high = std::max(high, Note(c, kSoprano));
            for (const CChord& c : p)
                at += Note(c, kSoprano) == high;
            ++climaxCounted;
            singleClimax += at == 1;

            for (int i = 4; i < n; ++i) {
                bool swing = true;
                for (int k = i - 4; k + 2 <= i && swing; ++k)
                    swing = p[static_cast<std::size_t>(k)].m_root ==
                                p[static_cast<std::size_t>(k + 2)].m_root &&
                            p[static_cast<std::size_t>(k)].m_root !=
                                p[static_cast<std::size_t>(k + 1)].m_root;
                if (swing) {
                    ++swings;
                    break;
                }
            }
        }
        // A cadential six-four is possible before the cadence chord when that place is strong.
        if (topic >= 2 && n >= 5 && IsStrongBeat(n - 3, core.m_nMeter)) {
            ++cadentialPossible;
            const CChord& s = p[static_cast<std::size_t>(n - 3)];
            cadentialSixFour += s.m_root == 0 && s.m_size == 3 && s.m_inversion == 2;
        }
        if (topic == 0) {
            std::string key;
            for (const CChord& c : p) {
                key += std::to_string(c.m_root) + std::to_string(c.m_inversion);
                for (int v = 0; v < 4; ++v)
                    key += static_cast<char>('a' + Mod12(Note(c, v) - c.m_tonic) / 2);
            }
            ++firstTopic[std::to_string(n)][key];
        }
    }

    void Print() const {
        std::printf("strict survey: %ld progressions\n", progressions);
        for (int m = 0; m < kMarkCount; ++m)
            std::printf("  %-45s %ld\n", kMarkNames[m], marks[static_cast<std::size_t>(m)]);
        std::printf("  soprano moves repeating a note: %.1f %%\n",
                    100.0 * static_cast<double>(sopranoRepeats) /
                        static_cast<double>(std::max(1L, sopranoMoves)));
        std::printf("  single highest soprano note: %.1f %%\n",
                    100.0 * static_cast<double>(singleClimax) /
                        static_cast<double>(std::max(1L, climaxCounted)));
        std::printf("  swinging between two chords for 5+ chords: %.1f %%\n",
                    100.0 * static_cast<double>(swings) /
                        static_cast<double>(std::max(1L, climaxCounted)));
        std::printf("  cadential six-four where its place is strong (topic 3+): %.1f %%\n",
                    100.0 * static_cast<double>(cadentialSixFour) /
                        static_cast<double>(std::max(1L, cadentialPossible)));
        for (std::size_t t = 0; t < chords.size(); ++t)
            std::printf("  topic %2zu: principal %.1f %%, III %.1f %%\n", t + 1,
                        100.0 * static_cast<double>(principal[t]) /
                            static_cast<double>(std::max(1L, chords[t])),
                        100.0 * static_cast<double>(third[t]) /
                            static_cast<double>(std::max(1L, chords[t])));
        std::printf("  topic 1, most common progression of one length:");
        for (const auto& [length, counts] : firstTopic) {
            int total = 0, most = 0;
            for (const auto& [key, k] : counts)
                total += k, most = std::max(most, k);
            std::printf(" %s:%d/%d", length.c_str(), most, total);
        }
        std::printf("\n");
    }

    double MostCommonFirstTopicShare() const {
        double worst = 0;
        for (const auto& [length, counts] : firstTopic) {
            int total = 0, most = 0;
            for (const auto& [key, k] : counts)
                total += k, most = std::max(most, k);
            // The long ones are too few to tell; four chords (I - IV - V - I) leave the rules
            // only a handful of voicings.
            if (total >= 20 && std::stoi(length) >= 5)
                worst = std::max(worst, static_cast<double>(most) / total);
        }
        return worst;
    }
};

TEST(StrictSurvey, ATeacherFindsNothingToMark) {
    CSurvey survey;
    std::uint32_t seed = 1;
    std::vector<int> lengths;
    for (int length = 4; length <= 16; ++length)
        lengths.push_back(length);
    for (int topic = 0; topic < 12; ++topic)
        for (int mode = 0; mode < 2; ++mode)
            for (int meter = kMeterSetting.low; meter <= kMeterSetting.high; ++meter) {
                if (topic == 6 && mode == 1)
                    continue; // harmonic major is a topic of the major mode
                std::vector<int> runs = lengths;
                runs.push_back(100);
                if (topic % 4 == 3)
                    runs.push_back(999);
                for (int length : runs)
                    // The first topic more often: its variety is measured by length.
                    for (int k = 0; k < (length > 16 ? 1 : topic == 0 ? 12 : 4); ++k, ++seed) {
                        CHarmonyCore core;
                        core.m_nStyle = kStyleStrict;
                        core.m_nTopic = topic;
                        core.m_nKey = static_cast<int>(seed * 7 % 12);
                        core.m_nMode = mode;
                        core.m_nMeter = meter;
                        core.m_nLength = static_cast<std::int16_t>(length);
                        Srand(seed);
                        core.ComposeProgression();
                        ASSERT_EQ(static_cast<int>(core.m_progression.size()), length);
                        survey.Read(core,
                                    "--topic " + std::to_string(topic + 1) + " --mode " +
                                        std::to_string(mode) + " --meter " + std::to_string(meter) +
                                        " --key " + std::to_string(core.m_nKey) + " --length " +
                                        std::to_string(length) + " --seed " + std::to_string(seed));
                    }
            }
    survey.Print();
    for (int m = 0; m < kMarkCount; ++m)
        EXPECT_EQ(survey.marks[static_cast<std::size_t>(m)], 0) << kMarkNames[m];
    // No more than a fifth of the first topic's progressions of one length (5-16) alike; a single
    // highest soprano note in most progressions; the cadential six-four in most places where it
    // can stand.
    EXPECT_LE(survey.MostCommonFirstTopicShare(), 0.2);
    EXPECT_GT(survey.singleClimax * 2, survey.climaxCounted);
    EXPECT_GT(survey.cadentialSixFour * 2, survey.cadentialPossible);
}

} // namespace
} // namespace varto
