#include "StrictRules.h"

#include "generator/Motion.h"
#include "model/Degrees.h"

#include <array>
#include <cstdlib>

namespace varto {

namespace {

// A refusal that concerns the chord as a whole rather than particular voices.
constexpr std::uint8_t kWholeChord = 0x10;
constexpr std::uint8_t VoiceBit(int v) {
    return static_cast<std::uint8_t>(1u << v);
}

// The leading tone: degree VII a semitone below the tonic (always in major, raised in minor).
bool IsLeadingTone(const CChord& c, int v) {
    return c.m_voiceDegree[v] == 6 && c.m_voices[v].m_pitch == (c.m_tonic + 11) % 12;
}

// The motion of one voice between two chords: semitones, direction, and scale steps reduced to
// less than an octave and signed by the direction (the rulebook's step distance).
struct CVoiceMotion {
    int move = 0, dir = 0, step = 0;
};
CVoiceMotion Motion(const CChord& from, const CChord& to, int v) {
    CVoiceMotion m;
    m.move = to.GetNote(static_cast<std::int16_t>(v)) - from.GetNote(static_cast<std::int16_t>(v));
    m.dir = Sign(m.move);
    const int r = to.m_voiceDegree[v] - from.m_voiceDegree[v];
    m.step = r * m.dir < 0 ? m.dir * (7 - std::abs(r)) : r;
    return m;
}

// Everything the rules read at one position: the chord, the one or two before it and their
// motions, and where the position stands in the bar and in the progression.
struct CStrictView {
    const CLeadingContext& context;
    int index;
    const CChord& C;
    const CChord* P;  // the chord before, or null at the first position
    const CChord* PP; // the chord before that, or null
    bool strongBeat;
    bool lastChord;
    CVoiceMotion motion[4]; // from P to C, when there is a P

