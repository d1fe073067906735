#include "VoiceLeading.h"

#include "generator/Motion.h"
#include "model/Degrees.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace varto {

namespace {

// Everything the rules ask about the motion from the previous chord P to the current chord C.
// The notes and directions come first; the step distances and the leap survey, which fewer
// rules need, are worked out by CompleteSteps().
struct CSuccession {
    const CChord& P;
    const CChord& C;
    int mode;
    bool strongBeat; // the current chord falls on the first beat of a bar
    bool lastChord;
    int noteP[4], noteC[4];
    int move[4];       // semitones, signed
    int dir[4];        // +1 up, -1 down, 0 kept
    int step[4] = {};  // scale steps within an octave, signed by the direction of the motion
    bool leap = false; // some voice leaps (the leap survey)

    CSuccession(const CLeadingContext& context, int index)
        : P(context.chords[index - 1]), C(context.chords[index]), mode(context.mode),
          strongBeat(StrongBeatAt(context, index)), lastChord(index == context.count - 1) {
        for (int v = 0; v < 4; ++v) {
            noteP[v] = P.GetNote(static_cast<std::int16_t>(v));
            noteC[v] = C.GetNote(static_cast<std::int16_t>(v));
            move[v] = noteC[v] - noteP[v];
            dir[v] = Sign(move[v]);
        }
    }

    void CompleteSteps() {
        for (int v = 0; v < 4; ++v) {
            // The degree difference, taken the way the voice actually moved: a voice that falls
            // from I to VII moves one step down, not six up.
            const int r = C.m_voiceDegree[v] - P.m_voiceDegree[v];
            step[v] = r * dir[v] < 0 ? dir[v] * (7 - std::abs(r)) : r;
            leap = leap || Leaps(v);
        }
    }

    // A fourth or more by at least five semitones; for the bass a third by at least three
    // semitones is a leap too. A voice that moves by an octave does not leap.
    bool Leaps(int v) const {
        const int steps = std::abs(step[v]), semitones = std::abs(move[v]);
        return (steps >= 3 && semitones >= 5) || (v == kBass && steps >= 2 && semitones >= 3);
    }

