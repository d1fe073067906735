/*
 * Judges a succession of two voiced chords and lists the faults with the voices they lie in. The
 * progression form of ReportVoiceLeadingFaults builds a CSuccessionPlace and hands it to the other
 * form, which measures the motion once in a CMotion and passes that to the reporters whose rule is
 * in the mask. The reporters share nothing but this read-only CMotion and the output vector, so
 * they do not depend on one another; the table alone fixes the order of the faults.
 */
#include "generator/VoiceLeadingReport.h"

#include "generator/Motion.h"
#include "model/Degrees.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace varto {

namespace {

std::uint8_t Bit(int v) {
    return static_cast<std::uint8_t>(1u << v);
}
std::uint8_t Bits(int i, int j) {
    return static_cast<std::uint8_t>(Bit(i) | Bit(j));
}

// The quantities of the rulebook for one succession: each voice's motion in semitones, its
// direction, its step distance, and which voices leap.
class CMotion {
public:
    explicit CMotion(const CSuccessionPlace& place)
        : P(*place.previous), C(*place.current), m_place(place) {
        for (int v = 0; v < 4; ++v) {
            noteP[v] = P.GetNote(static_cast<std::int16_t>(v));
            noteC[v] = C.GetNote(static_cast<std::int16_t>(v));
            move[v] = noteC[v] - noteP[v];
            dir[v] = Sign(move[v]);
            const int r = C.m_voiceDegree[v] - P.m_voiceDegree[v];
            // Degrees wrap at the octave, so when the degree difference points against the real
            // motion the distance is its complement: from degree 6 up to degree 0, r is -6 and dir
            // 1, which gives 1 * (7 - 6) = 1 step up. Whole octaves drop out: an octave on one
            // degree is step 0, a tenth is step 2.
            step[v] = r * dir[v] < 0 ? dir[v] * (7 - std::abs(r)) : r;
            const int steps = std::abs(step[v]), semitones = std::abs(move[v]);
            // Both measures must agree: a fourth of at least 5 semitones is a leap in any voice, a
            // third of at least 3 semitones only in the bass. An octave on one degree has step 0
            // and is not counted.
            if ((steps >= 3 && semitones >= 5) || (v == kBass && steps >= 2 && semitones >= 3))
                leaping = static_cast<std::uint8_t>(leaping | Bit(v));
        }
    }

    const CChord& P;
    const CChord& C;
    int noteP[4], noteC[4], move[4], dir[4], step[4];
    std::uint8_t leaping = 0; // the voices that leap

