// Judging written work, rule by rule: for each rule a small progression with exactly that fault,
// found at its place with its voices, and the near misses that are no fault.
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "checker/Reduction.h"
#include "checker/Report.h"
#include "checker/Timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace varto {
namespace {

struct CExpected {
    ECheck check;
    std::uint8_t voices = 0;
};

struct CJudgeCase {
    const char* name;
    const char* notes;            // bass first, '|' between chords
    std::vector<CExpected> found; // at the succession into chord `at`, and at chords at-1, at
    int at = 1;                   // 0-based index of the chord the succession leads to
    int tonic = 0;
    bool minor = false;
    int beats = 2;
};

CCheckResult Check(const char* notes, int tonic, bool minor, int beats, int topic = -1) {
    CReadWork work;
    std::string error;
    EXPECT_TRUE(ReadNoteText(notes, beats, work, error)) << error;
    CCheckOptions options;
    options.settings.tonic = tonic;
    options.settings.minor = minor;
    options.settings.beatsPerBar = beats;
    options.topic = topic;
    return CheckWork(std::move(work), options);
}

std::string Describe(const CCheckResult& r, const std::vector<CFinding>& findings) {
    std::string s;
    for (const CFinding& f : findings)
        s += "\n  " + FindingText(r, f, ECheckLanguage::kEnglish);
    return s.empty() ? " none" : s;
}

class Judging : public testing::TestWithParam<CJudgeCase> {};

TEST_P(Judging, FindsExactlyTheFaultsOfTheSuccession) {
    const CJudgeCase& c = GetParam();
    // Two chords more after the succession, so that it is not the end of the work.
    const std::string notes = std::string(c.notes) + " | C3 G3 E4 C5 | C3 E3 G4 C5";
    const CCheckResult r = Check(notes.c_str(), c.tonic, c.minor, c.beats);
    std::vector<CFinding> here;
    for (const CFinding& f : r.findings)
        if (f.second == c.at || (f.second < 0 && (f.first == c.at || f.first == c.at - 1)))
            here.push_back(f);
    std::vector<CFinding> wanted;
    for (const CExpected& e : c.found) {
        CFinding f;
        f.check = e.check;
        f.voices = e.voices;
        wanted.push_back(f);
    }
    const auto same = [](std::vector<CFinding> a, std::vector<CFinding> b) {
        const auto order = [](const CFinding& x, const CFinding& y) {
            return std::pair(x.check, x.voices) < std::pair(y.check, y.voices);
        };
        std::sort(a.begin(), a.end(), order);
        std::sort(b.begin(), b.end(), order);
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].check != b[i].check || a[i].voices != b[i].voices)
                return false;
        return true;
    };
    EXPECT_TRUE(same(here, wanted)) << "found:" << Describe(r, here);
}

using K = ECheck;
constexpr std::uint8_t kB = 1, kT = 2, kA = 4, kS = 8;