    int deg(const CChord& x, int v) const { return x.m_voiceDegree[v]; }
    int pc(const CChord& x, int v) const { return x.m_voices[v].m_pitch; }
    // The interval from voice i up to voice j in steps, within an octave: 0 unison or octave,
    // 4 fifth, 6 seventh...
    int ivl(const CChord& x, int i, int j) const { return Mod7(deg(x, j) - deg(x, i)); }
    // What the voice sings in the chord: 0 root, 2 third, 4 fifth, 6 seventh, 1 ninth.
    int pos(const CChord& x, int v) const { return Mod7(deg(x, v) - x.m_root); }
};

// 2. The full close (I in root position, root in the soprano) is kept for the end.
bool ClosingTonicBeforeTheEnd(const CSuccession& s) {
    return !s.lastChord && s.C.m_root == 0 && s.C.m_inversion == 0 && s.C.m_melody == 0;
}

// 3. II does not go to IV.
bool IIToIV(const CSuccession& s) {
    return s.P.m_root == 1 && s.C.m_root == 3;
}

// 4. Across the bar line the harmony changes, and V and VII do not stand in for each other.
bool HarmonyHeldIntoStrongBeat(const CSuccession& s) {
    if (!s.strongBeat)
        return false;
    const int from = s.P.m_root, to = s.C.m_root;
    return to == from || (from == 4 && to == 6) || (from == 6 && to == 4);
}

// 5. In major, once the lowered sixth degree has sounded, the next chord does not bring back
// the natural sixth (the step from the natural to the lowered sixth is fine).
bool LoweredSixthRaisedBack(const CSuccession& s) {
    return s.mode == 0 && HasToneOfDegree(s.P, 5) && HasToneOfDegree(s.C, 5) &&
           s.P.m_scale[5] == (s.P.m_tonic + 8) % 12 && s.C.m_scale[5] == (s.C.m_tonic + 9) % 12;
}

// 6. Some voice moves against the others or holds while they move.
bool AllVoicesOneWay(const CSuccession& s) {
    return s.dir[0] == s.dir[1] && s.dir[1] == s.dir[2] && s.dir[2] == s.dir[3];
}

// 7. Neighbouring voices neither cross within the chord nor pass the other's previous note.
bool VoicesCrossOrOverlap(const CSuccession& s) {
    for (int v = 0; v < 3; ++v)
        if (s.noteC[v] > s.noteC[v + 1] || s.noteC[v] > s.noteP[v + 1] ||
            s.noteP[v] > s.noteC[v + 1])
            return true;
    return false;
}

// 8. The bass moves by an octave at most and does not fall by a seventh.
bool BadBassMotion(const CSuccession& s) {
    const int m = s.move[kBass];
    return std::abs(m) > 12 || (m >= -11 && m <= -10);
}

// 9. No voice moves by an augmented interval.
bool AugmentedMelodicInterval(const CSuccession& s) {
    for (int v = 0; v < 4; ++v)
        if (std::abs(s.move[v]) ==
            kAugmentedSemitones[static_cast<std::size_t>(std::abs(s.step[v]))])
            return true;
    return false;
}

// 10. A degree that one voice sang may not come back altered in another voice (nor the reverse),
// unless the change stays within one voice: both voices on one pitch in either chord.
bool FalseRelation(const CSuccession& s) {
    for (auto [i, j] : kVoicePairs) {
        const bool pairSharesPitch = s.pc(s.C, i) == s.pc(s.C, j) || s.pc(s.P, i) == s.pc(s.P, j);
        if (pairSharesPitch)
            continue;
        if (s.deg(s.C, i) == s.deg(s.P, j) && s.pc(s.C, i) != s.pc(s.P, j))
            return true;
        if (s.deg(s.P, i) == s.deg(s.C, j) && s.pc(s.P, i) != s.pc(s.C, j))
            return true;
    }
    return false;
}

// The one consecutive fifth allowed: from V six-four (or four-three) to the complete tonic sixth
// chord, passing on a weak beat without leaps.
bool PassingFifthsAllowed(const CSuccession& s) {
    return !s.strongBeat && !s.leap && s.P.m_root == 4 && s.P.m_inversion == 2 && s.C.m_root == 0 &&
           s.C.m_size == 3 && s.C.m_inversion == 1;
}

// 12. No pair of voices keeps an octave (unison), a fifth, a second or a seventh, however it
// gets there; bass and soprano may go in octaves into the last chord.
bool ConsecutiveIntervals(const CSuccession& s) {
    for (auto [i, j] : kVoicePairs) {
        const int p = s.ivl(s.P, i, j), c = s.ivl(s.C, i, j);
        if (p == 0 && c == 0 && !(s.lastChord && i == kBass && j == kSoprano))
            return true;
        if (p == 4 && c == 4 && !PassingFifthsAllowed(s))
            return true;
        if ((p == 1 && c == 1) || (p == 6 && c == 6))
            return true;
    }
    return false;
}

// 13. The outer voices do not reach (or hold) a fifth or an octave in the same direction; the
// octave is allowed into the last chord.
bool HiddenFifthOrOctave(const CSuccession& s) {
    if (s.dir[kBass] != s.dir[kSoprano])
        return false;
    const int outer = s.ivl(s.C, kBass, kSoprano);
    return outer == 4 || (outer == 0 && !s.lastChord);
}

// 14. A seventh is not reached by a rising third, and is left by holding its degree or falling
// one step.
bool SeventhMistreated(const CSuccession& s) {
    for (int v = 0; v < 4; ++v) {
        if (s.pos(s.C, v) == 6 && s.step[v] == 2)
            return true;
        if (s.pos(s.P, v) == 6 && s.step[v] != 0 && s.step[v] != -1)
            return true;
    }
    return false;
}

bool IsSixFour(const CChord& c) {
    return c.m_size == 3 && c.m_inversion == 2;
}

// 15. A six-four chord passes on a weak beat and is entered without a leap.
bool SixFourLeapedIntoOrStressed(const CSuccession& s) {
    return IsSixFour(s.C) && (s.leap || s.strongBeat);
}

// 16. A six-four chord is left without a leap.
bool SixFourLeftByLeap(const CSuccession& s) {
    return IsSixFour(s.P) && s.leap;
}

// 17. No augmented triad (III of harmonic minor, VI of harmonic major), by the chord's own scale.
bool AugmentedTriad(const CSuccession& s) {
    const CChord& c = s.C;
    return FifthSemitones(c) == 8;
}

// 18. No two voices of a seventh chord a minor second (or a minor ninth...) apart.
bool MinorSecondInSeventhChord(const CSuccession& s) {
    if (s.C.m_size != 4)
        return false;
    for (int i = 3; i >= 1; --i)
        for (int j = i - 1; j >= 0; --j)
            if (Mod12(s.noteC[i] - s.noteC[j]) == 1)
                return true;
    return false;
}

struct CRefusal {
    EVoiceRule rule;
    bool (*refuses)(const CSuccession&);
};

// The refusals in the order of the rulebook, which names the first rule that refuses. The first
// chord (1) is never tested, and the leap survey (11) only works out CSuccession::leap.
constexpr std::array<CRefusal, 16> kRulebook = {{
    {EVoiceRule::kClosingTonicKeptForTheEnd, ClosingTonicBeforeTheEnd},
    {EVoiceRule::kNoIIToIV, IIToIV},
    {EVoiceRule::kNewHarmonyOnStrongBeat, HarmonyHeldIntoStrongBeat},
    {EVoiceRule::kLoweredSixthNotRaisedBack, LoweredSixthRaisedBack},
    {EVoiceRule::kAllVoicesOneWay, AllVoicesOneWay},
    {EVoiceRule::kCrossingOrOverlapping, VoicesCrossOrOverlap},
    {EVoiceRule::kBassMotion, BadBassMotion},
    {EVoiceRule::kAugmentedMelodicInterval, AugmentedMelodicInterval},
    {EVoiceRule::kFalseRelation, FalseRelation},
    {EVoiceRule::kConsecutiveIntervals, ConsecutiveIntervals},
    {EVoiceRule::kHiddenFifthsAndOctaves, HiddenFifthOrOctave},
    {EVoiceRule::kSevenths, SeventhMistreated},
    {EVoiceRule::kSixFourApproachAndBeat, SixFourLeapedIntoOrStressed},
    {EVoiceRule::kSixFourDeparture, SixFourLeftByLeap},
    {EVoiceRule::kAugmentedTriad, AugmentedTriad},
    {EVoiceRule::kMinorSecondInSeventhChord, MinorSecondInSeventhChord},
}};

// The same rules for the yes-or-no answer, which the builder asks thousands of times: the
// cheapest and most often refusing first, since nine candidates in ten are refused. The rules
// have no effects, so the order never changes the answer. The first group needs only the notes;
// the second needs the step distances and the leap survey.
constexpr std::array<CRefusal, 9> kQuickRefusals = {{
    {EVoiceRule::kAllVoicesOneWay, AllVoicesOneWay},
    {EVoiceRule::kCrossingOrOverlapping, VoicesCrossOrOverlap},
    {EVoiceRule::kNewHarmonyOnStrongBeat, HarmonyHeldIntoStrongBeat},
    {EVoiceRule::kNoIIToIV, IIToIV},
    {EVoiceRule::kClosingTonicKeptForTheEnd, ClosingTonicBeforeTheEnd},
    {EVoiceRule::kBassMotion, BadBassMotion},
    {EVoiceRule::kHiddenFifthsAndOctaves, HiddenFifthOrOctave},
    {EVoiceRule::kAugmentedTriad, AugmentedTriad},
    {EVoiceRule::kLoweredSixthNotRaisedBack, LoweredSixthRaisedBack},
}};
constexpr std::array<CRefusal, 7> kStepRefusals = {{
    {EVoiceRule::kSevenths, SeventhMistreated},
    {EVoiceRule::kConsecutiveIntervals, ConsecutiveIntervals},
    {EVoiceRule::kAugmentedMelodicInterval, AugmentedMelodicInterval},
    {EVoiceRule::kSixFourApproachAndBeat, SixFourLeapedIntoOrStressed},
    {EVoiceRule::kSixFourDeparture, SixFourLeftByLeap},
    {EVoiceRule::kFalseRelation, FalseRelation},
    {EVoiceRule::kMinorSecondInSeventhChord, MinorSecondInSeventhChord},
}};

// The two orders hold the same rules, each once.
constexpr bool SameRules() {
    CRuleMask book = 0, quick = 0;
    for (const CRefusal& r : kRulebook)
        book |= RuleBit(r.rule);
    for (const CRefusal& r : kQuickRefusals)
        quick |= RuleBit(r.rule);
    for (const CRefusal& r : kStepRefusals)
        quick |= RuleBit(r.rule);
    return book == quick && kRulebook.size() == kQuickRefusals.size() + kStepRefusals.size();
}
static_assert(SameRules());

// Walks a table with each call known at compile time, so that the rules inline.
template <const auto& Table, std::size_t... I>
EVoiceRule FirstRefusal(const CSuccession& s, std::index_sequence<I...>) {
    EVoiceRule found = EVoiceRule::kNone;
    (void)((Table[I].refuses(s) ? (found = Table[I].rule, true) : false) || ...);
    return found;
}
template <const auto& Table> EVoiceRule FirstRefusal(const CSuccession& s) {
    return FirstRefusal<Table>(s, std::make_index_sequence<Table.size()>());
}

// The same walk, passing over the rules of `lifted`.
template <const auto& Table, std::size_t... I>
bool AnyRefusal(const CSuccession& s, CRuleMask lifted, std::index_sequence<I...>) {
    return ((!(lifted & RuleBit(Table[I].rule)) && Table[I].refuses(s)) || ...);
}
template <const auto& Table> bool AnyRefusal(const CSuccession& s, CRuleMask lifted) {
    return AnyRefusal<Table>(s, lifted, std::make_index_sequence<Table.size()>());
}

} // namespace