    // Without `lookBack` the rules read no chord before the one before (PP stays null).
    CStrictView(const CLeadingContext& ctx, int i, bool lookBack = true)
        : context(ctx), index(i), C(ctx.chords[i]), P(i >= 1 ? &ctx.chords[i - 1] : nullptr),
          PP(lookBack && i >= 2 ? &ctx.chords[i - 2] : nullptr), strongBeat(StrongBeatAt(ctx, i)),
          lastChord(i == ctx.count - 1) {
        if (P)
            for (int v = 0; v < 4; ++v)
                motion[v] = Motion(*P, C, v);
    }
};

// ---- Chord rules ---------------------------------------------------------------------------

// 1. Each voice within the range of its choir part.
std::uint8_t OutOfRange(const CStrictView& s) {
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        const int n = s.C.GetNote(static_cast<std::int16_t>(v));
        if (n < kStrictLowest[v] || n > kStrictHighest[v])
            voices |= VoiceBit(v);
    }
    return voices;
}

// 2. Soprano and alto, alto and tenor at most an octave apart; tenor and bass at most a twelfth.
std::uint8_t TooWidelySpaced(const CStrictView& s) {
    const CChord& c = s.C;
    std::uint8_t voices = 0;
    if (c.GetNote(kSoprano) - c.GetNote(kAlto) > 12)
        voices |= VoiceBit(kSoprano) | VoiceBit(kAlto);
    if (c.GetNote(kAlto) - c.GetNote(kTenor) > 12)
        voices |= VoiceBit(kAlto) | VoiceBit(kTenor);
    if (c.GetNote(kTenor) - c.GetNote(kBass) > 19)
        voices |= VoiceBit(kTenor) | VoiceBit(kBass);
    return voices;
}

// How many voices sing each offset above the root (index 0..6, the ninth at 1).
struct COffsetCount {
    int n[7] = {};
    explicit COffsetCount(const CChord& c) {
        for (int v = 0; v < 4; ++v)
            ++n[VoiceOffset(c, v)];
    }
};

// The tones the symbol names, as a set of offsets (bit o for offset o), and those of them that
// may be left out: a triad needs its root and third; the dominant seventh chord in root position
// may leave out its fifth; a ninth chord leaves out its fifth (and, with an added tone, the
// third that the added tone replaces).
void NamedTones(const CChord& c, unsigned& named, unsigned& optional) {
    named = optional = 0;
    switch (c.m_size) {
    case 2:
    case 3:
        named = 1u << 0 | 1u << 2 | 1u << 4;
        optional = 1u << 4;
        break;
    case 4:
        named = 1u << 0 | 1u << 2 | 1u << 4 | 1u << 6;
        if (c.m_extra == 3)
            named = (named & ~(1u << 2)) | 1u << 3; // the fourth replaces the third
        else if (c.m_extra == 5)
            named = (named & ~(1u << 4)) | 1u << 5; // the sixth replaces the fifth
        else if (c.m_root == 4 && c.m_inversion == 0)
            optional = 1u << 4;
        break;
    case 5:
        named = 1u << 0 | 1u << 2 | 1u << 6 | 1u << 1; // the fifth is always left out
        if (c.m_extra == 3 || c.m_extra == 5)
            named = (named & ~(1u << 2)) | 1u << c.m_extra;
        break;
    default:
        break;
    }
}

// 3. The chord sounds what its symbol names: every named tone but the ones a textbook may leave
// out, no tone it does not name, and the bass tone its inversion names.
std::uint8_t IncompleteChord(const CStrictView& s) {
    const CChord& c = s.C;
    unsigned named = 0, optional = 0;
    NamedTones(c, named, optional);
    std::uint8_t voices = 0;
    unsigned sounding = 0;
    for (int v = 0; v < 4; ++v) {
        const int o = VoiceOffset(c, v);
        sounding |= 1u << o;
        if (!(named & (1u << o)))
            voices |= VoiceBit(v); // a tone the symbol does not name
    }
    if (VoiceOffset(c, kBass) != Mod7(2 * c.m_inversion))
        voices |= VoiceBit(kBass); // the symbol names another inversion
    if ((named & ~optional & ~sounding) != 0)
        voices |= kWholeChord; // a tone the symbol names is missing
    return voices;
}

// 4. The leading tone, a seventh and a ninth are never doubled. A root-position triad on I, IV
// or V doubles its root or, less well but accepted, its fifth; never the third of a major
// triad. The closing tonic may instead triple its root beside the third.
std::uint8_t BadDoubling(const CStrictView& s) {
    const CChord& c = s.C;
    std::uint8_t voices = 0;
    int leadingTones = 0;
    for (int v = 0; v < 4; ++v)
        leadingTones += IsLeadingTone(c, v);
    int alteredSixths = 0;
    for (int v = 0; v < 4; ++v)
        alteredSixths += IsRaisedSixth(c, v) || IsLoweredSixth(c, v);
    const COffsetCount count(c);
    for (int v = 0; v < 4; ++v) {
        const int o = VoiceOffset(c, v);
        const bool dissonance = (c.m_size >= 4 && o == 6) || (c.m_size == 5 && o == 1);
        const bool altered = IsRaisedSixth(c, v) || IsLoweredSixth(c, v);
        if ((leadingTones > 1 && IsLeadingTone(c, v)) || (dissonance && count.n[o] > 1) ||
            (alteredSixths > 1 && altered))
            voices |= VoiceBit(v);
    }
    // A six-four chord doubles its bass, the fifth.
    if (IsSixFourChord(c) && count.n[4] != 2)
        voices |= kWholeChord;
    const bool principalTriad =
        c.m_size <= 3 && c.m_inversion == 0 && (c.m_root == 0 || c.m_root == 3 || c.m_root == 4);
    if (principalTriad) {
        const bool rootDoubled = count.n[0] == 2 && count.n[2] == 1 && count.n[4] == 1;
        const bool fifthDoubled = count.n[0] == 1 && count.n[2] == 1 && count.n[4] == 2;
        const bool minorThirdDoubled =
            count.n[0] == 1 && count.n[2] == 2 && count.n[4] == 1 &&
            Mod12(c.m_scale[Mod7(c.m_root + 2)] - c.m_scale[c.m_root]) == 3;
        const bool rootTripled = count.n[0] == 3 && count.n[2] == 1;
        if (!rootDoubled && !fifthDoubled && !minorThirdDoubled &&
            !(rootTripled && c.m_root == 0 && s.lastChord))
            voices |= kWholeChord;
    }
    return voices;
}

// ---- Succession rules ------------------------------------------------------------------------

// 5. The leading tone of a dominant chord going to I rises to the tonic; only in an inner voice
// of V or V7 in root position going to I in root position may it fall to the fifth.
std::uint8_t LeadingToneNotResolved(const CStrictView& s) {
    if (!s.P || !IsDominantChord(*s.P))
        return 0;
    const CChord& p = *s.P;
    // In the deceptive cadence the leading tone rises to the tonic in every voice.
    if (s.C.m_root == 5) {
        std::uint8_t voices = 0;
        for (int v = 0; v < 4; ++v)
            if (IsLeadingTone(p, v) && s.motion[v].move != 1)
                voices |= VoiceBit(v);
        return voices;
    }
    if (s.C.m_root != 0)
        return 0;
    const bool rootPositionV = p.m_root == 4 && p.m_inversion == 0 && p.m_size <= 4;
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        if (!IsLeadingTone(p, v))
            continue;
        const int move = s.motion[v].move;
        if (move == 1)
            continue;
        const bool inner = v == kTenor || v == kAlto;
        if (inner && rootPositionV && s.C.m_inversion == 0 && move < 0 && VoiceOffset(s.C, v) == 4)
            continue;
        voices |= VoiceBit(v);
    }
    return voices;
}

