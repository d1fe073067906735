// What the checker finds in a student's work: one table row per kind of finding, with its names
// in English and Russian and the points a teacher deducts for it.
#pragma once

#include "generator/StrictRules.h"
#include "generator/VoiceLeading.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varto {

enum class ESeverity : std::uint8_t {
    kNote,     // said for the record; no points: the key taken from the last chord, ...
    kMinor,    // 2 points
    kModerate, // 5 points
    kSerious,  // 10 points
    // A remark (замечание): writing a teacher may accept, listed apart from the errors; no points
    // and no effect on the exit status (a doubled fifth, a chord outside the course).
    kRemark,
};

// An error costs points; remarks and notes cost none.
constexpr bool IsError(ESeverity s) {
    return s == ESeverity::kMinor || s == ESeverity::kModerate || s == ESeverity::kSerious;
}

// The kinds of finding, in the order of the reports' columns. Reading: what the file holds is
// not one four-part chord a beat. The rulebook's rules and the strict style's are named by
// their own enums (EVoiceRule, EStrictRule), each a range of kinds here: RulebookCheck(rule),
// StrictCheck(rule). Topic: the topic's vocabulary. Then the checker's own readings.
enum class ECheck : std::uint8_t {
    // reading
    kTie,
    kHeldNote,
    kRest,
    kMissingVoice,
    kExtraVoice,
    kOffBeat,
    kGraceNote,
    kKeyAssumed,
    kNotACourseChord,
    // the rulebook, in its order: every rule but the two that never refuse (the first chord,
    // the leap survey)
    kRulebookFirst,
    // the topic
    kFirstChordNotTonic = kRulebookFirst + 16,
    kNotInTopic,
    kTopicChordMissing,
    // the strict style, in the order of its rules
    kStrictFirst,
    kStrictLast = kStrictFirst + kStrictRuleCount - 1,
    // the checker's own readings of a student's work
    kFaultyChord,          // a chord of the course built wrongly: "V7: the seventh F is doubled"
    kOutsideTheCourse,     // a remark: V/V, VII7/V, the Picardy third, the Neapolitan sixth
    kDoubledFifth,         // a remark (strict style): a root-position triad doubles its fifth
    kFinalOuterOctaves,    // a remark: outer voices into the octave of the last chord
    kNonChordTone,         // a note: a passing note, a suspension... named, the chord reduced
    kNonChordToneHandling, // a non-chord tone left by a leap, a suspension not prepared
    kIncompleteTriad,      // a remark: a triad without its fifth, where the course keeps it
    // Remarks in real music with its non-chord tones, judged by the rulebook: the licences a
    // chorale takes that a student's exercise may not.
    kOverlappingLicence,        // a voice passes its neighbour's note before it
    kAllVoicesOneWayLicence,    // every voice moves one way
    kHarmonyOverBarLineLicence, // a harmony carried into the strong beat over a new bass
    // A remark: a fault of the given voice's own line (the chorale's melody, the given bass),
    // which the student who harmonised it did not write.
    kGivenVoiceLine,
    kCount
};

// The kind of finding of a rule of the rulebook that refuses (not kNone, kFirstChord or
// kLeapSurvey).
constexpr ECheck RulebookCheck(EVoiceRule rule) {
    int n = static_cast<int>(rule) - static_cast<int>(EVoiceRule::kClosingTonicKeptForTheEnd);
    if (rule > EVoiceRule::kLeapSurvey)
        --n;
    return static_cast<ECheck>(static_cast<int>(ECheck::kRulebookFirst) + n);
}
static_assert(RulebookCheck(EVoiceRule::kMinorSecondInSeventhChord) ==
              static_cast<ECheck>(static_cast<int>(ECheck::kFirstChordNotTonic) - 1));

// The kind of finding of a rule of the strict style (not kNone).
constexpr ECheck StrictCheck(EStrictRule rule) {
    return static_cast<ECheck>(static_cast<int>(ECheck::kStrictFirst) + static_cast<int>(rule) - 1);
}
static_assert(StrictCheck(EStrictRule::kSopranoLine) == ECheck::kStrictLast);

constexpr bool IsStrictCheck(ECheck check) {
    return check >= ECheck::kStrictFirst && check <= ECheck::kStrictLast;
}

struct CCheckRow {
    ECheck check;
    const char* id;      // for JSON and CSV: "consecutive-intervals"
    const char* english; // "consecutive intervals"
    const char* russian; // "Параллельные интервалы"
    ESeverity severity;
    EVoiceRule rule;                         // the rulebook's rule, kNone for the others
    EStrictRule strict = EStrictRule::kNone; // the strict style's rule, kNone for the others
};

const CCheckRow& CheckRow(ECheck check);
// The row of a rule of the rulebook; null for the two rules that never refuse.
const CCheckRow* RowOfRule(EVoiceRule rule);
// The row of a rule of the strict style.
const CCheckRow* RowOfStrictRule(EStrictRule rule);
// Every row, in table order.
const std::vector<CCheckRow>& CheckRows();

int SeverityPoints(ESeverity severity);

// One finding: its kind, the chords it concerns (indexes into the work's verticals; second -1
// when it concerns one chord) and the voices, bit v for voice v (0 bass .. 3 soprano).
struct CFinding {
    ECheck check = ECheck::kCount;
    int first = -1;
    int second = -1;
    std::uint8_t voices = 0;
    int interval = -1; // consecutive and hidden intervals: 0 octave, 1 second, 4 fifth, 6 seventh
    int count = -1;    // reading: how many notes the vertical has
    // Where a finding lies between the chords (a note off the beat): its bar and the beat it
    // follows; -1 when the chords say where.
    int bar = -1;
    int beat = -1;
    std::string text; // extra words in English where the kind needs them (a key's name, ...)
    std::string textRu;
    // A remark standing for a finding of another kind (kGivenVoiceLine): that kind.
    ECheck standsFor = ECheck::kCount;
};

} // namespace varto