// clang-format off
const CJudgeCase kJudgeCases[] = {
    {"PlainIToIV",                   "C3 G3 E4 C5 | F3 A3 F4 C5", {}},
    // 2. The full close is kept for the end.
    // A full close before the end is no fault in a student's work (the composer keeps it for
    // the end only to make its progressions plain).
    {"FullCloseBeforeTheEnd",        "G2 D4 G4 B4 | C2 E4 G4 C5", {}},
    // 3. II does not go to IV; IV to II is fine.
    {"IIToIV",                       "D3 A3 F4 D5 | F3 A3 F4 C5", {{RulebookCheck(EVoiceRule::kNoIIToIV)}}},
    {"IVToII",                       "F3 A3 F4 C5 | D3 A3 F4 D5", {}},
    // 4. A new harmony on the strong beat.
    {"SameRootOnStrongBeat",         "C3 G3 E4 C5 | C3 G3 E4 C5 | E3 G3 C4 C5", {{RulebookCheck(EVoiceRule::kNewHarmonyOnStrongBeat)}}, 2},
    {"SameRootOnWeakBeat",           "C3 G3 E4 C5 | E3 G3 C4 C5", {}},
    {"SameRootOnSecondBeatOfThree",  "C3 G3 E4 C5 | C3 G3 E4 C5 | E3 G3 C4 C5", {}, 2, 0, false, 3},
    // 5. The lowered sixth of harmonic major is not followed by the natural sixth.
    {"LoweredSixthThenNatural",      "F3 C4 Ab4 C5 | F3 D4 A4 F5", {{RulebookCheck(EVoiceRule::kLoweredSixthNotRaisedBack), kA}}},
    {"NaturalSixthThenLowered",      "F3 C4 A4 C5 | F3 D4 Ab4 F5", {}},
    // 6. Not all voices one way.
    {"AllVoicesRise",                "C3 G3 E4 C5 | F3 A3 F4 D5", {{RulebookCheck(EVoiceRule::kAllVoicesOneWay), 0x0F}}},
    {"SopranoAgainstTheOthers",      "C3 G3 E4 C5 | F3 D4 F4 A4", {}},
    // 7. Crossing and overlapping.
    {"TenorRisesToTheAltosNote",     "F3 C4 F4 A4 | F3 F4 A4 D5", {}},
    {"TenorRisesAboveTheAltosNote",  "F3 C4 F4 A4 | F3 A4 A4 D5", {{RulebookCheck(EVoiceRule::kCrossingOrOverlapping), kT | kA}}},
    // 8. Bass motion.
    {"BassFallsASeventh",            "C3 G3 E4 C5 | D2 F3 F4 A4", {{RulebookCheck(EVoiceRule::kBassMotion), kB}, {RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves), kB | kS}}},
    {"BassRisesAStep",               "C3 G3 E4 C5 | D3 F3 F4 A4", {}},
    // 9. Augmented melodic intervals; the diminished fifth is allowed.
    {"AugmentedSecondInTheAlto",     "D3 A3 F4 D5 | E3 E4 G#4 B4", {{RulebookCheck(EVoiceRule::kAugmentedMelodicInterval), kA}}, 1, 9, true},
    {"BassRisesADiminishedFifth",    "B2 D4 G4 G5 | F3 D4 A4 F5", {}},
    // 10. False relation.
    {"FalseRelationSopranoToAlto",   "F3 C4 F4 A4 | F3 D4 Ab4 D5", {{RulebookCheck(EVoiceRule::kFalseRelation), kA | kS}}},
    {"ChromaticStepInOneVoice",      "F3 C4 F4 A4 | F3 D4 D4 Ab4", {}},
    // 12. Consecutive intervals, in whatever motion; the octave leap beside a held note is none.
    {"OctavesInContraryMotion",      "B2 D4 G4 B5 | E3 C4 G4 E5", {{RulebookCheck(EVoiceRule::kConsecutiveIntervals), kB | kS}}},
    {"FifthsTenorSoprano",           "B2 G3 D4 D5 | C3 A3 C4 E5", {{RulebookCheck(EVoiceRule::kConsecutiveIntervals), kT | kS}}},
    {"OctaveLeapBesideAHeldNote",    "E3 G3 C4 G4 | E2 G3 C4 G4", {}},
    // The auxiliary six-four chord over a held bass: the outer voices keep their octave.
    {"OuterVoicesHoldTheirOctave",   "C3 G3 E4 C5 | C3 A3 F4 C5", {}},
    {"PassingFifthsFromVFourThree",  "D3 B3 F4 G4 | E3 C4 G4 G4", {{RulebookCheck(EVoiceRule::kSevenths), kA}}},
    // 13. Hidden fifths and octaves.
    {"SopranoLeapsIntoAFifth",       "E3 G3 C4 G4 | F3 A3 C4 C5", {{RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves), kB | kS}}},
    {"SopranoStepsIntoAFifth",       "C3 G3 E4 C5 | G3 B3 D4 D5", {}},
    {"ContraryMotionIntoAFifth",     "C3 G3 E4 C5 | G2 B3 D4 D5", {}},
    {"SopranoLeapsIntoATritone",     "C3 G3 E4 C5 | B2 G3 D4 F4 | C3 G3 C4 E4", {}},
    // 14. Sevenths.
    {"SeventhOfVRisesAStep",         "G2 F3 B3 G4 | C3 G3 C4 E4", {{RulebookCheck(EVoiceRule::kSevenths), kT}}},
    {"SeventhOfVFallsAStep",         "G2 F3 B3 G4 | C3 E3 C4 G4", {}},
    // Within one harmony the seventh may pass to another voice; V7 going on as VII7 too, the
    // seventh kept in another voice. Left by a leap into VII7 and given up, it is a fault.
    {"SeventhPassesInANewPosition",  "G2 F3 D4 B4 | G2 D4 F4 B4", {}},
    {"SeventhOfVKeptIntoVIISeven",   "G2 F3 D4 B4 | B2 D4 F4 A4", {}},
    {"SeventhOfVLeftIntoVIISeven",   "G2 F3 D4 B4 | B2 D4 D4 A4", {{RulebookCheck(EVoiceRule::kSevenths), kT}, {K::kFaultyChord, 0x0F}}},
    // 15, 16. Six-four chords.
    {"SixFourOnStrongBeat",          "E3 G3 C4 C5 | C3 G3 E4 C5 | C3 A3 F4 C5", {{RulebookCheck(EVoiceRule::kSixFourApproachAndBeat)}}, 2},
    {"SixFourEnteredByALeap",        "C3 G3 E4 C5 | C3 F3 A4 C5", {{RulebookCheck(EVoiceRule::kSixFourApproachAndBeat), kA}}},
    {"SixFourLeftByALeap",           "C3 A3 F4 C5 | C3 E4 G4 E5", {{RulebookCheck(EVoiceRule::kSixFourDeparture), kT}}},
    // 17. Augmented triad.
    {"AugmentedTriadOnIII",          "F3 C4 F4 A4 | E3 C4 C4 G#4", {{RulebookCheck(EVoiceRule::kAugmentedTriad)}}, 1, 9, true},
    // 18. Minor second in a seventh chord.
    {"MinorSecondInASeventhChord",   "C3 G3 C4 E4 | E3 F3 A3 C4", {{RulebookCheck(EVoiceRule::kSevenths), kB}, {RulebookCheck(EVoiceRule::kMinorSecondInSeventhChord), kB | kT}}},
    {"MajorSeventhInASeventhChord",  "C3 G3 E4 C5 | F3 E4 A4 C5", {}},
    // A vertical that is no chord: the rules that need only its notes still judge around it.
    {"ClusterIsNoChordButItsOctavesCount", "C3 G3 E4 C5 | D3 E3 F4 D5",
     {{K::kNotACourseChord, 0x0F}, {RulebookCheck(EVoiceRule::kConsecutiveIntervals), kB | kS}}},
    // Every pair of voices that breaks a rule is a finding, once.
    {"FifthsAndOctavesInOneSuccession", "C3 G3 E4 C5 | D3 A3 F4 D5",
     {{RulebookCheck(EVoiceRule::kConsecutiveIntervals), kB | kT}, {RulebookCheck(EVoiceRule::kConsecutiveIntervals), kB | kS},
      {RulebookCheck(EVoiceRule::kAllVoicesOneWay), 0x0F}}},
    // Crossed voices: the alto below the tenor sings the fifth beneath it.
    {"FifthsBetweenCrossedVoices",   "E3 G4 C4 C5 | F3 A4 D4 F5",
     {{RulebookCheck(EVoiceRule::kConsecutiveIntervals), kT | kA}, {RulebookCheck(EVoiceRule::kCrossingOrOverlapping), kT | kA},
      {RulebookCheck(EVoiceRule::kAllVoicesOneWay), 0x0F}, {RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves), kB | kS}}},
    // A wrong chord is named as the chord meant, and the rules judge it.
    {"SeventhOfVDoubled",            "C3 G3 E4 C5 | G2 F3 B3 F4", {{K::kFaultyChord, 0x0F}, {RulebookCheck(EVoiceRule::kAllVoicesOneWay), 0x0F}}},
    {"FaultyChordKeepsItsFifths",    "G2 B3 D4 G4 | C3 C4 G4 G4", {{K::kFaultyChord, 0x0F}, {RulebookCheck(EVoiceRule::kConsecutiveIntervals), kB | kA}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rulebook, Judging, testing::ValuesIn(kJudgeCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Correct writing that the checker must not mark: each a near miss of a rule, written out as a
// whole exercise, and no error anywhere in it.
struct CNearMiss {
    const char* name;
    const char* notes;
    bool strict = false;
    // Per chord, the voices (kB .. kS) that hold their note from the chord before instead of
    // singing it again, as a score writes a longer note.
    std::vector<std::uint8_t> held = {};
};

// The work of the note text, read as a score would give it: a voice marked held sounds one
// longer note over the chords.
CReadWork WithHeldNotes(const CReadWork& text, const std::vector<std::uint8_t>& held) {
    CTimeline timeline;
    timeline.lines = 4;
    for (std::size_t i = 0; i < text.verticals.size(); ++i)
        for (int line = 0; line < 4; ++line) {
            const int voice = 3 - line; // the top line is the soprano
            if (i > 0 && i < held.size() && (held[i] & (1u << voice))) {
                for (CTimedNote& n : timeline.notes)
                    if (n.line == line && n.end == static_cast<std::int64_t>(i))
                        ++n.end;
                continue;
            }
            timeline.notes.push_back({static_cast<std::int64_t>(i),
                                      static_cast<std::int64_t>(i) + 1, line,
                                      text.verticals[i].notes[voice], false});
        }
    CReadWork work;
    work.source = text.source;
    work.beatsPerBar = text.beatsPerBar;
    AssembleVerticals(timeline, work);
    return work;
}

class NearMisses : public testing::TestWithParam<CNearMiss> {};

TEST_P(NearMisses, GiveNoError) {
    const CNearMiss& c = GetParam();
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText(c.notes, 2, work, error)) << error;
    if (!c.held.empty())
        work = WithHeldNotes(work, c.held);
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    options.strict = c.strict;
    const CCheckResult r = CheckWork(std::move(work), options);
    std::vector<CFinding> errors;
    for (const CFinding& f : r.findings)
        if (IsError(CheckRow(f.check).severity))
            errors.push_back(f);
    EXPECT_TRUE(errors.empty()) << Describe(r, errors);
}

// clang-format off
const CNearMiss kNearMisses[] = {
    // A perfect fifth that becomes diminished (alto and soprano C4-G4 -> B3-F4) is no parallel.
    {"FifthToDiminishedFifth",     "C3 E3 C4 G4 | D3 F3 B3 F4 | C3 E3 C4 G4"},
    // A voice that holds its note makes oblique motion: the bass leaps an octave under the
    // tenor's held G, which keeps its fifth above.
    {"ObliqueFifths",              "C3 G3 E4 C5 | C2 G3 E4 C5 | F2 A3 F4 C5 | G2 B3 D4 G4 | C3 G3 E4 C5"},
    // The cadential six-four on the strong beat, its doubled bass held into V: two held voices
    // make no consecutive octaves.
    {"CadentialSixFour",           "C3 G3 E4 C5 | F2 A3 F4 C5 | G2 G3 E4 C5 | G2 G3 F4 B4 | C3 G3 E4 C5"},
    // A chord held in all four voices goes no way at all.
    {"HeldChord",                  "C3 G3 E4 C5 | C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5"},
    // The soprano steps into the octave and the fifth: no hidden intervals.
    {"HiddenOctaveBySopranoStep",  "C3 G3 E4 C5 | F2 A3 F4 C5 | G2 B3 D4 B4 | C3 G3 E4 C5"},
    // An inner perfect cadence, then the close.
    {"InnerCadence",               "C3 G3 E4 C5 | G2 G3 D4 B4 | C3 G3 E4 C5 | F2 A3 F4 C5 | G2 G3 D4 B4 | C3 G3 E4 C5"},
    // The outer voices reach the final octave by contrary motion: a remark at most.
    {"ContraryOctavesIntoTheEnd",  "E3 G3 C4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5"},
    // Common tones held as longer notes: the soprano's G over I - V - I, the upper voices' I
    // over the bass that moves to its third, the soprano's C into IV6.
    {"CommonToneHeld",             "C3 G3 E4 G4 | G2 B3 D4 G4 | C3 C4 E4 G4", false, {0, kS, kS}},
    {"ChordHeldOverTheMovingBass", "C3 G3 E4 C5 | E3 G3 E4 C5 | A2 A3 F4 C5 | G2 D4 G4 B4 | C3 E4 G4 C5", false, {0, kT | kA | kS, kS, 0, kA}},
    {"CommonToneHeldStrict",       "C3 G3 E4 C5 | F3 A3 F4 C5 | G3 G3 D4 B4 | C3 G3 E4 C5", true, {0, kS, 0, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CorrectWriting, NearMisses, testing::ValuesIn(kNearMisses),
                         [](const auto& c) { return std::string(c.param.name); });

// Real music as four lines, soprano first: "C5" a quarter, "C5e" an eighth, "C5s" a sixteenth,
// "C5h" a half, a trailing "!" a fermata; read as a score is, reduced to one chord a beat where a
// line moves within one.
CReadWork Lines(const std::vector<const char*>& lines, int beats) {
    CTimeline t;
    t.lines = 4;
    t.ticksPerBeat = 4;
    t.beatsPerBar = beats;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        std::istringstream in(lines[line]);
        std::int64_t at = 0;
        for (std::string tok; in >> tok;) {
            CTimedNote n;
            n.line = static_cast<int>(line);
            n.fermata = tok.back() == '!';
            if (n.fermata)
                tok.pop_back();
            std::int64_t length = 4;
            if (const char d = tok.back(); d == 's' || d == 'e' || d == 'd' || d == 'h') {
                length = d == 's' ? 1 : d == 'e' ? 2 : d == 'd' ? 6 : 8; // d: a dotted quarter
                tok.pop_back();
            }
            constexpr int kPitch[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
            n.note.letter = (tok[0] - 'A' + 5) % 7;           // C = 0
            std::size_t i = 1;
            for (; tok[i] == '#' || tok[i] == 'b'; ++i)
                n.note.alter += tok[i] == '#' ? 1 : -1;
            n.note.midi = 12 * (std::stoi(tok.substr(i)) + 1) + kPitch[tok[0] - 'A'] + n.note.alter;
            n.start = at;
            n.end = at += length;
            t.notes.push_back(n);
        }
    }
    CReadWork work;
    work.beatsPerBar = beats;
    if (!ReduceToBeats(t, work))
        AssembleVerticals(t, work);
    return work;
}

// One fault, one finding: how often a rule is found in a small piece of real music (or one
// chord a beat), the fault once where it is and nowhere in the near miss beside it.
struct COnceCase {
    const char* name;
    std::vector<const char*> lines; // soprano, alto, tenor, bass
    ECheck check;
    std::uint8_t voices; // the pair's (kB .. kS), 0 any
    int count;
    bool strict = false;
    int beats = 4;
    bool minor = false; // C minor, else C major
};

class OneFaultOneFinding : public testing::TestWithParam<COnceCase> {};

TEST_P(OneFaultOneFinding, IsFoundOnceOrNotAtAll) {
    const COnceCase& c = GetParam();
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = c.minor;
    options.settings.beatsPerBar = c.beats;
    options.strict = c.strict;
    const CCheckResult r = CheckWork(Lines(c.lines, c.beats), options);
    ASSERT_FALSE(r.work.verticals.empty());
    const auto count = std::count_if(r.findings.begin(), r.findings.end(), [&](const CFinding& f) {
        return f.check == c.check && (c.voices == 0 || f.voices == c.voices);
    });
    EXPECT_EQ(count, c.count) << Describe(r, r.findings);
}

const ECheck kOctaves = RulebookCheck(EVoiceRule::kConsecutiveIntervals);
const ECheck kCrossing = RulebookCheck(EVoiceRule::kCrossingOrOverlapping);

// clang-format off
const COnceCase kOnceCases[] = {
    // Octaves from beat to beat, the tenor leaping to another tone of a passing harmony between
    // them (E4 B3 C4 over E3 D3 C3): broken up, no parallel. Stepping through D4 with the bass
    // they are three octaves in a row.
    {"OctavesBrokenUpByALeap",     {"C5e D5e E5", "G4 G4", "E4e B3e C4", "E3e D3e C3"}, kOctaves, kB | kT, 0},
    {"OctavesThroughPassingNotes", {"C5e D5e E5", "G4 G4", "E4e D4e C4", "E3e D3e C3"}, kOctaves, kB | kT, 1},
    // The tenor that reaches its new note early and turns back keeps the octaves (G3 C4 B3 C4
    // under the soprano's G4 C5).
    {"OctavesWithTheNoteReachedEarly", {"G4 C5", "E4 A4", "G3e C4s B3s C4", "C3 F3"}, kOctaves, kT | kS, 1},
    // The alto's G4 comes after its appoggiatura A4 as the tenor leaves G3 for D4: the octave
    // G3-G4 of the chord read never sounds.
    {"OctavesThatNeverSound",      {"C5 B4 C5", "A4 A4e G4e E4", "A3 G3e D4e C4", "F2 G2 C3"}, kOctaves, kT | kA, 0},
    {"OctavesThatSound",           {"C5 B4 C5", "A4 A4e G4e E4", "A3 G3 C4", "F2 G2 C3"}, kOctaves, kT | kA, 1},
    // A fermata ends the phrase: the next one's first chord makes no octaves with its last.
    {"OctavesAcrossAFermata",      {"C5 B4! C5e B4e C5", "E4 D4! E4 E4", "G3 G3! A3 G3", "C3 G2! A2 C3"}, kOctaves, kB | kT, 0},
    {"OctavesWithoutAFermata",     {"C5 B4 C5e B4e C5", "E4 D4 E4 E4", "G3 G3 A3 G3", "C3 G2 A2 C3"}, kOctaves, kB | kT, 1},
    // The upbeat after a fermata opens a phrase, and may bring its harmony to the downbeat over
    // a bass that moves (I - I6 over the bar line), as the opening upbeat may.
    {"PhraseUpbeatOverTheBarLine", {"C5 D5 E5! G4 C5 B4 C5", "E4 F4 G4! E4 E4 D4 E4", "G3 A3 C4! C4 G3 G3 G3", "C3 D3 C3! C3 E3 G2 C3"}, RulebookCheck(EVoiceRule::kNewHarmonyOnStrongBeat), 0, 0},
    {"HarmonyOverTheBarLine",      {"C5 D5 E5 G4 C5 B4 C5", "E4 F4 G4 E4 E4 D4 E4", "G3 A3 C4 C4 G3 G3 G3", "C3 D3 C3 C3 E3 G2 C3"}, RulebookCheck(EVoiceRule::kNewHarmonyOnStrongBeat), 0, 1},
    {"PhraseUpbeatItsBassToo",     {"C5 D5 E5! G4 C5 B4 C5", "E4 F4 G4! E4 E4 D4 E4", "G3 A3 C4! C4 G3 G3 G3", "C3 D3 C3! C3 C3 G2 C3"}, StrictCheck(EStrictRule::kBassOverBarLine), 0, 0, true},
    // The alto crosses above the soprano and both hold there over the moving bass: one
    // crossing, where it begins...
    // A seventh reached by step through a passing note (D4 E4 F4 into V6/5), and one that
    // falls a step within its beat before it leaps (F4 E4 C4 from V7 into I), are treated as
    // the rule asks; reached by a leap of a third, or left by a leap, they are not.
    {"SeventhReachedByStep",       {"G4 G4 G4", "D4e E4e F4 E4", "D4 D4 C4", "B2 B2 C3"}, RulebookCheck(EVoiceRule::kSevenths), 0, 0},
    {"SeventhReachedByALeap",      {"G4 G4 G4", "D4 F4 E4", "D4 D4 C4", "B2 B2 C3"}, RulebookCheck(EVoiceRule::kSevenths), 0, 1},
    {"SeventhFallsWithinItsBeat",  {"B4 C5 C5", "F4e E4e C4 C4", "G3 G3 G3", "G2 C3 C3"}, StrictCheck(EStrictRule::kSeventhResolution), 0, 0, true},
    {"SeventhFallsWithinItsBeatRulebook", {"B4 C5 C5", "F4e E4e C4 C4", "G3 G3 G3", "G2 C3 C3"}, RulebookCheck(EVoiceRule::kSevenths), 0, 0, true},
    {"SeventhLeftByALeap",         {"B4 C5 C5", "F4 C4 C4", "G3 G3 G3", "G2 C3 C3"}, RulebookCheck(EVoiceRule::kSevenths), 0, 1, true},
    // The bass leaps a seventh from beat to beat (E3 to F2), through a C3 between: its
    // melody is a third and a fifth.
    {"LeapFilledWithinTheBeat",    {"G4 A4", "C4 C4", "G3 F3", "E3e C3e F2"}, StrictCheck(EStrictRule::kMelody), kB, 0, true, 2},
    {"LeapOfASeventh",             {"G4 A4", "C4 C4", "G3 F3", "E3 F2"}, StrictCheck(EStrictRule::kMelody), kB, 1, true, 2},
    // V6/5 of V struck on the beat (F#3 A3 D4 C5), its bass and alto stepping on within it to
    // make VI6/4: the chord struck is the beat's, a chord outside the course.
    {"SecondaryDominantStruckOnTheBeat", {"C5 C5 B4", "E4 D4e E4e D4", "G3 A3 G3", "C3 F#3e E3e G2"}, ECheck::kOutsideTheCourse, 0, 1},
    // IV6/5 - VII - I in minor with the seventh held (bwv356, bar 3): VII in root position is
    // a chord outside the course, not the bass passing over II6/4; the I after it sounds
    // complete only once the tenor leaps from its third to its fifth (Eb3 G3) and the alto's
    // suspension falls, and is read so. A tenor leaping out of the key (Eb3 F#3) leaves it unread.
    {"DiminishedTriadInRootPosition",  {"F4h Eb4 D4", "C4 D4d C4e C4", "Eb3 D3 Eb3e G3e Ab3", "A2 B2 C3 F2"}, ECheck::kOutsideTheCourse, 0, 1, true, 3, true},
    {"ChordSungInTurnUnderASuspension", {"F4h Eb4 D4", "C4 D4d C4e C4", "Eb3 D3 Eb3e G3e Ab3", "A2 B2 C3 F2"}, ECheck::kNotACourseChord, 0, 0, true, 3, true},
    {"LeapToNoToneOfTheChord",          {"F4h Eb4 D4", "C4 D4d C4e C4", "Eb3 D3 Eb3e F#3e Ab3", "A2 B2 C3 F2"}, ECheck::kNotACourseChord, 0, 1, true, 3, true},
    // The raised sixth of IVм moves to another tone of its harmony (A3 C4 into IV6м): its
    // tendency is kept where the harmony goes on; falling from IVм into V6 it is lost.
    {"AlteredSixthWithinItsHarmony", {"C5 C5 C5 G4 C5", "Eb4 F4 F4 D4 Eb4", "G3 A3 C4 G3 G3", "C3 F3 A2 B2 C3"}, StrictCheck(EStrictRule::kAlteredSixth), 0, 0, true, 4, true},
    {"AlteredSixthFalls",            {"C5 C5 G4 C5", "Eb4 F4 D4 Eb4", "G3 A3 G3 G3", "C3 F3 B2 C3"}, StrictCheck(EStrictRule::kAlteredSixth), kT, 1, true, 4, true},
    // V under a fermata closes a phrase; the next opening on IV is no dominant going to the
    // subdominant.
    {"NewPhraseAfterTheHalfClose", {"C5 B4! C5 B4 C5", "E4 D4! F4 D4 E4", "G3 G3! A3 G3 G3", "C3 G2! F2 G2 C3"}, StrictCheck(EStrictRule::kFunctionalOrder), 0, 0, true},
    {"DominantToSubdominant",      {"C5 B4 C5 B4 C5", "E4 D4 F4 D4 E4", "G3 G3 A3 G3 G3", "C3 G2 F2 G2 C3"}, StrictCheck(EStrictRule::kFunctionalOrder), 0, 1, true},
    // The soprano that leaps from beat to beat (D5 to G4) but steps into the fifth from the
    // A4 it sounds last makes no hidden fifths with the bass.
    {"SopranoStepsIntoTheFifth",   {"D5e A4e G4 G4", "F4 E4 D4", "A3 G3 G3", "D3 C3 G2"}, RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves), kB | kS, 0},
    {"SopranoLeapsIntoTheFifth",   {"D5 G4 G4", "F4 E4 D4", "A3 G3 G3", "D3 C3 G2"}, RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves), kB | kS, 1},
    // The seventh of II6/5 (the tenor's C4) struck within the beat before, a tone of I held
    // into the chord, is prepared.
    {"SeventhPreparedWithinTheBeat", {"C5 D5 D5 C5", "E4 A4 G4 E4", "G3e C4e C4 B3 C4", "C3 F3 G2 C3"}, StrictCheck(EStrictRule::kPreparedSeventh), kT, 0, true},
    {"SeventhNotPrepared",         {"C5 D5 D5 C5", "E4 A4 G4 E4", "G3 C4 B3 C4", "C3 F3 G2 C3"}, StrictCheck(EStrictRule::kPreparedSeventh), kT, 1, true},
    // The augmented triad on III of C minor struck on the beat (B2 G3 Eb4 G4), its Eb passing
    // on to D within the beat: V6 with a passing note. Held through the beat it is the chord.
    {"AugmentedTriadOfAPassingNote", {"G4 G4 G4", "F4 Eb4e D4e C4", "D4 G3 G3", "B2 B2 C3"}, RulebookCheck(EVoiceRule::kAugmentedTriad), 0, 0, false, 4, true},
    {"AugmentedTriad",             {"G4 G4 G4", "F4 Eb4 C4", "D4 G3 G3", "B2 B2 C3"}, RulebookCheck(EVoiceRule::kAugmentedTriad), 0, 1, false, 4, true},
    // The bass passing down in eighths (C3 B2 A2 G2 F2) under the upper voices of I struck
    // again: its A2 is a passing note under I, which goes on, and no VI7 whose seventh rises.
    {"BassPassingUnderAChordStruckAgain", {"E4 E4 F4", "C4 C4 C4", "G3 G3 A3", "C3e B2e A2e G2e F2"}, RulebookCheck(EVoiceRule::kSevenths), 0, 0},
    {"BassMovingUnderAChordStruckAgain",  {"E4 E4 F4", "C4 C4 C4", "G3 G3 A3", "C3 A2 F2"}, RulebookCheck(EVoiceRule::kSevenths), 0, 1},
    // II struck twice with the same notes, its bass below the strict range: one chord, one
    // finding.
    {"ChordStruckAgainOnce",       {"D5 D5 B4 C5", "F4 F4 D4 E4", "A3 A3 G3 G3", "D2 D2 G2 C3"}, StrictCheck(EStrictRule::kVoiceRanges), kB, 1, true},
    // The soprano standing on C5 for four chords stands once.
    {"SopranoStandsOnce",          {"C5 C5 C5 C5 B4 C5", "E4 E4 F4 E4 D4 E4", "G3 A3 A3 G3 G3 G3", "C3 A2 F2 G2 G2 C3"}, StrictCheck(EStrictRule::kSopranoLine), 0, 1, true},
    // The strict style, one chord a beat: a six-four chord on III is refused once, not again
    // between its neighbours; a cadential six-four on beat 4 is off its strong beat, and its
    // bass carried into V is that one fault; a seventh that rises is the rulebook's finding.
    {"SixFourOnIIIOnce",           {"C5 B4 C5 C5 B4 C5", "E4 E4 E4 F4 D4 E4", "G3 G3 A3 A3 G3 G3", "C3 B2 A2 F2 G2 C3"}, StrictCheck(EStrictRule::kSixFourUse), 0, 1, true},
    {"CadentialSixFourOnBeatFour", {"C5 C5 C5 C5 B4 C5", "E4 E4 F4 E4 D4 E4", "G3 A3 A3 G3 G3 G3", "C3 A2 F2 G2 G2 C3"}, StrictCheck(EStrictRule::kSixFourUse), 0, 1, true},
    {"ItsBassOverTheBarLine",      {"C5 C5 C5 C5 B4 C5", "E4 E4 F4 E4 D4 E4", "G3 A3 A3 G3 G3 G3", "C3 A2 F2 G2 G2 C3"}, StrictCheck(EStrictRule::kBassOverBarLine), 0, 0, true},
    {"SeventhRisesRulebook",       {"C5 B4 C5", "E4 D4 E4", "G3 F3 G3", "C3 G2 C3"}, RulebookCheck(EVoiceRule::kSevenths), kT, 1, true},
    {"SeventhRisesStrict",         {"C5 B4 C5", "E4 D4 E4", "G3 F3 G3", "C3 G2 C3"}, StrictCheck(EStrictRule::kSeventhResolution), 0, 0, true},
    {"CrossingHeldOverTheBass",    {"C5 G4 G4 G4", "E4 C5 C5 C5", "G3 E4 E4 E4", "C3 C3 E3e D3e C3"}, kCrossing, kA | kS, 1},
    // Alto and soprano in unison falling together: consecutive unisons, one finding, and no
    // overlapping besides.
    {"UnisonsMovingTogether",      {"C5 B4 C5", "C5 B4 G4", "E4 D4 E4", "C3 G2 C3"}, kCrossing, kA | kS, 0},
    {"UnisonsMovingTogetherFound", {"C5 B4 C5", "C5 B4 G4", "E4 D4 E4", "C3 G2 C3"}, kOctaves, kA | kS, 1},
    // ... and going back to their order, which passes the other's last note, is no new fault.
    {"CrossingLeftAgain",          {"C5 G4 C5", "E4 C5 E4", "G3 G3 G3", "C3 E3 C3"}, kCrossing, kA | kS, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(RealMusic, OneFaultOneFinding, testing::ValuesIn(kOnceCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Faults and remarks that only the strict style, or only the end of the work, brings.
TEST(Judging, TheOuterVoicesIntoTheLastChord) {
    const auto kinds = [](const char* notes, bool strict) {
        CReadWork work;
        std::string error;
        EXPECT_TRUE(ReadNoteText(notes, 2, work, error)) << error;
        CCheckOptions options;
        options.settings.tonic = 0;
        options.settings.minor = false;
        options.strict = strict;
        std::vector<ECheck> found;
        for (const CFinding& f : CheckWork(std::move(work), options).findings)
            if (f.first == 1 && f.second == 2)
                found.push_back(f.check);
        return found;
    };
    const char* similar = "E3 G3 C4 C5 | G2 B3 D4 G4 | C3 G3 E4 C5";
    const char* contrary = "E3 G3 C4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5";
    EXPECT_EQ(kinds(similar, true),
              std::vector<ECheck>{RulebookCheck(EVoiceRule::kConsecutiveIntervals)});
    EXPECT_EQ(kinds(similar, false), std::vector<ECheck>{K::kFinalOuterOctaves});
    EXPECT_EQ(kinds(contrary, false), std::vector<ECheck>{K::kFinalOuterOctaves});
    EXPECT_EQ(kinds(contrary, true), std::vector<ECheck>{K::kFinalOuterOctaves});
    // Bass and soprano rising into the closing octave, the soprano by its step 7-1: no hidden
    // octave by the rulebook, the strict cadence's fault.
    const char* hidden = "C3 G3 E4 C5 | G2 D4 G4 B4 | C3 C4 E4 C5";
    EXPECT_EQ(kinds(hidden, true), std::vector<ECheck>{StrictCheck(EStrictRule::kBeginningAndEnd)});
    EXPECT_EQ(kinds(hidden, false), std::vector<ECheck>{});
}

TEST(Judging, DoublingInTheStrictStyle) {
    const auto doubling = [](const char* notes) {
        CReadWork work;
        std::string error;
        EXPECT_TRUE(ReadNoteText(notes, 2, work, error)) << error;
        CCheckOptions options;
        options.settings.tonic = 0;
        options.settings.minor = false;
        options.strict = true;
        std::vector<ECheck> found;
        for (const CFinding& f : CheckWork(std::move(work), options).findings)
            if (f.first == 0 &&
                (f.check == StrictCheck(EStrictRule::kDoubling) || f.check == K::kDoubledFifth))
                found.push_back(f.check);
        return found;
    };
    // IV with its fifth doubled: a remark; with its major third doubled: the fault; II, a minor
    // triad, may double its third.
    EXPECT_EQ(doubling("F3 A3 C4 C5 | C3 G3 E4 C5"), std::vector<ECheck>{K::kDoubledFifth});
    EXPECT_EQ(doubling("F3 A3 C4 A4 | C3 G3 E4 C5"),
              std::vector<ECheck>{StrictCheck(EStrictRule::kDoubling)});
    EXPECT_EQ(doubling("D3 F3 A3 F4 | G2 G3 B3 D4"), std::vector<ECheck>{});
    // V (and I) may triple its root beside the third and leave out its fifth, anywhere: the
    // course's incomplete triad.
    EXPECT_EQ(doubling("G2 G3 B3 G4 | C3 G3 E4 C5"), std::vector<ECheck>{});
    // A six-four chord doubles its bass, the fifth, and the finding says so.
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText("C3 G3 E4 C5 | F2 C4 F4 A4 | G2 C4 E4 C5 | G2 B3 F4 D5 | C3 C4 E4 C5",
                             2, work, error));
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    options.strict = true;
    const CCheckResult r = CheckWork(std::move(work), options);
    std::vector<std::string> texts;
    for (const CFinding& f : r.findings)
        if (f.check == StrictCheck(EStrictRule::kDoubling))
            texts.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
    EXPECT_EQ(texts, std::vector<std::string>{"bar 2, beat 1: doubling in I6/4: the root C is "
                                              "doubled (tenor C4, soprano C5); double the fifth "
                                              "(the bass)"});
}

TEST(Judging, AWrongChordIsNamedWithWhatIsWrong) {
    const CCheckResult seventh = Check("C3 G3 E4 C5 | G2 F3 B3 F4", 0, false, 2);
    const CCheckResult third = Check("G2 B3 D4 G4 | C3 C4 G4 G4", 0, false, 2);
    EXPECT_EQ(ChordSymbol(seventh, 1), "V7");
    EXPECT_EQ(ChordSymbol(third, 1), "I");
    std::vector<std::string> texts;
    for (const CCheckResult* r : {&seventh, &third})
        for (const CFinding& f : r->findings)
            if (f.check == K::kFaultyChord) {
                texts.push_back(FindingText(*r, f, ECheckLanguage::kEnglish));
                texts.push_back(FindingText(*r, f, ECheckLanguage::kRussian));
            }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "bar 1, beat 2: V7: the seventh F is doubled (tenor F3, soprano F4)",
                         "такт 1, доля 2: V7: удвоена септима F (тенор F3, сопрано F4)",
                         "bar 1, beat 2: I: the third E is missing",
                         "такт 1, доля 2: I: нет терции E",
                     }));
}

// Chords outside the course, named as a harmony textbook names them: a remark, and the rules
// that need only the notes judge around them.
TEST(Judging, ChordsOutsideTheCourseAreNamedAsRemarks) {
    struct CCase {
        const char* notes;
        int tonic;
        bool minor;
        const char* symbol;
    };
    const CCase cases[] = {
        {"C3 G3 E4 C5 | D3 A3 C4 F#4 | G2 B3 D4 G4", 0, false, "V7/V"},
        {"C3 G3 E4 C5 | F#3 C4 Eb4 A4 | G2 B3 D4 G4", 0, false, "VII7г/V"},
        {"C3 G3 E4 C5 | F3 Ab3 Db4 F4 | G2 B3 D4 G4", 0, false, "N6"},
        {"C3 G3 E4 C5 | E3 B3 G#4 D5 | A2 C4 E4 A4", 0, false, "V7/VI"},
        {"A2 E3 C4 A4 | E3 B3 G#4 E4 | A2 E3 C#4 A4", 9, true, "I (Picardy third)"},
    };
    for (const CCase& c : cases) {
        const CCheckResult r = Check(c.notes, c.tonic, c.minor, 2);
        EXPECT_EQ(ChordSymbol(r, 1 + (c.minor ? 1 : 0)), c.symbol) << c.notes;
        for (const CFinding& f : r.findings)
            if (f.check == K::kOutsideTheCourse || f.check == K::kNotACourseChord) {
                EXPECT_EQ(f.check, K::kOutsideTheCourse) << c.notes;
                EXPECT_FALSE(IsError(CheckRow(f.check).severity));
            }
    }
    // The fifths into a secondary dominant are found all the same.
    const CCheckResult fifths = Check("C3 G3 E4 C5 | D3 A3 F#4 C5 | G2 B3 D4 G4", 0, false, 2);
    bool found = false;
    for (const CFinding& f : fifths.findings)
        found = found || (f.check == RulebookCheck(EVoiceRule::kConsecutiveIntervals) &&
                          f.voices == (kB | kT));
    EXPECT_TRUE(found) << Describe(fifths, fifths.findings);
}

TEST(Judging, FindingsSayWhereWhatAndWhichNotes) {
    const CCheckResult r = Check("C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | E3 G3 C4 G4 | "
                                 "F3 A3 C4 A4 | C3 G3 E4 C5",
                                 0, false, 2);
    std::vector<std::string> lines;
    for (const CFinding& f : r.findings)
        lines.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
    // G3-G4 -> E3-G4 is no fault; E3-G4 -> F3-A4 is none either; the soprano and bass of the
    // third and fourth chords: G3-G4 octaves then E3-G4.
    for (const std::string& l : lines)
        EXPECT_NE(l.find("bar "), std::string::npos) << l;
    const CCheckResult fifths =
        Check("C3 G3 E4 C5 | F3 A3 F4 C5 | B2 G3 D4 D5 | C3 A3 C4 E5", 0, false, 2);
    std::vector<std::string> texts;
    for (const CFinding& f : fifths.findings)
        texts.push_back(FindingText(fifths, f, ECheckLanguage::kEnglish));
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "bar 2, beat 1 → 2, tenor–soprano: consecutive fifths G3–D5 → A3–E5"),
              texts.end())
        << testing::PrintToString(texts);
    std::vector<std::string> russian;
    for (const CFinding& f : fifths.findings)
        russian.push_back(FindingText(fifths, f, ECheckLanguage::kRussian));
    EXPECT_NE(std::find(russian.begin(), russian.end(),
                        "такт 2, доля 1 → 2, тенор–сопрано: параллельные квинты G3–D5 → A3–E5"),
              russian.end())
        << testing::PrintToString(russian);
}