// 6. A seventh or a ninth goes down by step (one or two semitones, to the next lower degree) or
// is held at its pitch.
// The added fourth is a dissonance too, and goes down by step (it is never held).
std::uint8_t DissonanceNotResolved(const CStrictView& s) {
    if (!s.P || s.P->m_size < 4)
        return 0;
    const CChord& p = *s.P;
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        const int o = VoiceOffset(p, v);
        const bool fourth = p.m_extra == 3 && o == 3;
        if (o != 6 && !(p.m_size == 5 && o == 1) && !fourth)
            continue;
        const int move = s.motion[v].move;
        const bool held = move == 0 && !fourth;
        const bool stepDown =
            (move == -1 || move == -2) && s.C.m_voiceDegree[v] == Mod7(p.m_voiceDegree[v] - 1);
        if (!held && !stepDown)
            voices |= VoiceBit(v);
    }
    return voices;
}

// 7. A dominant chord does not go back to a subdominant chord (II, IV); V to VI is fine.
std::uint8_t DominantToSubdominant(const CStrictView& s) {
    if (!s.P || !IsDominantChord(*s.P))
        return 0;
    return s.C.m_root == 1 || s.C.m_root == 3 ? kWholeChord : 0;
}

// 8. In minor, a dominant chord that goes to a tonic chord or to VI sings the raised seventh
// degree, never the natural one.
std::uint8_t NaturalSeventhToTonic(const CStrictView& s) {
    if (!s.P || s.context.mode == 0 || !IsDominantChord(*s.P) ||
        (s.C.m_root != 0 && s.C.m_root != 5))
        return 0;
    const CChord& p = *s.P;
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v)
        if (p.m_voiceDegree[v] == 6 && p.m_voices[v].m_pitch == (p.m_tonic + 10) % 12)
            voices |= VoiceBit(v);
    return voices;
}

// 9. No voice leaps a seventh or more than an octave, or by an augmented interval; the inner
// voices leap at most a fifth; after a leap larger than a fourth the soprano turns back by step.
std::uint8_t BadLeaps(const CStrictView& s) {
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        const int semitones = std::abs(s.motion[v].move);
        const int steps = std::abs(s.motion[v].step);
        const bool seventh = steps == 6 && semitones >= 9 && semitones <= 11;
        const bool augmented =
            steps > 0 && semitones == kAugmentedSemitones[static_cast<std::size_t>(steps)];
        const bool innerLeap = (v == kTenor || v == kAlto) && semitones > 7;
        const bool diminishedOctave = steps == 0 && semitones == 11;
        if (semitones > 12 || seventh || augmented || innerLeap || diminishedOctave)
            voices |= VoiceBit(v);
    }
    return voices;
}
// A diminished fourth, fifth or seventh.
bool IsDiminishedLeap(const CVoiceMotion& m) {
    const int semitones = std::abs(m.move), steps = std::abs(m.step);
    return (steps == 3 && semitones == 4) || (steps == 4 && semitones == 6) ||
           (steps == 6 && semitones == 9);
}
// After a diminished leap the voice turns back by step, inside the interval.
std::uint8_t DiminishedLeapNotTurned(const CStrictView& s) {
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        const CVoiceMotion leap = Motion(*s.PP, *s.P, v);
        if (!IsDiminishedLeap(leap))
            continue;
        const int next = s.motion[v].move;
        if (!(Sign(next) == -leap.dir && std::abs(next) <= 2))
            voices |= VoiceBit(v);
    }
    return voices;
}
bool SopranoLeapNotAnswered(const CStrictView& s) {
    const int leap = s.P->GetNote(kSoprano) - s.PP->GetNote(kSoprano);
    const int next = s.motion[kSoprano].move;
    return std::abs(leap) > 5 && !(Sign(next) == -Sign(leap) && std::abs(next) <= 2);
}
std::uint8_t BadMelody(const CStrictView& s) {
    if (!s.P)
        return 0;
    std::uint8_t voices = BadLeaps(s);
    if (s.PP && SopranoLeapNotAnswered(s))
        voices |= VoiceBit(kSoprano);
    if (s.PP)
        voices |= DiminishedLeapNotTurned(s);
    return voices;
}

