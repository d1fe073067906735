/*
 * Holds the one table that ties a kind of finding to its id, its English and Russian names, its
 * severity and the rule behind it, and answers lookups in it. A row's position must be the number
 * of its ECheck value: CheckRow indexes straight in, while RowOfRule and RowOfStrictRule search by
 * rule. The builders work out a rule's kind from its enum, but the row's place is set by hand, so
 * a new kind goes into ECheck and the table at the same place. The table is filled during start-up
 * and is constant afterwards, so rows are handed out by reference.
 */
#include "checker/Findings.h"

#include <array>

namespace varto {

namespace {

using S = ESeverity;
using R = EVoiceRule;
using E = EStrictRule;

// A rule of the rulebook: its kind of finding is the rule's.
CCheckRow Rule(EVoiceRule rule, const char* id, const char* english, const char* russian,
               ESeverity severity) {
    // RulebookCheck counts on from kRulebookFirst, which is 9, and closes the gap that kLeapSurvey
    // leaves: kMinorSecondInSeventhChord comes out as 9 + 15 = 24, just before
    // kFirstChordNotTonic, so its row must stand at index 24. The strict field stays at its
    // default kNone, which keeps these rows out of RowOfStrictRule's results.
    return {RulebookCheck(rule), id, english, russian, severity, rule};
}

// A rule of the strict style. The row keeps only pointers to the two names, so the strings behind
// them must last as long as the table. The id is what JSON and CSV output shows, so changing it
// changes that output.
CCheckRow Strict(const char* id, ESeverity severity, EStrictRule rule) {
    // StrictCheck adds the rule's value less 1 to kStrictFirst, which is 28 (9 reading kinds, 16
    // of the rulebook, 3 of the topic), so the rule of value 1 belongs at row 28. The kNone before
    // the last field makes RowOfRule pass over these rows.
    return {StrictCheck(rule), id,  StrictRuleName(rule), StrictRuleNameRu(rule), severity,
            R::kNone,          rule};
}

// clang-format off
const std::vector<CCheckRow> kRows = {
    // check                              id                               English                                         Russian                                                  severity       rule
    {ECheck::kTie,                        "tie",                           "tied note",                                    "залигованная нота",                                     S::kMinor,     R::kNone},
    {ECheck::kHeldNote,                   "held-note",                     "note held across a chord",                     "нота выдержана через аккорд",                           S::kMinor,     R::kNone},
    {ECheck::kRest,                       "rest",                          "rest",                                         "пауза",                                                 S::kSerious,   R::kNone},
    {ECheck::kMissingVoice,               "missing-voice",                 "missing voice",                                "недостаёт голоса",                                      S::kSerious,   R::kNone},
    {ECheck::kExtraVoice,                 "extra-voice",                   "extra voice",                                  "лишний голос",                                          S::kSerious,   R::kNone},
    {ECheck::kOffBeat,                    "off-beat",                      "chord off the beat",                           "аккорд не на доле",                                     S::kMinor,     R::kNone},
    {ECheck::kGraceNote,                  "grace-note",                    "grace note left out",                          "форшлаг пропущен",                                      S::kNote,      R::kNone},
    {ECheck::kKeyAssumed,                 "key-assumed",                   "key or meter assumed",                         "тональность или метр приняты",                          S::kNote,      R::kNone},
    {ECheck::kNotACourseChord,            "not-a-course-chord",            "not a chord of the course",                    "не аккорд курса",                                       S::kSerious,   R::kNone},
    Rule(R::kClosingTonicKeptForTheEnd,  "closing-tonic-before-the-end",  "closing tonic kept for the end",                "заключительная тоника до конца",  S::kMinor),
    Rule(R::kNoIIToIV,                   "ii-to-iv",                      "II to IV",                                      "II ступень перед IV",  S::kModerate),
    Rule(R::kNewHarmonyOnStrongBeat,     "new-harmony-on-strong-beat",    "new harmony on the strong beat",                "смена гармонии на сильной доле",  S::kModerate),
    Rule(R::kLoweredSixthNotRaisedBack,  "lowered-sixth-raised-back",     "lowered sixth degree not raised back",          "пониженная VI ступень не восстанавливается",  S::kModerate),
    Rule(R::kAllVoicesOneWay,            "all-voices-one-way",            "all voices one way",                            "все голоса в одном направлении",  S::kModerate),
    Rule(R::kCrossingOrOverlapping,      "crossing-or-overlapping",       "crossing or overlapping voices",                "перекрещивание или перекрытие голосов",  S::kSerious),
    Rule(R::kBassMotion,                 "bass-motion",                   "bass motion",                                   "ход баса",  S::kModerate),
    Rule(R::kAugmentedMelodicInterval,   "augmented-melodic-interval",    "augmented melodic interval",                    "ход на увеличенный интервал",  S::kSerious),
    Rule(R::kFalseRelation,              "false-relation",                "false relation",                                "переченье",  S::kSerious),
    Rule(R::kConsecutiveIntervals,       "consecutive-intervals",         "consecutive intervals",                         "параллельные интервалы",  S::kSerious),
    Rule(R::kHiddenFifthsAndOctaves,     "hidden-fifths-and-octaves",     "hidden fifths and octaves in the outer voices", "скрытые квинты и октавы в крайних голосах",  S::kModerate),
    Rule(R::kSevenths,                   "sevenths",                      "treatment of sevenths",                         "приготовление и разрешение септимы",  S::kSerious),
    Rule(R::kSixFourApproachAndBeat,     "six-four-approach-and-beat",    "six-four chord: approach and beat",             "квартсекстаккорд: вступление и доля",  S::kModerate),
    Rule(R::kSixFourDeparture,           "six-four-departure",            "six-four chord: departure",                     "квартсекстаккорд: уход",  S::kModerate),
    Rule(R::kAugmentedTriad,             "augmented-triad",               "augmented triad",                               "увеличенное трезвучие",  S::kSerious),
    Rule(R::kMinorSecondInSeventhChord,  "minor-second-in-seventh-chord", "minor second in a seventh chord",               "малая секунда в септаккорде",  S::kModerate),
    {ECheck::kFirstChordNotTonic,         "first-chord-not-tonic",         "first chord not the tonic",                    "первый аккорд не тоника",                               S::kModerate,  R::kNone},
    {ECheck::kNotInTopic,                 "not-in-topic",                  "chord not admitted in the topic",              "аккорд не входит в тему",                               S::kSerious,   R::kNone},
    {ECheck::kTopicChordMissing,          "topic-chord-missing",           "the topic's chord is missing",                 "нет аккорда темы",                                      S::kSerious,   R::kNone},
    // The strict style: the names are the rules' own.
    Strict("strict-voice-ranges",           S::kModerate, E::kVoiceRanges),
    Strict("strict-spacing",                S::kModerate, E::kSpacing),
    Strict("strict-complete-chord",         S::kModerate, E::kCompleteChord),
    Strict("strict-doubling",               S::kModerate, E::kDoubling),
    Strict("strict-leading-tone",           S::kSerious,  E::kLeadingTone),
    Strict("strict-seventh-resolution",     S::kSerious,  E::kSeventhResolution),
    Strict("strict-functional-order",       S::kModerate, E::kFunctionalOrder),
    Strict("strict-raised-seventh-in-minor",S::kSerious,  E::kRaisedSeventhInMinor),
    Strict("strict-melody",                 S::kMinor,    E::kMelody),
    Strict("strict-six-four-use",           S::kModerate, E::kSixFourUse),
    Strict("strict-bass-over-bar-line",     S::kMinor,    E::kBassOverBarLine),
    Strict("strict-beginning-and-end",      S::kModerate, E::kBeginningAndEnd),
    Strict("strict-smooth-connection",      S::kMinor,    E::kSmoothConnection),
    Strict("strict-altered-sixth",          S::kModerate, E::kAlteredSixth),
    Strict("strict-prepared-seventh",       S::kModerate, E::kPreparedSeventh),
    Strict("strict-soprano-line",           S::kMinor,    E::kSopranoLine),
    {ECheck::kFaultyChord,                "faulty-chord",                  "chord built wrongly",                          "аккорд построен неверно",                               S::kSerious,   R::kNone},
    {ECheck::kOutsideTheCourse,           "outside-the-course",            "chord outside the course",                     "аккорд вне курса",                                      S::kRemark,    R::kNone},
    {ECheck::kDoubledFifth,               "doubled-fifth",                 "doubled fifth",                                "удвоена квинта",                                        S::kRemark,    R::kNone},
    {ECheck::kFinalOuterOctaves,          "final-outer-octaves",           "outer voices in octaves into the last chord",  "октавы крайних голосов в последний аккорд",             S::kRemark,    R::kNone},
    {ECheck::kNonChordTone,               "non-chord-tone",                "non-chord tone",                               "неаккордовый звук",                                     S::kNote,      R::kNone},
    {ECheck::kNonChordToneHandling,       "non-chord-tone-handling",       "non-chord tone badly handled",                 "неаккордовый звук взят или оставлен неверно",           S::kModerate,  R::kNone},
    {ECheck::kIncompleteTriad,            "incomplete-triad",              "triad without its fifth",                      "трезвучие без квинты",                                  S::kRemark,    R::kNone},
    {ECheck::kOverlappingLicence,         "overlapping-licence",           "overlapping voices (a licence of real music)", "перекрытие голосов (вольность в свободном письме)",      S::kRemark,    R::kNone},
    {ECheck::kAllVoicesOneWayLicence,     "all-voices-one-way-licence",    "all voices one way (a licence of real music)", "все голоса в одном направлении (вольность в свободном письме)", S::kRemark, R::kNone},
    {ECheck::kHarmonyOverBarLineLicence,  "harmony-over-bar-line-licence", "harmony carried over the bar line (a licence of real music)", "гармония переходит через тактовую черту (вольность в свободном письме)", S::kRemark, R::kNone},
    {ECheck::kGivenVoiceLine,             "given-voice-line",              "in the given voice",                           "в заданном голосе",                                      S::kRemark,    R::kNone},
};
// clang-format on

} // namespace

// Position i holds the kind of value i, so a walk over the rows runs in step with CMark::counts,
// which has one place for each kind. No row is added after start-up, so references and pointers to
// rows stay good.
const std::vector<CCheckRow>& CheckRows() {
    return kRows;
}

const CCheckRow& CheckRow(ECheck check) {
    // A plain index with no bounds check, so check must be a real kind: kCount, the value a
    // CFinding starts with, has no row. A row put out of ECheck's order would give one kind the
    // names and points of another; kRulebookFirst, for example, is 9 and must find
    // closing-tonic-before-the-end there.
    return kRows[static_cast<std::size_t>(check)];
}

// A linear search that returns a pointer into the table: the caller does not own it and must test
// it for null. Unlike RulebookCheck it may be asked about kNone, kFirstChord and kLeapSurvey,
// which have no row.
const CCheckRow* RowOfRule(EVoiceRule rule) {
    // Rows that come from no rulebook rule carry kNone in this field, so the second test is
    // needed: without it a search for kNone would stop at the first row, the tied note.
    for (const CCheckRow& row : kRows)
        if (row.rule == rule && rule != EVoiceRule::kNone)
            return &row;
    return nullptr;
}

// Works like RowOfRule but on the strict field, which only the rows made by Strict fill. The tied
// note's row has kNone here too, so the same test makes kNone give null.
const CCheckRow* RowOfStrictRule(EStrictRule rule) {
    for (const CCheckRow& row : kRows)
        if (row.strict == rule && rule != EStrictRule::kNone)
            return &row;
    return nullptr;
}

// Must agree with IsError: the severities it calls errors are those with points here. Two serious
// findings and a minor one come to 10 + 10 + 2 = 22, which leaves 78 and, by the scale given with
// CMark, the mark 3.
int SeverityPoints(ESeverity severity) {
    //                                       note minor moderate serious remark
    static constexpr std::array<int, 5> kPoints = {0, 2, 5, 10, 0};
    // The array follows ESeverity's order, with kRemark last, so a new severity needs its points
    // at the same place and the array's size raised.
    return kPoints[static_cast<std::size_t>(severity)];
}

} // namespace varto