TEST(Judging, ContraryFifthsAreNamedSo) {
    const CCheckResult r = Check("G2 D4 B4 D5 | C3 E4 C5 G4 | F3 A3 F4 C5", 0, false, 2);
    bool named = false;
    for (const CFinding& f : r.findings)
        named =
            named || FindingText(r, f, ECheckLanguage::kEnglish)
                             .find("consecutive fifths by contrary motion") != std::string::npos;
    EXPECT_TRUE(named);
}

struct CTopicCase {
    const char* name;
    const char* notes;
    int topic; // 0-based
    std::vector<ECheck> found;
};

class TopicJudging : public testing::TestWithParam<CTopicCase> {};

TEST_P(TopicJudging, ReportsChordsOutsideTheTopicAndAMissingTopicChord) {
    const CTopicCase& c = GetParam();
    const CCheckResult r = Check(c.notes, 0, false, 2, c.topic);
    std::vector<ECheck> found;
    for (const CFinding& f : r.findings)
        if (f.check == K::kNotInTopic || f.check == K::kTopicChordMissing ||
            f.check == K::kFirstChordNotTonic)
            found.push_back(f.check);
    EXPECT_EQ(found, c.found) << Describe(r, r.findings);
}

// clang-format off
const CTopicCase kTopicCases[] = {
    {"PrincipalTriads",        "C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5", 0, {}},
    {"SixthChordTooEarly",     "C3 G3 E4 C5 | A3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5", 0, {K::kNotInTopic}},
    {"NoSixthChordInTopic2",   "C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5", 1, {K::kTopicChordMissing}},
    {"StartsOnTheDominant",    "G3 B3 D4 G4 | C3 G3 E4 C5", 0, {K::kFirstChordNotTonic}},
    {"DominantSeventhInTopic4","C3 G3 E4 C5 | G2 F3 B3 G4 | C3 E3 C4 E4", 3, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Topics, TopicJudging, testing::ValuesIn(kTopicCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Judging, TheStrictStyleAddsItsRules) {
    // The soprano climbs to C6, above the range the strict style gives it.
    const char* notes = "C3 G3 E4 C5 | F3 A3 F4 C6 | G3 B3 D4 G4 | C3 G3 E4 C5";
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText(notes, 2, work, error)) << error;
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    CReadWork copy = work;
    const CCheckResult rulebook = CheckWork(std::move(copy), options);
    options.strict = true;
    const CCheckResult strict = CheckWork(std::move(work), options);
    const auto has = [](const CCheckResult& r, ECheck check, int chord) {
        for (const CFinding& f : r.findings)
            if (f.check == check && f.first == chord)
                return true;
        return false;
    };
    EXPECT_FALSE(has(rulebook, StrictCheck(EStrictRule::kVoiceRanges), 1));
    EXPECT_TRUE(has(strict, StrictCheck(EStrictRule::kVoiceRanges), 1))
        << Describe(strict, strict.findings);
    for (const CFinding& f : strict.findings)
        if (f.check == StrictCheck(EStrictRule::kVoiceRanges)) {
            EXPECT_EQ(f.voices, kS);
            EXPECT_EQ(FindingText(strict, f, ECheckLanguage::kEnglish).rfind("bar 1, beat 2", 0),
                      0u);
        }
}

// The given voice's own line is not the student's: its faults alone are remarks, said as the
// fault they are, with whose line it is; the faults of the voices written against it stay.
struct CGivenCase {
    const char* name;
    const char* notes;
    int given;
    std::vector<std::string> errors, remarks; // in English
};

class GivenVoice : public testing::TestWithParam<CGivenCase> {};

TEST_P(GivenVoice, ItsOwnLineIsARemark) {
    const CGivenCase& c = GetParam();
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText(c.notes, 2, work, error)) << error;
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    options.strict = true;
    options.given = c.given;
    const CCheckResult r = CheckWork(std::move(work), options);
    std::vector<std::string> errors, remarks;
    for (const CFinding& f : r.findings)
        (IsError(CheckRow(f.check).severity) ? errors : remarks)
            .push_back(FindingText(r, f, ECheckLanguage::kEnglish));
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(remarks, c.remarks);
}