EVoiceRule FindVoiceLeadingFault(const CLeadingContext& context, int index) {
    if (index == 0)
        return EVoiceRule::kNone; // the first chord follows nothing
    CSuccession s(context, index);
    s.CompleteSteps();
    return FirstRefusal<kRulebook>(s);
}

bool CheckVoiceLeading(const CLeadingContext& context, int index) {
    return QuickVoiceLeadingFault(context, index) == EVoiceRule::kNone;
}

EVoiceRule QuickVoiceLeadingFault(const CLeadingContext& context, int index) {
    if (index == 0)
        return EVoiceRule::kNone;
    CSuccession s(context, index);
    if (const EVoiceRule r = FirstRefusal<kQuickRefusals>(s); r != EVoiceRule::kNone)
        return r;
    s.CompleteSteps();
    return FirstRefusal<kStepRefusals>(s);
}

bool CheckVoiceLeadingExcept(const CLeadingContext& context, int index, CRuleMask lifted) {
    if (index == 0)
        return true;
    CSuccession s(context, index);
    if (AnyRefusal<kQuickRefusals>(s, lifted))
        return false;
    s.CompleteSteps();
    return !AnyRefusal<kStepRefusals>(s, lifted);
}

CRuleMask FindAllVoiceLeadingFaults(const CLeadingContext& context, int index) {
    if (index == 0)
        return 0;
    CSuccession s(context, index);
    s.CompleteSteps();
    CRuleMask mask = 0;
    for (const CRefusal& r : kRulebook)
        if (r.refuses(s))
            mask |= RuleBit(r.rule);
    return mask;
}