// Is chord x, between a and b, a six-four chord of one of the three textbook kinds?
bool SixFourExplained(const CChord* a, const CChord& x, const CChord& b, bool xOnStrongBeat) {
    const int xBass = x.GetNote(kBass), bBass = b.GetNote(kBass);
    // Cadential: I six-four on the strong beat, then V or V7 in root position over its bass.
    if (x.m_root == 0 && xOnStrongBeat && b.m_root == 4 && b.m_inversion == 0 &&
        (b.m_size == 3 || b.m_size == 4) && b.m_voices[kBass].m_pitch == x.m_voices[kBass].m_pitch)
        return true;
    if (!a || a->m_root != b.m_root)
        return false;
    const int aBass = a->GetNote(kBass);
    // Auxiliary: the bass holds its note under one harmony.
    if (aBass == xBass && xBass == bBass)
        return true;
    // Passing: the bass goes by step through the six-four chord from one position of the
    // harmony to another.
    const CVoiceMotion in = Motion(*a, x, kBass), out = Motion(x, b, kBass);
    return std::abs(in.step) == 1 && std::abs(in.move) <= 2 && std::abs(out.step) == 1 &&
           std::abs(out.move) <= 2 && in.dir == out.dir && in.dir != 0;
}

// The six-four chord before, judged between its neighbours; one that opens the progression or
// stands on another degree than I, IV or V is refused at its own position, once.
bool SixFourBetweenItsNeighboursRefused(const CStrictView& s) {
    return IsSixFourChord(*s.P) && IsPrincipalSixFour(*s.P) && s.index >= 2 &&
           !SixFourExplained(s.PP, *s.P, s.C, StrongBeatAt(s.context, s.index - 1));
}

// 10. A six-four chord is cadential, passing or auxiliary, and neither opens nor ends.
// Only I, IV and V stand as six-four chords.
std::uint8_t SixFourMisused(const CStrictView& s) {
    if (IsSixFourChord(s.C) && (s.index == 0 || s.lastChord || !IsPrincipalSixFour(s.C)))
        return kWholeChord;
    // The chord before is judged now that its successor is known (a six-four that opened the
    // progression was refused at its own position).
    if (s.PP && SixFourBetweenItsNeighboursRefused(s))
        return kWholeChord;
    return 0;
}

// 11. The bass does not repeat its note over the bar line into the strong beat.
std::uint8_t BassRepeatedIntoStrongBeat(const CStrictView& s) {
    return s.P && s.strongBeat && s.motion[kBass].move == 0 ? VoiceBit(kBass) : 0;
}

// The soprano closes on the tonic from the second degree or from the leading tone, by step.
bool FinalSopranoSteps(const CStrictView& s) {
    const int move = s.motion[kSoprano].move;
    const int from = s.P->m_voiceDegree[kSoprano];
    return (from == 1 && (move == -1 || move == -2)) || (from == 6 && move == 1);
}
// Bass and soprano do not reach the last chord's octave or fifth in similar motion.
bool OuterVoicesIntoPerfectConsonance(const CStrictView& s) {
    const int outer = Mod12(s.C.GetNote(kSoprano) - s.C.GetNote(kBass));
    return (outer == 0 || outer == 7) && s.motion[kBass].dir != 0 &&
           s.motion[kBass].dir == s.motion[kSoprano].dir;
}

// 12. The first chord is I in root position. From three chords on the progression closes with
// an authentic cadence: V, V7 or VII7 to I in root position with the tonic in the soprano;
// shorter progressions end on I.
std::uint8_t WrongFrame(const CStrictView& s) {
    const CChord& c = s.C;
    std::uint8_t voices = 0;
    if (s.index == 0 && !(c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3))
        voices |= kWholeChord;
    if (s.lastChord) {
        if (s.context.count >= 3) {
            if (!IsClosingTonic(c) || !s.P || !IsAuthenticCadenceChord(*s.P))
                voices |= kWholeChord;
            else if (!FinalSopranoSteps(s))
                voices |= VoiceBit(kSoprano);
            if (s.P && OuterVoicesIntoPerfectConsonance(s))
                voices |= VoiceBit(kBass) | VoiceBit(kSoprano);
        } else if (!(c.m_root == 0 && c.m_size <= 3 && c.m_inversion <= 1)) {
            voices |= kWholeChord;
        }
        // The outer voices come to the last chord by no octaves or fifths in similar motion.
        if (s.P) {
            const auto outer = [](const CChord& x) {
                return Mod12(x.GetNote(kSoprano) - x.GetNote(kBass));
            };
            const int before = outer(*s.P), after = outer(c);
            const int bass = s.motion[kBass].move, soprano = s.motion[kSoprano].move;
            if (before == after && (after == 0 || after == 7) && bass * soprano > 0)
                voices |= VoiceBit(kBass) | VoiceBit(kSoprano);
        }
    }
    return voices;
}