// clang-format off
const CGivenCase kGivenCases[] = {
    // An exercise of one chord a beat gives nothing unless told: the soprano's C three times
    // is the student's.
    {"SopranoRepeatsByDefault", "C3 G3 E4 C5 | A2 A3 E4 C5 | F3 A3 F4 C5 | G3 G3 D4 B4 | C3 G3 E4 C5",
     CCheckOptions::kGivenByTheWork, {"bar 2, beat 1, soprano: soprano repeats a note C5"}, {}},
    {"GivenSopranoRepeats",     "C3 G3 E4 C5 | A2 A3 E4 C5 | F3 A3 F4 C5 | G3 G3 D4 B4 | C3 G3 E4 C5",
     kS, {}, {"bar 2, beat 1, soprano: soprano repeats a note C5 (in the given melody)"}},
    // The given bass leaps a tenth down below the strict range: its leap, its motion and its
    // range are the exercise's; the soprano's leap and the octaves against the bass are the
    // student's.
    {"GivenBassLeaps",          "C3 G3 E4 C5 | F3 A3 F4 C5 | D2 A3 F4 D5 | G2 B3 D4 G4 | C3 G3 E4 C5",
     kB,
     {"bar 2, beat 1 → 2, bass–soprano: consecutive octaves by contrary motion D2–D5 → G2–G4",
      "bar 2, beat 2 → bar 3, beat 1, bass–soprano: consecutive octaves G2–G4 → C3–C5",
      "bar 2, beat 2, soprano: melodic leaps G4"},
     {"bar 1, beat 2 → bar 2, beat 1, bass: bass motion F3 → D2 (in the given bass)",
      "bar 2, beat 1, bass: voice ranges D2 (in the given bass)",
      "bar 2, beat 1, bass: melodic leaps D2 (in the given bass)"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Exercises, GivenVoice, testing::ValuesIn(kGivenCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Report, ReaderErrorsInTheWindowsLanguage) {
    EXPECT_EQ(ReaderErrorText("an empty file", ECheckLanguage::kRussian), "пустой файл");
    EXPECT_EQ(ReaderErrorText("not readable as XML: unexpected end", ECheckLanguage::kRussian),
              "не читается как XML: unexpected end");
    EXPECT_EQ(ReaderErrorText("no notes in the score", ECheckLanguage::kRussian),
              "в партитуре нет нот");
    EXPECT_EQ(ReaderErrorText("an empty file", ECheckLanguage::kEnglish), "an empty file");
    EXPECT_EQ(CountText(1, "ошибка", "ошибки", "ошибок"), "1 ошибка");
    EXPECT_EQ(CountText(3, "ошибка", "ошибки", "ошибок"), "3 ошибки");
    EXPECT_EQ(CountText(5, "ошибка", "ошибки", "ошибок"), "5 ошибок");
    EXPECT_EQ(CountText(12, "ошибка", "ошибки", "ошибок"), "12 ошибок");
    EXPECT_EQ(CountText(22, "ошибка", "ошибки", "ошибок"), "22 ошибки");
    EXPECT_EQ(CountText(111, "ошибка", "ошибки", "ошибок"), "111 ошибок");
}

TEST(Mark, DeductsBySeverity) {
    std::vector<CFinding> findings(2);
    findings[0].check = RulebookCheck(EVoiceRule::kConsecutiveIntervals);   // serious: 10
    findings[1].check = RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves); // moderate: 5
    const CMark m = MarkFor(findings);
    EXPECT_EQ(m.points, 85);
    EXPECT_EQ(m.mark, 4);
    EXPECT_EQ(m.findings, 2);
    findings.assign(1, {});
    findings[0].check = K::kKeyAssumed; // a note: nothing
    EXPECT_EQ(MarkFor(findings).points, 100);
    EXPECT_EQ(MarkForPoints(95), 5);
    EXPECT_EQ(MarkForPoints(94), 4);
    EXPECT_EQ(MarkForPoints(60), 3);
    EXPECT_EQ(MarkForPoints(59), 2);
    findings.assign(20, {});
    for (CFinding& f : findings)
        f.check = K::kRest;
    EXPECT_EQ(MarkFor(findings).points, 0);
}

TEST(CheckRows, OneRowPerKindInOrderWithBothNames) {
    const auto& rows = CheckRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(K::kCount));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(rows[i].check), i);
        EXPECT_STRNE(rows[i].english, "");
        EXPECT_STRNE(rows[i].russian, "");
    }
    // Every rule of the rulebook that can refuse has its row.
    for (int r = 2; r <= 18; ++r)
        if (r != static_cast<int>(EVoiceRule::kLeapSurvey)) {
            EXPECT_NE(RowOfRule(static_cast<EVoiceRule>(r)), nullptr) << r;
        }
}

