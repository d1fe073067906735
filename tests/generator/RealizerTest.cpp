// The solver: the composer's own exercises realised again from their bass, their soprano and
// their symbols; lines with no realisation, and where they fail; random lines.
#include "generator/Realizer.h"
#include "generator/HarmonyCore.h"
#include "generator/StrictRules.h"
#include "generator/VoiceLeading.h"
#include "model/Random.h"

#include "support/StrictExercise.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace varto {
namespace {

using test::ComposeStrict;

enum class ELine { kBass, kSoprano, kSymbols };

CRealizeRequest LineOf(const std::vector<CChord>& chords, ELine line, int topic, int mode,
                       int meter) {
    CRealizeRequest r;
    r.key = chords.front().m_tonic;
    r.mode = mode;
    r.meter = meter;
    r.topic = topic;
    for (const CChord& c : chords) {
        CGivenChord g;
        switch (line) {
        case ELine::kBass:
            g.note[0] = c.GetNote(0);
            break;
        case ELine::kSoprano:
            g.note[3] = c.GetNote(3);
            break;
        case ELine::kSymbols:
            g.root = c.m_root;
            g.size = c.m_size;
            g.inversion = c.m_inversion;
            g.extra = c.m_extra;
            g.marks = ChordMarks(c);
            break;
        }
        r.given.push_back(g);
    }
    return r;
}

std::string Describe(const std::vector<CFault>& faults) {
    std::string s;
    for (const CFault& f : faults)
        s += std::to_string(f.index + 1) + ": " +
             (f.rule != EVoiceRule::kNone ? RuleName(f.rule) : StrictRuleName(f.strict)) + "; ";
    return s;
}

// Every strict exercise's bass, soprano and symbol line realise again: the realisation keeps
// the given line, no rule finds a fault in it, and it costs no more than the composer's own.
TEST(Realizer, RoundTripOfStrictExercises) {
    int exercises = 0, cheaper = 0, costlier = 0;
    for (int topic = 0; topic < 12; ++topic)
        for (int mode = 0; mode < 2; ++mode)
            for (int meter = 0; meter < 2; ++meter)
                for (std::uint32_t seed = 1; seed <= 30; ++seed) {
                    if (topic == 6 && mode == 1)
                        continue; // harmonic major is a topic of the major mode
                    const int length = 4 + static_cast<int>(seed % 9);
                    const int key = static_cast<int>(seed * 5 % 12);
                    const std::vector<CChord> composed =
                        ComposeStrict(topic, key, mode, meter, length, seed);
                    ASSERT_TRUE(FindFaults(composed.data(), length, mode, meter, true).empty())
                        << "topic " << topic + 1 << " mode " << mode << " meter " << meter
                        << " seed " << seed << ": "
                        << Describe(FindFaults(composed.data(), length, mode, meter, true));
                    const int composerCost = CostOf(composed).total;
                    ++exercises;
                    for (ELine line : {ELine::kBass, ELine::kSoprano, ELine::kSymbols}) {
                        const CRealizeResult r =
                            Realize(LineOf(composed, line, topic, mode, meter));
                        SCOPED_TRACE("topic " + std::to_string(topic + 1) + " mode " +
                                     std::to_string(mode) + " meter " + std::to_string(meter) +
                                     " seed " + std::to_string(seed) + " line " +
                                     std::to_string(static_cast<int>(line)));
                        if (r.solutions.empty()) {
                            ++costlier; // the beam lost every way that the rules leave
                            continue;
                        }
                        const std::vector<CChord>& got = r.solutions.front().chords;
                        ASSERT_EQ(got.size(), composed.size());
                        for (std::size_t i = 0; i < got.size(); ++i) {
                            if (line == ELine::kBass) {
                                ASSERT_EQ(got[i].GetNote(0), composed[i].GetNote(0));
                            }
                            if (line == ELine::kSoprano) {
                                ASSERT_EQ(got[i].GetNote(3), composed[i].GetNote(3));
                            }
                            if (line == ELine::kSymbols) {
                                ASSERT_EQ(got[i].m_root, composed[i].m_root);
                                ASSERT_EQ(got[i].m_inversion, composed[i].m_inversion);
                            }
                        }
                        const std::vector<CFault> faults =
                            FindFaults(got.data(), length, mode, meter, true);
                        ASSERT_TRUE(faults.empty()) << Describe(faults);
                        costlier += r.solutions.front().cost.total > composerCost;
                        cheaper += r.solutions.front().cost.total < composerCost;
                    }
                }
    EXPECT_GT(exercises, 1000);
    // The strict rules that look two chords back (the soprano's third equal note, the turn after
    // a diminished leap) are judged on the ways the realiser keeps, not on every way there: now
    // and then the cheapest it finds costs a little more than the composer's own, or its beam
    // loses every way.
    EXPECT_LE(costlier * 100, exercises * 3) << costlier << " costlier of " << exercises * 3;
    RecordProperty("exercises", exercises);
    RecordProperty("costlier or unrealised", costlier);
    RecordProperty("realisations cheaper than the composer's", cheaper);
}

// The N best are N different realisations (in their chords or their voicing), the cheapest
// first, each without a fault.
TEST(Realizer, SeveralSolutionsDifferAndComeCheapestFirst) {
    CRealizeRequest r;
    for (int bass : {48, 53, 55, 48})
        r.given.push_back(CGivenChord{{bass, -1, -1, -1}});
    r.solutions = 5;
    const CRealizeResult result = Realize(r);
    ASSERT_EQ(result.solutions.size(), 5u);
    std::set<std::vector<int>> seen;
    for (std::size_t s = 0; s < result.solutions.size(); ++s) {
        const CRealization& x = result.solutions[s];
        if (s > 0) {
            EXPECT_LE(result.solutions[s - 1].cost.total, x.cost.total);
        }
        std::vector<int> notes;
        for (const CChord& c : x.chords) {
            for (short v = 0; v < 4; ++v)
                notes.push_back(c.GetNote(v));
            // Different in their chords or their voicing: a chord named otherwise counts too.
            notes.push_back(c.m_root * 1000 + c.m_size * 100 + c.m_inversion * 10 + c.m_extra);
            for (int d = 0; d < 7; ++d)
                notes.push_back(c.m_scale[d]);
        }
        EXPECT_TRUE(seen.insert(notes).second);
        EXPECT_TRUE(FindFaults(x.chords.data(), 4, 0, 0, true).empty());
        int sum = 0;
        for (int part : x.cost.parts)
            sum += part;
        EXPECT_EQ(sum, x.cost.total);
    }
}

CGivenChord Bass(int midi) {
    CGivenChord g;
    g.note[0] = midi;
    return g;
}
CGivenChord Soprano(int midi) {
    CGivenChord g;
    g.note[3] = midi;
    return g;
}

// Lines with no realisation fail at the first place where every choice fails, and say what
// stands in the way.
TEST(Realizer, ImpossibleLinesFailAtTheirPlace) {
    struct CCase {
        const char* what;
        std::vector<CGivenChord> line;
        int mode;
        ERealizeFailure kind;
        int position;
        EVoiceRule rule;
        EStrictRule strict;
    };
    const std::vector<CCase> cases = {
        {"a melody outside the key",
         {Soprano(76), Soprano(78), Soprano(74), Soprano(72)},
         0,
         ERealizeFailure::kNoChord,
         1,
         EVoiceRule::kNone,
         EStrictRule::kNone},
        {"a bass below the choir's range",
         {Bass(48), Bass(36), Bass(43), Bass(48)},
         0,
         ERealizeFailure::kNoVoicing,
         1,
         EVoiceRule::kNone,
         EStrictRule::kNone},
        {"a bass rising an augmented fourth",
         {Bass(48), Bass(53), Bass(59), Bass(60)},
         0,
         ERealizeFailure::kNoWayOn,
         2,
         EVoiceRule::kAugmentedMelodicInterval,
         EStrictRule::kNone},
        {"a bass that opens on the third",
         {Bass(52), Bass(53), Bass(55), Bass(48)},
         0,
         ERealizeFailure::kNotOpening,
         0,
         EVoiceRule::kNone,
         EStrictRule::kBeginningAndEnd},
        {"a bass that repeats its note over the bar line",
         {Bass(48), Bass(55), Bass(55), Bass(48)},
         0,
         ERealizeFailure::kNoWayOn,
         2,
         EVoiceRule::kNone,
         EStrictRule::kBassOverBarLine},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRealizeRequest r;
        r.mode = c.mode;
        r.given = c.line;
        const CRealizeResult result = Realize(r);
        ASSERT_TRUE(result.solutions.empty());
        EXPECT_EQ(result.failure.kind, c.kind);
        EXPECT_EQ(result.failure.position, c.position);
        if (c.kind == ERealizeFailure::kNoWayOn || c.kind == ERealizeFailure::kNotOpening) {
            EXPECT_EQ(result.failure.rule, c.rule);
            EXPECT_EQ(result.failure.strict, c.strict);
            EXPECT_FALSE(result.failure.tried.empty());
        }
    }
}

// Random lines of random notes, long and short, in both styles: every one ends with a
// realisation or with a failure at a place in the line, and the work grows with the length
// (the successions judged stay within a bound per chord).
TEST(Realizer, RandomLinesEndWithAnAnswer) {
    std::mt19937 draw(20261220);
    for (int round = 0; round < 400; ++round) {
        CRealizeRequest r;
        r.key = static_cast<int>(draw() % 12);
        r.mode = static_cast<int>(draw() % 2);
        r.meter = static_cast<int>(draw() % 2);
        r.topic = static_cast<int>(draw() % 12);
        r.strict = draw() % 4 != 0;
        r.solutions = 1 + static_cast<int>(draw() % 3);
        const int length = 1 + static_cast<int>(draw() % 40);
        const int kind = static_cast<int>(draw() % 3);
        int note = kind == 1 ? 70 : 50;
        for (int i = 0; i < length; ++i) {
            CGivenChord g;
            note += static_cast<int>(draw() % 9) - 4;
            note = std::clamp(note, kind == 1 ? 58 : 36, kind == 1 ? 84 : 64);
            if (kind == 0)
                g.note[0] = note;
            else if (kind == 1)
                g.note[3] = note;
            else {
                g.root = static_cast<int>(draw() % 7);
                g.size = 3 + static_cast<int>(draw() % 2);
                g.inversion = static_cast<int>(draw() % static_cast<unsigned>(g.size));
            }
            r.given.push_back(g);
        }
        const CRealizeResult result = Realize(r);
        if (result.solutions.empty()) {
            EXPECT_GE(result.failure.position, 0);
            EXPECT_LT(result.failure.position, length);
        } else {
            EXPECT_EQ(result.solutions.front().chords.size(), static_cast<std::size_t>(length));
            EXPECT_TRUE(FindFaults(result.solutions.front().chords.data(), length, r.mode, r.meter,
                                   r.strict)
                            .empty());
        }
        EXPECT_LT(result.checks, 200000L * length);
    }
}

// A chord's symbol as the sequence box writes it: I, II6, V7, VII4/3, I6/4 (no added tones).
std::string Symbol(const CChord& c) {
    static const char* const kDegree[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    static const char* const kTriad[3] = {"", "6", "6/4"};
    static const char* const kSeventh[4] = {"7", "6/5", "4/3", "2"};
    return std::string(kDegree[c.m_root]) + (c.m_size == 4   ? kSeventh[c.m_inversion]
                                             : c.m_size == 5 ? "9"
                                                             : kTriad[c.m_inversion]);
}

// Short melodies and basses realised as a harmony textbook writes them: the principal chords
// where they fit (II6 and II for the subdominant beside IV, the cadential six-four), complete
// chords, no secondary seventh chord where a principal chord will do.
TEST(Realizer, TextbookHarmonisations) {
    struct CCase {
        int key, mode;
        int voice; // 0 bass, 3 soprano
        std::vector<int> notes;
        const char* symbols; // the answer; "A | B": either, as a teacher accepts both
        int meter = 0;       // 0 2/4, 1 3/4, 2 4/4
    };
    const std::vector<CCase> cases = {
        {0, 0, 3, {76, 77, 74, 72}, "I - IV - V - I"}, // E5 F5 D5 C5
        // G4 A4 B4 C5: IV6 reached by the octave licence between principal chords, or II6
        {0, 0, 3, {67, 69, 71, 72}, "I - II6 - V7 - I | I - IV6 - V7 - I"},
        {0, 0, 3, {72, 74, 71, 72}, "I - II6 - V - I"},             // C5 D5 B4 C5
        {0, 0, 3, {72, 69, 71, 72}, "I - II - V7 - I"},             // C5 A4 B4 C5
        {0, 0, 3, {64, 65, 62, 60}, "I - IV - V - I"},              // E4 F4 D4 C4
        {9, 1, 3, {76, 74, 72, 71, 69}, "I - IV6 - I6/4 - V7 - I"}, // a: E5 D5 C5 B4 A4
        {0, 0, 0, {48, 53, 55, 48}, "I - IV - V7 - I"},             // C3 F3 G3 C3
        {0, 0, 0, {48, 45, 41, 43, 48}, "I - VI - II6 - V7 - I"},   // C3 A2 F2 G2 C3
        {0, 0, 0, {48, 52, 53, 55, 48}, "I - I6 - II6 - V7 - I"},   // C3 E3 F3 G3 C3
        {0, 0, 0, {48, 53, 50, 55, 48}, "I - IV - II - V7 - I"},    // C3 F3 D3 G3 C3
        {0, 0, 0, {48, 50, 52, 53, 55, 48}, "I - V6/4 - I6 - II6 - V7 - I"},
        {9, 1, 0, {45, 50, 52, 45}, "I - II6/5 - V - I"}, // a: A2 D3 E3 A2
        // The inversions of V go to the tonic, VII does not go on to V, and the tonic (its
        // sixth chord too) stands where it fits rather than III or VI.
        // C3 B2 C3 F2 G2 C3
        {0,
         0,
         0,
         {48, 47, 48, 41, 43, 48},
         "I - V6 - I - II6/5 - V - I | I - V6 - I - II6 - V7 - I"},
        // C3 A2 D3 G2 C3: IV6 or the falling fifths from VI
        {0, 0, 0, {48, 45, 50, 43, 48}, "I - IV6 - II - V7 - I | I - VI - II - V7 - I"},
        // G5 F5 E5 D5 C5: the cadential six-four, or V4/3 between tonics and the horn fifth
        // into V
        {0, 0, 3, {79, 77, 76, 74, 72}, "I - IV - I6/4 - V - I | I - V4/3 - I - V - I"},
        {0, 0, 3, {72, 74, 76, 77, 76, 74, 72}, "I - V6 - I - V4/3 - I - V - I"},
        {7, 0, 3, {71, 71, 69, 67}, "I - I6 - V - I"}, // G: B4 B4 A4 G4
        {9, 1, 3, {72, 72, 71, 69}, "I - I6 - V - I"}, // a: C5 C5 B4 A4
        // The strict style's licences: a fifth or octave held by one voice while another moves
        // is no parallel (I - I6 holding C4 and G4), the outer voices may reach a fifth in
        // similar motion where the soprano steps (I6 - V under 3 - 2), as the checker reads
        // them; no III where I6 fits.
        {0, 0, 3, {76, 76, 74, 72}, "I - I6 - V - I"}, // E5 E5 D5 C5
        // 8 - 7 - 6 falling: I - III - IV, as the textbook writes III; then the tonic, and the
        // cadence from IV6 (not VI6 and III again).
        {0, 0, 3, {72, 71, 69, 67, 69, 71, 72}, "I - III - IV - I - IV6 - V7 - I", 2},
        // a: A4 B4 C5 B4 A4 in principal chords, not II6 - V96 - VII7: a dominant without its
        // leading tone is no cadence chord; V6 under B4 rather than V with the horn fifths.
        {9, 1, 3, {69, 71, 72, 71, 69}, "I - V6 - I - V - I"},
        // a: the scale up to E5 and down: the cadential six-four before V, not I - V.
        {9, 1, 3, {69, 71, 72, 74, 76, 74, 72, 71, 69}, "I - V6 - I - IV - I6 - IV - I6/4 - V - I"},
        // In 3/4 E5 falls on the weak third beat, where no cadential six-four stands: IV6/4
        // over the tonic's bass, not II6 - VI6 - VII7.
        {0, 0, 3, {79, 77, 76, 74, 72}, "I - IV6/4 - I - V - I", 1}, // G5 F5 E5 D5 C5
    };
    for (const CCase& c : cases) {
        CRealizeRequest r;
        r.key = c.key;
        r.mode = c.mode;
        r.meter = c.meter;
        for (int note : c.notes) {
            CGivenChord g;
            g.note[static_cast<std::size_t>(c.voice)] = note;
            r.given.push_back(g);
        }
        const CRealizeResult result = Realize(r);
        ASSERT_FALSE(result.solutions.empty()) << c.symbols;
        std::string got;
        for (const CChord& chord : result.solutions.front().chords)
            got += (got.empty() ? "" : " - ") + Symbol(chord);
        const std::string answers = std::string(" | ") + c.symbols + " | ";
        EXPECT_NE(answers.find(" | " + got + " | "), std::string::npos)
            << "got " << got << ", wanted " << c.symbols;
    }
}

// The solver's quick screen refuses only successions that the rules refuse, and every one that
// the rulebook of the style refuses, and before the last chord every one that the strict rules
// of two chords refuse (the search asks those rules nothing more): pairs of
// voicings of every harmony in both modes, on strong and weak beats, into the last chord and
// not, in both styles. And it spares the rules a good share of the work.
TEST(Realizer, QuickScreenRefusesWhatTheRulebookRefusesAndNoMore) {
    long pairs = 0, screened = 0;
    for (int mode = 0; mode < 2; ++mode) {
        const int key = mode == 0 ? 2 : 9;
        std::vector<CChord> voicings;
        const int around[5][4] = {{50, 57, 62, 66},
                                  {45, 57, 64, 72},
                                  {43, 55, 62, 71},
                                  {52, 59, 67, 76},
                                  {47, 54, 62, 69}};
        for (const auto& notes : around) {
            const std::vector<CChord> near = NearestVoicings(key, mode, 11, notes, 0, false, 120);
            voicings.insert(voicings.end(), near.begin(), near.end());
        }
        ASSERT_GT(voicings.size(), 300u);
        const auto judge = [&](const CChord& a, const CChord& b, bool strong, bool last,
                               bool strict) {
            ++pairs;
            // In 2/4 the even positions are strong: b at position 2 or 3, the last or not.
            const int index = strong ? 2 : 3;
            std::vector<CChord> chords(static_cast<std::size_t>(index + (last ? 1 : 2)), a);
            chords[static_cast<std::size_t>(index)] = b;
            const CLeadingContext context{chords.data(), static_cast<int>(chords.size()), mode, 0};
            const bool rulebook =
                strict ? RulebookAcceptsInStrictStyle(context, index, EStrictReading::kLicences)
                       : CheckVoiceLeading(context, index);
            const bool quickly = QuicklyRefused(a, b, strong, last, mode, strict);
            const auto succession = [&] {
                return "mode " + std::to_string(mode) + " strong " + std::to_string(strong) +
                       " last " + std::to_string(last) + " strict " + std::to_string(strict) +
                       ": " + std::to_string(a.GetNote(0)) + " " + std::to_string(a.GetNote(1)) +
                       " " + std::to_string(a.GetNote(2)) + " " + std::to_string(a.GetNote(3)) +
                       " (root " + std::to_string(a.m_root) + ") -> " +
                       std::to_string(b.GetNote(0)) + " " + std::to_string(b.GetNote(1)) + " " +
                       std::to_string(b.GetNote(2)) + " " + std::to_string(b.GetNote(3)) +
                       " (root " + std::to_string(b.m_root) + ")";
            };
            EXPECT_TRUE(quickly || rulebook)
                << "the rulebook refuses, the screen not: " << succession();
            EXPECT_TRUE(quickly || !strict || last || StrictPairAccepts(context, index))
                << "a strict rule refuses, the screen not: " << succession();
            if (!quickly)
                return;
            ++screened;
            EXPECT_FALSE(rulebook && (!strict || StrictPairAccepts(context, index)))
                << succession();
        };
        std::mt19937 draw(static_cast<unsigned>(7 + mode));
        for (int n = 0; n < 40000; ++n) {
            const CChord& a = voicings[draw() % voicings.size()];
            const CChord& b = voicings[draw() % voicings.size()];
            const bool strong = draw() % 2 == 0, last = draw() % 3 == 0, strict = draw() % 4 != 0;
            judge(a, b, strong, last, strict);
        }
        // And every pair where an exception of the rulebook may apply: the fifths passing from
        // V6/4 or V4/3 into I6, the cadential six-four after II or IV.
        for (const CChord& a : voicings)
            for (const CChord& b : voicings) {
                const bool passing = a.m_root == 4 && a.m_inversion == 2 && b.m_root == 0 &&
                                     b.m_size == 3 && b.m_inversion == 1;
                const bool cadential = (a.m_root == 1 || a.m_root == 3) && b.m_root == 0 &&
                                       b.m_size == 3 && b.m_inversion == 2;
                if (passing || cadential)
                    for (int strong = 0; strong < 2; ++strong)
                        for (int strict = 0; strict < 2; ++strict)
                            judge(a, b, strong != 0, false, strict != 0);
            }
    }
    EXPECT_GT(screened * 2, pairs) << screened << " of " << pairs;
}

} // namespace
} // namespace varto