bool StrongBeatAt(const CLeadingContext& context, int index) {
    return context.strongBeats ? context.strongBeats[index] : IsStrongBeat(index, context.meter);
}

const char* RuleName(EVoiceRule rule) {
    switch (rule) {
    case EVoiceRule::kNone:
        return "no fault";
    case EVoiceRule::kFirstChord:
        return "first chord";
    case EVoiceRule::kClosingTonicKeptForTheEnd:
        return "closing tonic kept for the end";
    case EVoiceRule::kNoIIToIV:
        return "II to IV";
    case EVoiceRule::kNewHarmonyOnStrongBeat:
        return "new harmony on the strong beat";
    case EVoiceRule::kLoweredSixthNotRaisedBack:
        return "lowered sixth degree not raised back";
    case EVoiceRule::kAllVoicesOneWay:
        return "all voices one way";
    case EVoiceRule::kCrossingOrOverlapping:
        return "crossing or overlapping voices";
    case EVoiceRule::kBassMotion:
        return "bass motion";
    case EVoiceRule::kAugmentedMelodicInterval:
        return "augmented melodic interval";
    case EVoiceRule::kFalseRelation:
        return "false relation";
    case EVoiceRule::kLeapSurvey:
        return "leap survey";
    case EVoiceRule::kConsecutiveIntervals:
        return "consecutive intervals";
    case EVoiceRule::kHiddenFifthsAndOctaves:
        return "hidden fifths and octaves in the outer voices";
    case EVoiceRule::kSevenths:
        return "treatment of sevenths";
    case EVoiceRule::kSixFourApproachAndBeat:
        return "six-four chord: approach and beat";
    case EVoiceRule::kSixFourDeparture:
        return "six-four chord: departure";
    case EVoiceRule::kAugmentedTriad:
        return "augmented triad";
    case EVoiceRule::kMinorSecondInSeventhChord:
        return "minor second in a seventh chord";
    }
    return "unknown rule";
}