// 13. Leaps are exceptions: two upper voices leaping (by more than a fourth) at once, other
// than in a change of position within one harmony, is no smooth connection.
std::uint8_t RoughConnection(const CStrictView& s) {
    if (!s.P || s.P->m_root == s.C.m_root)
        return 0;
    std::uint8_t voices = 0;
    int leaps = 0;
    for (int v = kTenor; v <= kSoprano; ++v)
        if (std::abs(s.motion[v].move) > 5) {
            voices |= VoiceBit(v);
            ++leaps;
        }
    return leaps >= 2 ? voices : 0;
}

// 14. The altered sixth keeps its tendency: the raised sixth of melodic minor rises by step to
// the raised seventh, the lowered sixth of harmonic major falls by a semitone to the fifth;
// either may be held into the next chord. (Neither is doubled: rule 4.)
std::uint8_t AlteredSixthAstray(const CStrictView& s) {
    if (!s.P)
        return 0;
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        const int move = s.motion[v].move;
        if (move == 0)
            continue;
        if (IsRaisedSixth(*s.P, v) && !(move == 2 && IsLeadingTone(s.C, v)))
            voices |= VoiceBit(v);
        if (IsLoweredSixth(*s.P, v) && !(move == -1 && s.C.m_voiceDegree[v] == 4))
            voices |= VoiceBit(v);
    }
    return voices;
}

// 15. The seventh of a seventh chord other than V7 is prepared: the voice that sings it held
// it in the chord before, or (a passing seventh) stepped down to it from the root of the same
// harmony.
std::uint8_t SeventhNotPrepared(const CStrictView& s) {
    if (!NeedsPreparedSeventh(s.C))
        return 0;
    std::uint8_t voices = 0;
    for (int v = 0; v < 4; ++v) {
        if (VoiceOffset(s.C, v) != 6)
            continue;
        if (!s.P) {
            voices |= VoiceBit(v);
            continue;
        }
        const int move = s.motion[v].move;
        const bool passing =
            s.P->m_root == s.C.m_root && VoiceOffset(*s.P, v) == 0 && move < 0 && move >= -2;
        if (move != 0 && !passing)
            voices |= VoiceBit(v);
    }
    return voices;
}

// 16. The soprano sings no note more than twice in a row.
std::uint8_t SopranoStands(const CStrictView& s) {
    if (!s.PP)
        return 0;
    const int note = s.C.GetNote(kSoprano);
    return note == s.P->GetNote(kSoprano) && note == s.PP->GetNote(kSoprano) ? VoiceBit(kSoprano)
                                                                             : 0;
}

struct CStrictRuleRow {
    EStrictRule rule;
    const char* russian;
    const char* english;
    bool chordAlone;                             // judges one chord, not a succession
    std::uint8_t (*refuses)(const CStrictView&); // the voices at fault; 0 when it passes
};

// clang-format off
constexpr std::array<CStrictRuleRow, kStrictRuleCount> kStrictRules = {{
    {EStrictRule::kVoiceRanges, "диапазон голосов", "voice ranges", true, OutOfRange},
    {EStrictRule::kSpacing, "расстояние между голосами", "spacing", true, TooWidelySpaced},
    {EStrictRule::kCompleteChord, "полнота аккорда", "complete chord", true, IncompleteChord},
    {EStrictRule::kDoubling, "удвоение", "doubling", true, BadDoubling},
    {EStrictRule::kLeadingTone, "разрешение вводного тона", "leading tone", false,
     LeadingToneNotResolved},
    {EStrictRule::kSeventhResolution, "разрешение септимы и ноны", "sevenths and ninths resolve",
     false, DissonanceNotResolved},
    {EStrictRule::kFunctionalOrder, "доминанта не переходит в субдоминанту",
     "dominant to subdominant", false, DominantToSubdominant},
    {EStrictRule::kRaisedSeventhInMinor, "повышенная VII ступень в миноре",
     "raised seventh in minor", false, NaturalSeventhToTonic},
    {EStrictRule::kMelody, "мелодические скачки", "melodic leaps", false, BadMelody},
    {EStrictRule::kSixFourUse, "квартсекстаккорд", "six-four chord", false, SixFourMisused},
    {EStrictRule::kBassOverBarLine, "повтор баса через тактовую черту",
     "bass repeated over the bar line", false, BassRepeatedIntoStrongBeat},
    {EStrictRule::kBeginningAndEnd, "начало и каденция", "beginning and cadence", false,
     WrongFrame},
    {EStrictRule::kSmoothConnection, "плавное соединение", "smooth connection", false,
     RoughConnection},
    {EStrictRule::kAlteredSixth, "тяготение альтерированной VI ступени", "altered sixth degree",
     false, AlteredSixthAstray},
    {EStrictRule::kPreparedSeventh, "приготовление септимы", "prepared seventh", false,
     SeventhNotPrepared},
    {EStrictRule::kSopranoLine, "повторение звука в сопрано", "soprano repeats a note", false,
     SopranoStands},
}};
// clang-format on