    bool Strong() const { return m_place.strongBeat; }
    bool Last() const { return m_place.lastChord; }
    int Mode() const { return m_place.mode; }
    int deg(const CChord& x, int v) const { return x.m_voiceDegree[v]; }
    int pc(const CChord& x, int v) const { return x.m_voices[v].m_pitch; }
    // Diatonic steps from voice i up to voice j, octaves dropped: degree 4 below degree 1 gives
    // -3, hence 4, a fifth. The quality of the interval is not kept.
    int ivl(const CChord& x, int i, int j) const { return Mod7(deg(x, j) - deg(x, i)); }
    int pos(const CChord& x, int v) const { return Mod7(deg(x, v) - x.m_root); }

private:
    // A reference, like P and C: the place and both chords must outlive this object.
    const CSuccessionPlace& m_place;
};

using COut = std::vector<CVoiceFault>;

void Add(COut& out, EVoiceRule rule, std::uint8_t voices, int interval = -1) {
    out.push_back({rule, voices, static_cast<std::int8_t>(interval)});
}

void ClosingTonic(const CMotion& m, COut& out) {
    if (!m.Last() && m.C.m_root == 0 && m.C.m_inversion == 0 && m.C.m_melody == 0)
        Add(out, EVoiceRule::kClosingTonicKeptForTheEnd, Bits(kBass, kSoprano));
}

void IIToIV(const CMotion& m, COut& out) {
    if (m.P.m_root == 1 && m.C.m_root == 3)
        Add(out, EVoiceRule::kNoIIToIV, 0);
}

void HarmonyOverTheBarLine(const CMotion& m, COut& out) {
    if (!m.Strong())
        return;
    const int from = m.P.m_root, to = m.C.m_root;
    // V and VII count as one harmony, so moving between them over the bar line is no change.
    if (to == from || (from == 4 && to == 6) || (from == 6 && to == 4))
        Add(out, EVoiceRule::kNewHarmonyOnStrongBeat, 0);
}

void LoweredSixth(const CMotion& m, COut& out) {
    // With tonic 0, the sixth degree is pitch class 8 when lowered and 9 when natural; only 8
    // followed by 9 is refused, and both chords must contain that degree.
    if (m.Mode() == 0 && HasToneOfDegree(m.P, 5) && HasToneOfDegree(m.C, 5) &&
        m.P.m_scale[5] == (m.P.m_tonic + 8) % 12 && m.C.m_scale[5] == (m.C.m_tonic + 9) % 12) {
        // Marks the voices that have the sixth degree in either chord, even if the two tones lie
        // in different voices.
        std::uint8_t voices = 0;
        for (int v = 0; v < 4; ++v)
            if (m.deg(m.P, v) == 5 || m.deg(m.C, v) == 5)
                voices = static_cast<std::uint8_t>(voices | Bit(v));
        Add(out, EVoiceRule::kLoweredSixthNotRaisedBack, voices);
    }
}

// Four held voices are caught too, since their directions are all 0.
void AllOneWay(const CMotion& m, COut& out) {
    if (m.dir[0] == m.dir[1] && m.dir[1] == m.dir[2] && m.dir[2] == m.dir[3])
        Add(out, EVoiceRule::kAllVoicesOneWay, 0x0F);
}

// Compares neighbours within the new chord, then each against the other's previous note. The
// comparisons are strict, so a unison passes, and a pair is reported once even if several
// conditions hold.
void Crossing(const CMotion& m, COut& out) {
    for (int v = 0; v < 3; ++v)
        if (m.noteC[v] > m.noteC[v + 1] || m.noteC[v] > m.noteP[v + 1] ||
            m.noteP[v] > m.noteC[v + 1])
            Add(out, EVoiceRule::kCrossingOrOverlapping, Bits(v, v + 1));
}

void BassMotion(const CMotion& m, COut& out) {
    const int b = m.move[kBass];
    // An octave passes either way; a seventh of 10 or 11 semitones is refused only downwards.
    if (std::abs(b) > 12 || (b >= -11 && b <= -10))
        Add(out, EVoiceRule::kBassMotion, Bit(kBass));
}

void Augmented(const CMotion& m, COut& out) {
    for (int v = 0; v < 4; ++v)
        if (std::abs(m.move[v]) ==
            kAugmentedSemitones[static_cast<std::size_t>(std::abs(m.step[v]))])
            Add(out, EVoiceRule::kAugmentedMelodicInterval, Bit(v));
}

void FalseRelation(const CMotion& m, COut& out) {
    for (auto [i, j] : kVoicePairs) {
        // A pair that sounds one pitch class together in either chord is exempt.
        if (m.pc(m.C, i) == m.pc(m.C, j) || m.pc(m.P, i) == m.pc(m.P, j))
            continue;
        if ((m.deg(m.C, i) == m.deg(m.P, j) && m.pc(m.C, i) != m.pc(m.P, j)) ||
            (m.deg(m.P, i) == m.deg(m.C, j) && m.pc(m.P, i) != m.pc(m.C, j)))
            Add(out, EVoiceRule::kFalseRelation, Bits(i, j));
    }
}

bool PassingFifthsAllowed(const CMotion& m) {
    return !m.Strong() && m.leaping == 0 && m.P.m_root == 4 && m.P.m_inversion == 2 &&
           m.C.m_root == 0 && m.C.m_size == 3 && m.C.m_inversion == 1;
}

void Consecutive(const CMotion& m, COut& out) {
    for (auto [i, j] : kVoicePairs) {
        const int p = m.ivl(m.P, i, j), c = m.ivl(m.C, i, j);
        if (p != c)
            continue;
        // Only the intervals are compared, not the directions, so a fifth opening to a twelfth is
        // 4 both times and is refused. Octaves between the outer voices are excused at the last
        // chord.
        const bool refused = (p == 0 && !(m.Last() && i == kBass && j == kSoprano)) ||
                             (p == 4 && !PassingFifthsAllowed(m)) || p == 1 || p == 6;
        if (refused)
            Add(out, EVoiceRule::kConsecutiveIntervals, Bits(i, j), p);
    }
}

void Hidden(const CMotion& m, COut& out) {
    if (m.dir[kBass] != m.dir[kSoprano])
        return;
    const int outer = m.ivl(m.C, kBass, kSoprano);
    // The last chord excuses an octave here, but not a fifth.
    if (outer == 4 || (outer == 0 && !m.Last()))
        Add(out, EVoiceRule::kHiddenFifthsAndOctaves, Bits(kBass, kSoprano), outer);
}

// Position 6 is the seventh above the root. It may not be reached by a third upwards, and once
// sounded it must hold or fall one step.
void Sevenths(const CMotion& m, COut& out) {
    for (int v = 0; v < 4; ++v)
        if ((m.pos(m.C, v) == 6 && m.step[v] == 2) ||
            (m.pos(m.P, v) == 6 && m.step[v] != 0 && m.step[v] != -1))
            Add(out, EVoiceRule::kSevenths, Bit(v));
}

bool IsSixFour(const CChord& c) {
    return c.m_size == 3 && c.m_inversion == 2;
}

void SixFourApproach(const CMotion& m, COut& out) {
    // When the strong beat alone is at fault, leaping is 0 and the fault names no voice.
    if (IsSixFour(m.C) && (m.leaping != 0 || m.Strong()))
        Add(out, EVoiceRule::kSixFourApproachAndBeat, m.leaping);
}

void SixFourDeparture(const CMotion& m, COut& out) {
    if (IsSixFour(m.P) && m.leaping != 0)
        Add(out, EVoiceRule::kSixFourDeparture, m.leaping);
}

void AugmentedTriad(const CMotion& m, COut& out) {
    const CChord& c = m.C;
    if (FifthSemitones(c) == 8)
        Add(out, EVoiceRule::kAugmentedTriad, 0);
}

void MinorSecond(const CMotion& m, COut& out) {
    if (m.C.m_size != 4)
        return;
    // Upper note minus lower, modulo 12: a minor ninth (13) gives 1 and is caught, a major seventh
    // (11) is not.
    for (int i = 3; i >= 1; --i)
        for (int j = i - 1; j >= 0; --j)
            if (Mod12(m.noteC[i] - m.noteC[j]) == 1)
                Add(out, EVoiceRule::kMinorSecondInSeventhChord, Bits(j, i));
}

// The rule is stored beside its function so the mask can be tested before the call; it must be the
// rule the function adds. The first chord and the leap survey need no entry, as neither refuses;
// the leaps are found in CMotion's constructor.
struct CReporter {
    EVoiceRule rule;
    void (*report)(const CMotion&, COut&);
};

// In the order of the rulebook.
constexpr std::array<CReporter, 16> kReporters = {{
    {EVoiceRule::kClosingTonicKeptForTheEnd, ClosingTonic},
    {EVoiceRule::kNoIIToIV, IIToIV},
    {EVoiceRule::kNewHarmonyOnStrongBeat, HarmonyOverTheBarLine},
    {EVoiceRule::kLoweredSixthNotRaisedBack, LoweredSixth},
    {EVoiceRule::kAllVoicesOneWay, AllOneWay},
    {EVoiceRule::kCrossingOrOverlapping, Crossing},
    {EVoiceRule::kBassMotion, BassMotion},
    {EVoiceRule::kAugmentedMelodicInterval, Augmented},
    {EVoiceRule::kFalseRelation, FalseRelation},
    {EVoiceRule::kConsecutiveIntervals, Consecutive},
    {EVoiceRule::kHiddenFifthsAndOctaves, Hidden},
    {EVoiceRule::kSevenths, Sevenths},
    {EVoiceRule::kSixFourApproachAndBeat, SixFourApproach},
    {EVoiceRule::kSixFourDeparture, SixFourDeparture},
    {EVoiceRule::kAugmentedTriad, AugmentedTriad},
    {EVoiceRule::kMinorSecondInSeventhChord, MinorSecond},
}};

} // namespace

// Faults are appended and what is already in the vector stays, so a caller that wants one
// succession alone must pass it empty.
void ReportVoiceLeadingFaults(const CSuccessionPlace& place, std::vector<CVoiceFault>& out,
                              CRuleMask rules) {
    const CMotion motion(place);
    for (const CReporter& r : kReporters)
        if (rules & RuleBit(r.rule))
            r.report(motion, out);
}

void ReportVoiceLeadingFaults(const CLeadingContext& context, int index,
                              std::vector<CVoiceFault>& out, CRuleMask rules) {
    // The first chord has no predecessor to be judged against, so nothing is added.
    if (index <= 0)
        return;
    const CSuccessionPlace place{&context.chords[index - 1], &context.chords[index], context.mode,
                                 StrongBeatAt(context, index), index == context.count - 1};
    ReportVoiceLeadingFaults(place, out, rules);
}

} // namespace varto