const char* RuleNameRu(EVoiceRule rule) {
    switch (rule) {
    case EVoiceRule::kNone:
        return "нет ошибки";
    case EVoiceRule::kFirstChord:
        return "первый аккорд";
    case EVoiceRule::kClosingTonicKeptForTheEnd:
        return "заключительная тоника до конца";
    case EVoiceRule::kNoIIToIV:
        return "II ступень перед IV";
    case EVoiceRule::kNewHarmonyOnStrongBeat:
        return "смена гармонии на сильной доле";
    case EVoiceRule::kLoweredSixthNotRaisedBack:
        return "пониженная VI ступень не восстанавливается";
    case EVoiceRule::kAllVoicesOneWay:
        return "все голоса в одном направлении";
    case EVoiceRule::kCrossingOrOverlapping:
        return "перекрещивание или перекрытие голосов";
    case EVoiceRule::kBassMotion:
        return "ход баса";
    case EVoiceRule::kAugmentedMelodicInterval:
        return "ход на увеличенный интервал";
    case EVoiceRule::kFalseRelation:
        return "переченье";
    case EVoiceRule::kLeapSurvey:
        return "скачки";
    case EVoiceRule::kConsecutiveIntervals:
        return "параллельные интервалы";
    case EVoiceRule::kHiddenFifthsAndOctaves:
        return "скрытые квинты и октавы в крайних голосах";
    case EVoiceRule::kSevenths:
        return "приготовление и разрешение септимы";
    case EVoiceRule::kSixFourApproachAndBeat:
        return "квартсекстаккорд: вступление и доля";
    case EVoiceRule::kSixFourDeparture:
        return "квартсекстаккорд: уход";
    case EVoiceRule::kAugmentedTriad:
        return "увеличенное трезвучие";
    case EVoiceRule::kMinorSecondInSeventhChord:
        return "малая секунда в септаккорде";
    }
    return "неизвестное правило";
}

} // namespace varto