constexpr bool RowsInRuleOrder() {
    for (std::size_t i = 0; i < kStrictRules.size(); ++i)
        if (static_cast<std::size_t>(kStrictRules[i].rule) != i + 1)
            return false;
    return true;
}
static_assert(RowsInRuleOrder());

CStrictMask Faults(const CLeadingContext& context, int index, bool chordRules,
                   bool successionRules) {
    const CStrictView s(context, index);
    CStrictMask mask = 0;
    for (const CStrictRuleRow& row : kStrictRules)
        if ((row.chordAlone ? chordRules : successionRules) && row.refuses(s) != 0)
            mask |= StrictBit(row.rule);
    return mask;
}

} // namespace

bool IsSixFourChord(const CChord& c) {
    return c.m_size == 3 && c.m_inversion == 2;
}

bool IsPrincipalSixFour(const CChord& c) {
    return IsSixFourChord(c) && (c.m_root == 0 || c.m_root == 3 || c.m_root == 4);
}

namespace {
// I6/4 on the strong beat after II or IV, entered without a leap: the bass by less than a
// third, the upper voices by less than a fourth (an octave is no leap).
bool ApproachesCadentialSixFour(const CChord& before, const CChord& c, bool strongBeat) {
    if (!strongBeat || c.m_root != 0 || !IsSixFourChord(c) ||
        (before.m_root != 1 && before.m_root != 3))
        return false;
    for (int v = 0; v < 4; ++v) {
        const int move = std::abs(Motion(before, c, v).move);
        if (move != 12 && move >= (v == kBass ? 3 : 5))
            return false;
    }
    return true;
}

// Hidden fifths and octaves between the outer voices are the strict style's only where the
// soprano leaps into them: a soprano that moves by step (the horn fifths of V - I, IV - I with
// the soprano falling 6-5) makes none, nor a bass that leaps an octave, nor a new position of
// one harmony. The checker reads them so in every style.
bool HiddenIntervalExempt(const CChord& before, const CChord& c) {
    const CVoiceMotion soprano = Motion(before, c, kSoprano);
    const int bass = Motion(before, c, kBass).move;
    return (std::abs(soprano.step) == 1 && std::abs(soprano.move) < 12) ||
           (bass != 0 && bass % 12 == 0) ||
           (before.m_root == c.m_root && before.m_size == c.m_size);
}

// Consecutive intervals as the strict style reads them: a pair of voices makes consecutive
// fifths, octaves, seconds or sevenths only by moving both; a voice that holds its note moves
// obliquely (I - I6 holding C4 and G4 in tenor and alto is no parallel). True where every pair
// that keeps such an interval from chord to chord has a voice that holds, so that the rulebook's
// refusal is lifted. Passing fifths into I6 are left to the rulebook.
bool KeptIntervalsOnlyHeld(const CChord& before, const CChord& c, bool last) {
    bool holds[4], any = false;
    for (int v = 0; v < 4; ++v) {
        holds[v] =
            before.GetNote(static_cast<std::int16_t>(v)) == c.GetNote(static_cast<std::int16_t>(v));
        any = any || holds[v];
    }
    if (!any)
        return false;
    bool held = false;
    for (const auto& [i, j] : kVoicePairs) {
        const int p = Mod7(before.m_voiceDegree[j] - before.m_voiceDegree[i]);
        const int q = Mod7(c.m_voiceDegree[j] - c.m_voiceDegree[i]);
        if (p != q || (p != 0 && p != 1 && p != 4 && p != 6) ||
            (p == 0 && last && i == kBass && j == kSoprano))
            continue;
        if (!holds[i] && !holds[j])
            return false;
        held = true;
    }
    return held;
}
} // namespace