// The solver names the rule that refused in the user's language with the rulebook's own names,
// which are the findings' names.
TEST(CheckRows, TheSolversRuleNamesAreTheFindingsNames) {
    for (int r = 2; r <= 18; ++r)
        if (const CCheckRow* row = RowOfRule(static_cast<EVoiceRule>(r))) {
            EXPECT_STREQ(RuleName(row->rule), row->english) << r;
            EXPECT_STREQ(RuleNameRu(row->rule), row->russian) << r;
        }
}

} // namespace
} // namespace varto

namespace varto {
namespace {

// A phrase that closes in G dur under a fermata, another phrase after it: the chords from the
// pivot are read in G dur (VI = II, V7, I) and back in C dur at the next tonic. An exercise of
// one chord a beat with a fermata on its last chord at most stays in its one key: V7/V - V.
// A stretch that goes on in its key after the main key's tonic (IV of G dur) and cadences again
// is one stretch; the closing cadence stays the main key's.
TEST(Check, AStretchGoingOnAfterTheMainTonicIsOne) {
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText("C3 G3 E4 C5 | A2 A3 E4 C5 | D3 A3 F#4 C5 | G2 B3 D4 G4 | "
                             "C3 G3 E4 C5 | D3 A3 F#4 C5 | G2 B3 D4 G4 | C3 G3 E4 C5 | "
                             "G2 B3 F4 D5 | C3 C4 E4 C5",
                             2, work, error))
        << error;
    work.verticals[3].fermata = true;
    work.fifths = 0;
    work.minor = false;
    CCheckOptions options;
    options.strict = true;
    const CCheckResult r = CheckWork(std::move(work), options);
    std::vector<std::string> line;
    for (std::size_t i = 0; i < r.chords.size(); ++i)
        line.push_back(ChordLineSymbol(r, static_cast<int>(i)));
    EXPECT_EQ(line, (std::vector<std::string>{"I", "VI = G dur: II", "V7", "I", "IV", "V7", "I",
                                              "IV = C dur: I", "V7", "I"}));
    int remarks = 0;
    for (const CFinding& f : r.findings) {
        remarks += f.check == ECheck::kOutsideTheCourse;
        EXPECT_NE(f.check, StrictCheck(EStrictRule::kBeginningAndEnd))
            << FindingText(r, f, ECheckLanguage::kEnglish);
    }
    EXPECT_EQ(remarks, 1);
}

TEST(Check, APhraseClosingInACloseKeyIsReadThereAndAnExerciseIsNot) {
    struct CCase {
        int fermata; // the vertical under a fermata
        std::vector<std::string> line;
    };
    const CCase cases[] = {
        {3, {"I", "VI = G dur: II", "V7", "I", "IV = C dur: I", "V", "I"}},
        {6, {"I", "VI", "V7/V", "V", "I", "V", "I"}},
        {-1, {"I", "VI", "V7/V", "V", "I", "V", "I"}},
    };
    for (const CCase& c : cases) {
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadNoteText("C3 G3 E4 C5 | A2 A3 E4 C5 | D3 A3 F#4 C5 | G2 B3 D4 G4 | "
                                 "C3 G3 E4 C5 | G2 D4 G4 B4 | C3 C4 E4 C5",
                                 2, work, error))
            << error;
        if (c.fermata >= 0)
            work.verticals[static_cast<std::size_t>(c.fermata)].fermata = true;
        work.fifths = 0;
        work.minor = false;
        const CCheckResult r = CheckWork(std::move(work), {});
        std::vector<std::string> line;
        for (std::size_t i = 0; i < r.chords.size(); ++i)
            line.push_back(ChordLineSymbol(r, static_cast<int>(i)));
        EXPECT_EQ(line, c.line) << "fermata at " << c.fermata;
        EXPECT_EQ(r.stretches.size(), c.fermata == 3 ? 1u : 0u);
    }
}

} // namespace
} // namespace varto
