// The strict style: the rules a harmony teacher marks beyond the rulebook of four-part writing.
//
// Each rule is a refusal with a short name, so that a finding can say what is wrong and where:
// the composer of strict progressions refuses every candidate they refuse, the checker of a
// student's work reports them. The rules read chords as CChord values (their description and
// their four voiced notes) in a key, a mode and a meter; they change nothing, draw nothing and
// allocate nothing, except FindStrictFaults, which collects findings into a vector.
//
// Three kinds of rule:
//   chord rules       (ranges, spacing, complete chords, doubling) judge one chord alone;
//   succession rules  judge a chord after the one before it (and, where the rule looks further,
//                     the one before that: the six-four chord between its neighbours, the
//                     soprano turning back after a leap);
//   the frame         (beginning and end) judges the first and the last two chords.
// A fault is found at the position of the chord whose arrival completes it: the six-four chord
// that its successor does not explain is found when the successor is placed. So walking the
// positions of a finished progression from the first to the last finds every fault once, and a
// composer that works left to right can test each position as it fills it.
#pragma once

#include "generator/VoiceLeading.h"
#include "model/Chord.h"

#include <cstdint>
#include <vector>

namespace varto {

enum class EStrictRule : std::uint8_t {
    kNone = 0, // no rule refused
    kVoiceRanges = 1,
    kSpacing,
    kCompleteChord,
    kDoubling,
    kLeadingTone,
    kSeventhResolution,
    kFunctionalOrder,
    kRaisedSeventhInMinor,
    kMelody,
    kSixFourUse,
    kBassOverBarLine,
    kBeginningAndEnd,
    kSmoothConnection,
    kAlteredSixth,
    kPreparedSeventh,
    kSopranoLine,
};
inline constexpr int kStrictRuleCount = 16;

// The short names a finding shows: Russian (UTF-8) and English.
const char* StrictRuleName(EStrictRule rule);   // English, "doubling"
const char* StrictRuleNameRu(EStrictRule rule); // Russian, "удвоение"

// Sets of rules, one bit per rule (1 << rule number).
using CStrictMask = std::uint32_t;
constexpr CStrictMask StrictBit(EStrictRule rule) {
    return CStrictMask{1} << static_cast<int>(rule);
}

// The voice ranges, in MIDI notes, by voice (0 bass .. 3 soprano).
inline constexpr int kStrictLowest[4] = {40, 48, 55, 60};  // E2, C3, G3, C4
inline constexpr int kStrictHighest[4] = {62, 67, 74, 81}; // D4, G4, D5, A5

// The progression and what the rules need to know about it: the one context of both rule sets,
// the rulebook's CLeadingContext (generator/VoiceLeading.h). `count` is its number of chords
// (its final size): the last chord ends it. The key is each chord's own (m_tonic); mode 0 dur,
// 1 moll; meter 0 2/4, 1 3/4, 2 4/4, one chord per beat, the first chord on a strong beat.

// One fault: which rule, at which chord, and which voices, where the rule can tell.
struct CStrictFinding {
    EStrictRule rule = EStrictRule::kNone;
    int index = -1;          // the chord at fault (for a wrong cadence, the chord that is wrong)
    std::uint8_t voices = 0; // bit v: voice v (0 bass .. 3 soprano) is at fault; 0: the chord
};

// The chord rules on chord `index` alone (ranges, spacing, complete chords, doubling). The
// position matters only for the closing tonic, which may triple its root.
CStrictMask FindStrictChordFaults(const CLeadingContext& context, int index);

// Every other rule that refuses chord `index` (the successions into it and the frame).
CStrictMask FindStrictSuccessionFaults(const CLeadingContext& context, int index);

// Both of the above: every strict rule that refuses chord `index`. 0 when none does.
CStrictMask FindStrictFaultMask(const CLeadingContext& context, int index);

// The succession rules in two parts, for a search that keeps several ways into each chord: the
// rules as far as they read the chord before alone (one verdict for a pair of chords), and the
// rules that read the chord before that too (the soprano's third equal note and its turn after
// a leap, the turn after a diminished leap, the six-four chord between its neighbours; a
// verdict for each way into the pair). FindStrictSuccessionFaults(context, index) is 0 exactly
// when both accept.
bool StrictPairAccepts(const CLeadingContext& context, int index);
bool StrictLookBackAccepts(const CLeadingContext& context, int index);

// The look-back rules in the form a search asks them, way by way: what they read of the motion
// into the chord before (from the one before that), worked out once for each way into it, then
// judged against each chord that may follow. All but the six-four chord between its neighbours,
// which reads the chord before that whole: for a chord before that is no six-four chord,
// StrictLookBackAccepts(LookBackMotion(pp, p), p, c) is StrictLookBackAccepts of pp, p, c.
struct CLookBackMotion {
    int sopranoLeap = 0;         // semitones the soprano moved into p (0: it held its note)
    std::uint8_t diminished = 0; // bit v: voice v leapt into p by a diminished interval
    std::uint8_t falling = 0;    // bit v: and fell
};
CLookBackMotion LookBackMotion(const CChord& pp, const CChord& p);
bool StrictLookBackAccepts(const CLookBackMotion& into, const CChord& p, const CChord& c);

// The findings at position `index`, with voices, appended to `out`.
void FindStrictFaults(const CLeadingContext& context, int index, std::vector<CStrictFinding>& out);

// The findings of a whole progression, position by position.
std::vector<CStrictFinding> FindStrictFaults(const CLeadingContext& context);

// Questions the rules ask, for the composer and the checker.
bool IsSixFourChord(const CChord& c);          // a triad in second inversion
bool IsDominantChord(const CChord& c);         // any chord on V or VII
bool IsAuthenticCadenceChord(const CChord& c); // V or V7 in root position, or VII7
bool IsClosingTonic(const CChord& c);          // I in root position, the tonic in the soprano
bool IsRaisedSixth(const CChord& c, int v);    // voice v sings the raised sixth of minor
bool IsLoweredSixth(const CChord& c, int v);   // voice v sings the lowered sixth of major
// A six-four chord of a textbook: on I, IV or V.
bool IsPrincipalSixFour(const CChord& c);
// The cadential six-four: I6/4 on the strong beat after a subdominant chord (II or IV), entered
// without a leap, going on to V or V7 in root position over the same bass. The rulebook keeps
// six-four chords off the strong beat; the strict style writes this one there, and the checker
// of strict work does not mark it for its beat.
bool IsCadentialSixFour(const CChord& before, const CChord& c, const CChord& after,
                        bool strongBeat);

// How the strict style reads the rulebook. Its model exercises, which the composer writes,
// take no licence. A line given to the solver, and a student's work that the checker reads and
// the mending corrects, may take the textbook's licences, as the checker allows them: hidden
// fifths and octaves in the outer voices where the soprano moves by step, the bass leaps an
// octave or one harmony takes a new position; and a fifth, octave, second or seventh kept by
// two voices one of which holds its note (oblique motion, no parallel).
enum class EStrictReading : std::uint8_t { kModel, kLicences };

// The rulebook as the strict style reads it: every rule of the rulebook that refuses chord
// `index`, except the beat of an I6/4 on a strong beat entered from a subdominant without a
// leap (the cadential six-four; rule 10 sees that V or V7 follows over its bass) and, read
// with the licences, what they allow.
CRuleMask FindRulebookFaultsInStrictStyle(const CLeadingContext& context, int index,
                                          EStrictReading reading);
bool RulebookAcceptsInStrictStyle(const CLeadingContext& context, int index,
                                  EStrictReading reading);
// Seventh chords whose seventh is prepared (held from the chord before): all but V7.
bool NeedsPreparedSeventh(const CChord& c);

} // namespace varto