bool IsCadentialSixFour(const CChord& before, const CChord& c, const CChord& after,
                        bool strongBeat) {
    return ApproachesCadentialSixFour(before, c, strongBeat) && after.m_root == 4 &&
           after.m_inversion == 0 && (after.m_size == 3 || after.m_size == 4) &&
           after.m_voices[kBass].m_pitch == c.m_voices[kBass].m_pitch;
}

namespace {

// Which of the rulebook's refusals among `asked` the strict style lifts for the succession into
// chord `index`: the approach to the cadential six-four and, with the licences, the exempt
// hidden intervals and intervals kept by a held voice.
CRuleMask LiftedInStrictStyle(const CLeadingContext& context, int index, EStrictReading reading,
                              CRuleMask asked) {
    if (index < 1)
        return 0;
    const CChord& before = context.chords[index - 1];
    const CChord& c = context.chords[index];
    CRuleMask lifted = 0;
    const CRuleMask beat = RuleBit(EVoiceRule::kSixFourApproachAndBeat);
    if ((asked & beat) && ApproachesCadentialSixFour(before, c, StrongBeatAt(context, index)))
        lifted |= beat;
    if (reading == EStrictReading::kModel)
        return lifted;
    const CRuleMask hidden = RuleBit(EVoiceRule::kHiddenFifthsAndOctaves);
    if ((asked & hidden) && HiddenIntervalExempt(before, c))
        lifted |= hidden;
    const CRuleMask consecutive = RuleBit(EVoiceRule::kConsecutiveIntervals);
    if ((asked & consecutive) && KeptIntervalsOnlyHeld(before, c, index == context.count - 1))
        lifted |= consecutive;
    return lifted;
}

} // namespace

CRuleMask FindRulebookFaultsInStrictStyle(const CLeadingContext& context, int index,
                                          EStrictReading reading) {
    const CRuleMask rules = FindAllVoiceLeadingFaults(context, index);
    return rules & ~LiftedInStrictStyle(context, index, reading, rules);
}

bool RulebookAcceptsInStrictStyle(const CLeadingContext& context, int index,
                                  EStrictReading reading) {
    const EVoiceRule first = QuickVoiceLeadingFault(context, index);
    if (first == EVoiceRule::kNone)
        return true;
    // A refusal is lifted only by the approach to the cadential six-four and, with the
    // licences, the exempt hidden intervals and intervals kept by a held voice: the other rules
    // are walked again only where one of them applies (most successions refused are none).
    const CRuleMask liftable =
        RuleBit(EVoiceRule::kSixFourApproachAndBeat) |
        (reading == EStrictReading::kLicences ? RuleBit(EVoiceRule::kHiddenFifthsAndOctaves) |
                                                    RuleBit(EVoiceRule::kConsecutiveIntervals)
                                              : 0);
    if (index < 1 || !(liftable & RuleBit(first)))
        return false;
    const CRuleMask lifted = LiftedInStrictStyle(context, index, reading, liftable);
    return lifted != 0 && CheckVoiceLeadingExcept(context, index, lifted);
}

bool NeedsPreparedSeventh(const CChord& c) {
    return c.m_size == 4 && c.m_root != 4;
}

bool IsRaisedSixth(const CChord& c, int v) {
    return c.m_minor && c.m_voiceDegree[v] == 5 && c.m_voices[v].m_pitch == (c.m_tonic + 9) % 12;
}

bool IsLoweredSixth(const CChord& c, int v) {
    return !c.m_minor && c.m_voiceDegree[v] == 5 && c.m_voices[v].m_pitch == (c.m_tonic + 8) % 12;
}

bool IsDominantChord(const CChord& c) {
    return c.m_root == 4 || c.m_root == 6;
}

bool IsAuthenticCadenceChord(const CChord& c) {
    if (c.m_extra != -1)
        return false;
    return (c.m_root == 4 && c.m_inversion == 0 && (c.m_size == 3 || c.m_size == 4)) ||
           (c.m_root == 6 && c.m_size == 4);
}

bool IsClosingTonic(const CChord& c) {
    return c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3 && c.m_voiceDegree[kSoprano] == 0;
}

const char* StrictRuleName(EStrictRule rule) {
    const auto i = static_cast<std::size_t>(rule);
    return i >= 1 && i <= kStrictRules.size() ? kStrictRules[i - 1].english : "no fault";
}

const char* StrictRuleNameRu(EStrictRule rule) {
    const auto i = static_cast<std::size_t>(rule);
    return i >= 1 && i <= kStrictRules.size() ? kStrictRules[i - 1].russian : "нет ошибки";
}

CStrictMask FindStrictChordFaults(const CLeadingContext& context, int index) {
    return Faults(context, index, true, false);
}

CStrictMask FindStrictSuccessionFaults(const CLeadingContext& context, int index) {
    return Faults(context, index, false, true);
}

bool StrictPairAccepts(const CLeadingContext& context, int index) {
    const CStrictView s(context, index, false);
    for (const CStrictRuleRow& row : kStrictRules)
        if (!row.chordAlone && row.refuses(s) != 0)
            return false;
    return true;
}

bool StrictLookBackAccepts(const CLeadingContext& context, int index) {
    if (index < 2)
        return true;
    const CStrictView s(context, index);
    return StrictLookBackAccepts(LookBackMotion(*s.PP, *s.P), *s.P, s.C) &&
           !SixFourBetweenItsNeighboursRefused(s);
}

CLookBackMotion LookBackMotion(const CChord& pp, const CChord& p) {
    CLookBackMotion m;
    m.sopranoLeap = p.GetNote(kSoprano) - pp.GetNote(kSoprano);
    for (int v = 0; v < 4; ++v) {
        const CVoiceMotion leap = Motion(pp, p, v);
        if (IsDiminishedLeap(leap)) {
            m.diminished |= VoiceBit(v);
            if (leap.dir < 0)
                m.falling |= VoiceBit(v);
        }
    }
    return m;
}

// The soprano's third equal note (SopranoStands), its turn after a leap
// (SopranoLeapNotAnswered) and the turn after a diminished leap (DiminishedLeapNotTurned), from
// the motion into p.
bool StrictLookBackAccepts(const CLookBackMotion& into, const CChord& p, const CChord& c) {
    const int next = c.GetNote(kSoprano) - p.GetNote(kSoprano);
    if (next == 0 && into.sopranoLeap == 0)
        return false;
    if (std::abs(into.sopranoLeap) > 5 &&
        !(Sign(next) == -Sign(into.sopranoLeap) && std::abs(next) <= 2))
        return false;
    for (int v = 0; v < 4; ++v) {
        if (!(into.diminished & VoiceBit(v)))
            continue;
        const int dir = into.falling & VoiceBit(v) ? -1 : 1;
        const int move =
            c.GetNote(static_cast<std::int16_t>(v)) - p.GetNote(static_cast<std::int16_t>(v));
        if (!(Sign(move) == -dir && std::abs(move) <= 2))
            return false;
    }
    return true;
}

CStrictMask FindStrictFaultMask(const CLeadingContext& context, int index) {
    return Faults(context, index, true, true);
}

void FindStrictFaults(const CLeadingContext& context, int index, std::vector<CStrictFinding>& out) {
    const CStrictView s(context, index);
    for (const CStrictRuleRow& row : kStrictRules) {
        const std::uint8_t voices = row.refuses(s);
        if (voices == 0)
            continue;
        CStrictFinding f;
        f.rule = row.rule;
        f.index = index;
        f.voices = static_cast<std::uint8_t>(voices & 0x0F);
        // Faults found on arrival that belong to an earlier chord.
        if (row.rule == EStrictRule::kSixFourUse && !IsSixFourChord(s.C))
            f.index = index - 1;
        if (row.rule == EStrictRule::kMelody && s.PP && SopranoLeapNotAnswered(s)) {
            // The leap that the soprano does not answer is the fault of the chord before.
            CStrictFinding turn = f;
            turn.index = index - 1;
            turn.voices = VoiceBit(kSoprano);
            f.voices = static_cast<std::uint8_t>(BadLeaps(s) | DiminishedLeapNotTurned(s));
            if (f.voices != 0)
                out.push_back(f);
            out.push_back(turn);
            continue;
        }
        if (row.rule == EStrictRule::kBeginningAndEnd && index > 0 && s.lastChord &&
            s.context.count >= 3 && IsClosingTonic(s.C))
            f.index = index - 1; // the cadence chord before the tonic is the wrong one
        out.push_back(f);
    }
}

std::vector<CStrictFinding> FindStrictFaults(const CLeadingContext& context) {
    std::vector<CStrictFinding> out;
    for (int i = 0; i < context.count; ++i)
        FindStrictFaults(context, i, out);
    return out;
}

} // namespace varto
