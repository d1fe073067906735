// Real four-part music: Bach chorales as they are written (passing and neighbour notes,
// suspensions, a pickup, fermatas), reduced to one chord a beat, every chord named, the
// non-chord tones named, and the errors those a teacher marks in a student's exercise; read
// in their keys, the main key from the closing cadence and the phrases that turn to a close key
// in that key.
#include "checker/Checker.h"
#include "checker/Mend.h"
#include "checker/Readers.h"
#include "checker/Report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace varto {
namespace {

CCheckResult CheckChorale(const std::string& name) {
    CReadWork work;
    std::string error;
    EXPECT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + name, work, error)) << error;
    return CheckWork(std::move(work), {});
}

// A MIDI file read as its MusicXML is, over the first `count` chords: chord by chord (as
// `symbol` names them) and note by note.
void ExpectReadAlike(const CCheckResult& midi, const CCheckResult& xml, std::size_t count,
                     std::string (*symbol)(const CCheckResult&, int, ECheckLanguage)) {
    for (std::size_t i = 0; i < count; ++i) {
        const int at = static_cast<int>(i);
        EXPECT_EQ(symbol(midi, at, ECheckLanguage::kEnglish),
                  symbol(xml, at, ECheckLanguage::kEnglish))
            << i;
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(VerticalNoteName(midi, at, v), VerticalNoteName(xml, at, v)) << i << " " << v;
    }
}

struct CChoraleCase {
    const char* file;
    std::size_t beats;
    // The errors, each one judged: what Bach writes and a student's exercise may not.
    std::vector<std::string> errors;
    std::map<std::string, int> tones; // non-chord tones by kind, those that must be named
};

class Chorale : public testing::TestWithParam<CChoraleCase> {};

TEST_P(Chorale, IsReadChordByChordWithItsNonChordTones) {
    const CChoraleCase& c = GetParam();
    const CCheckResult r = CheckChorale(c.file);
    ASSERT_EQ(r.work.verticals.size(), c.beats);
    std::vector<std::string> errors;
    std::map<std::string, int> tones;
    for (std::size_t i = 0; i < r.chords.size(); ++i)
        EXPECT_NE(ChordSymbol(r, static_cast<int>(i)), "?") << "chord " << i + 1;
    for (const CFinding& f : r.findings) {
        const ESeverity severity = CheckRow(f.check).severity;
        if (IsError(severity))
            errors.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
        if (f.check == ECheck::kNonChordTone)
            ++tones[f.text.substr(f.text.find(": ") + 2)];
    }
    EXPECT_EQ(errors, c.errors);
    for (const auto& [kind, count] : c.tones)
        EXPECT_EQ(tones[kind], count) << kind;
}

// clang-format off
const CChoraleCase kChorales[] = {
    // Writing a teacher signs throughout: the bass that leaves its unison with the tenor leaps
    // down the octave first, so that nothing overlaps.
    {"bwv262.mxl", 48, {},
     {{"passing note", 20}, {"suspension", 4}, {"anticipation", 2}}},
    // The seventh of V7 rises to the fifth of I (its resolution taken by the soprano). V/V
    // struck on beat 4 (C3 G3 E4 G4, its notes passing on within the beat) comes by fifths in
    // contrary motion between bass and tenor. The bass leaves the unison with the tenor by
    // overlapping: a licence of real music, a remark. The upper voices rising over the bass's
    // Bb3, reached within the beat before and held, are not all voices one way.
    {"bwv308.mxl", 40,
     {"bar 2, beat 1 → 2, alto: treatment of sevenths Eb4 → F4",
      "bar 5, beat 3 → 4, bass–tenor: consecutive fifths by contrary motion G2–D4 → C3–G3"},
     {{"passing note", 17}, {"suspension", 7}, {"neighbour note", 7}}},
    // The tenor's C, struck as the seventh of a passing V6/5 of V within the beat and tied
    // into V as its fourth, is a suspension prepared by that harmony. Alto and soprano fall in
    // fifths into I6 through the alto's suspension, twice: the suspension delays the fifths and
    // does not hide them.
    {"bwv293.mxl", 32,
     {"bar 0, beat 4 → bar 1, beat 1, alto–soprano: consecutive fifths D4–A4 → C4–G4",
      "bar 2, beat 4 → bar 3, beat 1, alto–soprano: consecutive fifths D4–A4 → C4–G4"},
     {{"passing note", 17}, {"suspension", 9}, {"neighbour note", 2}}},
    // Moving by the beat and holding its chords longer, read onset by onset: the bass passes
    // under I of A dur held (A B C#, C# D E), the soprano over IV6, the tenor's B is a
    // suspension, and the last IV6/4 is I with two suspensions tied over its bass. The phrase
    // in A dur closes on a bare fifth, and the alto and soprano, in unison, fall together.
    {"bwv323.mxl", 34,
     {"bar 5, beat 1: I: the third C# is missing",
      "bar 8, beat 1 → 3, alto–soprano: consecutive unisons G#4–G#4 → F#4–F#4"},
     {{"passing note", 3}, {"suspension", 3}}},
    // Writing a teacher signs throughout, with a chorale's licences: tenor and alto overlap,
    // all voices fall into the cadence, VI6 goes to VI over the bar line.
    {"bwv414.mxl", 40, {},
     {{"passing note", 20}, {"neighbour note", 5}, {"suspension", 4}}},
    // The alto anticipates the next chord and makes no fifths with the bass; the tenor reaches
    // its C4 early too but turns back to B3 before the beat, and the octaves with the soprano
    // stand from beat to beat. II goes to IV.
    {"bwv370.mxl", 32,
     {"bar 1, beat 4 → bar 2, beat 1, tenor–soprano: consecutive octaves G3–G4 → C4–C5",
      "bar 7, beat 3 → 4: II to IV II → IV6"},
     {{"passing note", 10}, {"suspension", 9}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bach, Chorale, testing::ValuesIn(kChorales), [](const auto& c) {
    std::string name = c.param.file;
    return name.substr(0, name.find('.'));
});

// A chorale that moves by the beat and holds its notes longer, read onset by onset: a note
// held or tied into the next chord that has it too, a passing note in the bass under a held
// chord and a suspension are no fault; the passing notes' beats are the chord held (I of A dur,
// where the music has turned, and I6 over the bass's C#).
TEST(Chorale, NotesHeldAgainstAMovingVoiceAreNoFault) {
    const CCheckResult r = CheckChorale("bwv323.mxl");
    ASSERT_EQ(r.work.verticals.size(), 34u);
    for (const CFinding& f : r.findings)
        EXPECT_TRUE(f.check != ECheck::kHeldNote && f.check != ECheck::kTie)
            << FindingText(r, f, ECheckLanguage::kEnglish);
    std::vector<std::string> bar6;
    for (std::size_t i = 0; i < r.chords.size(); ++i)
        if (r.work.verticals[i].bar == 6)
            bar6.push_back(ChordSymbol(r, static_cast<int>(i)));
    EXPECT_EQ(bar6, (std::vector<std::string>{"I", "I", "I6", "I6"}));
}

// Bach's licences (all voices rising into a chord, the bass overlapping the tenor, a harmony
// carried over the bar line onto a new bass) are remarks when real music is judged by the
// rulebook, and errors in the strict style, which judges it as a student's exercise.
TEST(Chorale, LicencesAreRemarksByTheRulebookAndErrorsInTheStrictStyle) {
    const auto kinds = [](const char* file, bool strict) {
        CReadWork work;
        std::string error;
        EXPECT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + file, work, error));
        CCheckOptions options;
        options.strict = strict;
        std::map<ECheck, int> count;
        for (const CFinding& f : CheckWork(std::move(work), options).findings)
            ++count[f.check];
        return count;
    };
    auto book = kinds("bwv308.mxl", false);
    auto strict = kinds("bwv308.mxl", true);
    EXPECT_EQ(book[ECheck::kOverlappingLicence], 1);
    EXPECT_EQ(book[RulebookCheck(EVoiceRule::kCrossingOrOverlapping)], 0);
    EXPECT_EQ(strict[RulebookCheck(EVoiceRule::kCrossingOrOverlapping)], 1);
    EXPECT_EQ(strict[ECheck::kOverlappingLicence], 0);
    // All voices fall into the cadence's tonic, twice.
    book = kinds("bwv414.mxl", false);
    strict = kinds("bwv414.mxl", true);
    EXPECT_EQ(book[ECheck::kAllVoicesOneWayLicence], 2);
    EXPECT_EQ(book[RulebookCheck(EVoiceRule::kAllVoicesOneWay)], 0);
    EXPECT_EQ(strict[RulebookCheck(EVoiceRule::kAllVoicesOneWay)], 2);
    EXPECT_EQ(strict[ECheck::kAllVoicesOneWayLicence], 0);
    EXPECT_EQ(book[ECheck::kHarmonyOverBarLineLicence], 1);
    EXPECT_EQ(book[RulebookCheck(EVoiceRule::kNewHarmonyOnStrongBeat)], 0);
    EXPECT_GE(strict[RulebookCheck(EVoiceRule::kNewHarmonyOnStrongBeat)], 1);
}

// A chorale's melody is the hymn's, given: judged by the strict style, its soprano's leading
// tone that turns down to the fifth is a remark, unless the soprano is said not to be given.
TEST(Chorale, TheMelodyIsGiven) {
    const auto check = [](int given) {
        CReadWork work;
        std::string error;
        EXPECT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/bwv308.mxl", work, error));
        CCheckOptions options;
        options.strict = true;
        options.given = given;
        return CheckWork(std::move(work), options);
    };
    const ECheck leadingTone = StrictCheck(EStrictRule::kLeadingTone);
    const auto find = [](const CCheckResult& r, ECheck kind, std::uint8_t voices) {
        for (const CFinding& f : r.findings)
            if (f.check == kind && f.voices == voices)
                return FindingText(r, f, ECheckLanguage::kEnglish);
        return std::string();
    };
    const CCheckResult byTheWork = check(CCheckOptions::kGivenByTheWork);
    EXPECT_EQ(byTheWork.given, 0x08);
    EXPECT_EQ(find(byTheWork, ECheck::kGivenVoiceLine, 0x08),
              "bar 1, beat 3, soprano: leading tone A4 → F4 (in the given melody)");
    EXPECT_EQ(find(byTheWork, leadingTone, 0x08), "");
    EXPECT_NE(find(byTheWork, leadingTone, 0x02), ""); // the tenor's is the harmoniser's
    const CCheckResult nothingGiven = check(0);
    EXPECT_EQ(find(nothingGiven, leadingTone, 0x08),
              "bar 1, beat 3, soprano: leading tone A4 → F4");
    EXPECT_EQ(find(nothingGiven, ECheck::kGivenVoiceLine, 0x08), "");
}

// The strict style on real music, near misses: what a chorale writes and a teacher of the
// strict style does not mark, each found nowhere at its place.
struct CStrictNearMiss {
    const char* file;
    EStrictRule rule;
    const char* place; // where the finding would begin: "bar 1, beat 1"
};

// clang-format off
const CStrictNearMiss kStrictNearMisses[] = {
    // The opening upbeat's tonic brought to the first downbeat over its bass.
    {"bwv308.mxl", EStrictRule::kBassOverBarLine, "bar 1, beat 1"},
    // The closing tonic struck again under the fermata: the cadence V - I stands before it.
    {"bwv262.mxl", EStrictRule::kBeginningAndEnd, "bar 12, beat 3"},
    {"bwv414.mxl", EStrictRule::kBeginningAndEnd, "bar 10, beat 2"},
    // The tonic that closes a phrase under its fermata triples its root, as the last one may.
    {"bwv262.mxl", EStrictRule::kDoubling, "bar 4, beat 3"},
    {"bwv262.mxl", EStrictRule::kDoubling, "bar 12, beat 3"},
    // VIIн, the natural dominant of minor (the dominant of III), goes on to IV6/5м and IV6:
    // it has no leading tone to resolve.
    {"bwv323.mxl", EStrictRule::kFunctionalOrder, "bar 7, beat 3"},
    {"bwv323.mxl", EStrictRule::kFunctionalOrder, "bar 8, beat 3"},
    // I in a new position, tenor and alto leaping within it (D4 - G4 up a fourth and a sixth).
    {"bwv414.mxl", EStrictRule::kMelody, "bar 5, beat 4"},
    // The cadential six-four on the downbeat after IV held over two beats: counted one chord a
    // beat it would stand on beat 2.
    {"bwv323.mxl", EStrictRule::kSixFourUse, "bar 9, beat 1"},
};
// clang-format on

TEST(Chorale, StrictStyleNearMissesGiveNoError) {
    for (const CStrictNearMiss& c : kStrictNearMisses) {
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + c.file, work, error));
        CCheckOptions options;
        options.strict = true;
        const CCheckResult r = CheckWork(std::move(work), options);
        for (const CFinding& f : r.findings) {
            const std::string text = FindingText(r, f, ECheckLanguage::kEnglish);
            EXPECT_FALSE(f.check == StrictCheck(c.rule) && text.rfind(c.place, 0) == 0)
                << c.file << ": " << text;
        }
    }
}

// The Russian report of every chorale, in both styles, is Russian throughout: the chords'
// names, the faulty chords, the chords outside the course, the non-chord tones, the remarks.
// Latin letters only in the notes (Bb3, F#4), the keys as textbooks write them (fis moll) and
// the degree symbols (VII6н, V7/V, N6).
TEST(Chorale, RussianReportHasNoEnglishWords) {
    const std::regex word("[A-Za-z]+");
    const std::regex allowed("[A-Ha-h](is|es|s|b|bb|isis|eses)?|I|II|III|IV|V|VI|VII|N|dur|moll");
    for (const char* file :
         {"bwv262.mxl", "bwv262.mid", "bwv308.mxl", "bwv308-reduced.musicxml", "bwv293.mxl",
          "bwv323.mxl", "bwv323.mid", "bwv370.mxl", "bwv414.mxl", "bwv85.6.mxl"})
        for (const bool strict : {false, true}) {
            CReadWork work;
            std::string error;
            ASSERT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + file, work, error));
            CCheckOptions options;
            options.strict = strict;
            const CCheckResult r = CheckWork(std::move(work), options);
            std::vector<std::string> lines = {SummaryText(r, ECheckLanguage::kRussian)};
            for (std::size_t i = 0; i < r.chords.size(); ++i)
                lines.push_back(ChordSymbol(r, static_cast<int>(i), ECheckLanguage::kRussian));
            for (const CFinding& f : r.findings) {
                lines.push_back(FindingText(r, f, ECheckLanguage::kRussian));
                lines.push_back(FindingAdvice(f, ECheckLanguage::kRussian));
            }
            for (const std::string& line : lines)
                for (auto it = std::sregex_iterator(line.begin(), line.end(), word);
                     it != std::sregex_iterator(); ++it)
                    EXPECT_TRUE(std::regex_match(it->str(), allowed))
                        << file << (strict ? " (strict)" : "") << ": " << line;
        }
}

// The chorale reduced to one chord a beat reads onset by onset, and the original beat by beat,
// to the same bars and beats: the pickup is bar 0, as the file numbers it, on beat 4.
TEST(Chorale, ReducedFormKeepsItsPickupAndBars) {
    const CCheckResult reduced = CheckChorale("bwv308-reduced.musicxml");
    const CCheckResult original = CheckChorale("bwv308.mxl");
    ASSERT_FALSE(original.work.verticals.empty());
    EXPECT_EQ(original.work.verticals[0].bar, 0);
    EXPECT_EQ(original.work.verticals[0].beat, 4);
    ASSERT_EQ(reduced.work.verticals.size(), original.work.verticals.size());
    for (std::size_t i = 0; i < reduced.work.verticals.size(); ++i) {
        EXPECT_EQ(reduced.work.verticals[i].bar, original.work.verticals[i].bar) << i;
        EXPECT_EQ(reduced.work.verticals[i].beat, original.work.verticals[i].beat) << i;
    }
}

} // namespace
} // namespace varto

namespace varto {
namespace {

// The same chorale as MuseScore plays it into a MIDI file (its repeat written out, no spelling,
// no fermatas): reduced beat by beat to the same chords, spelled by the key.
TEST(Chorale, FromMidiIsReducedAndSpelledByTheKey) {
    const CCheckResult midi = CheckChorale("bwv262.mid");
    const CCheckResult xml = CheckChorale("bwv262.mxl");
    ASSERT_GE(midi.chords.size(), 16u);
    ExpectReadAlike(midi, xml, 16, ChordSymbol);
    int tones = 0;
    for (const CFinding& f : midi.findings)
        tones += f.check == ECheck::kNonChordTone;
    EXPECT_GT(tones, 29); // the repeat's too
}

} // namespace
} // namespace varto

namespace varto {
namespace {

// A chorale with instruments beside the choir: the four parts named for the voices are read.
TEST(Chorale, WithInstrumentsReadsTheChoir) {
    const auto part = [](const char* id, const char* step, int octave) {
        std::string notes;
        for (int i = 0; i < 2; ++i)
            notes += std::string("<note><pitch><step>") + step + "</step><octave>" +
                     std::to_string(octave) + "</octave></pitch><duration>1</duration></note>";
        return std::string("<part id=\"") + id + "\"><measure number=\"1\">" +
               (std::string(id) == "H" ? "<attributes><divisions>1</divisions><key><fifths>-1"
                                         "</fifths></key></attributes>"
                                       : "<attributes><divisions>1</divisions><key><fifths>0"
                                         "</fifths><mode>major</mode></key><time><beats>2"
                                         "</beats><beat-type>4</beat-type></time></attributes>") +
               notes + "</measure></part>";
    };
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>";
    for (const auto& [id, name] :
         {std::pair{"H", "Horn 1"}, {"S", "Soprano"}, {"A", "Alto"}, {"T", "Tenor"}, {"B", "Bass"}})
        xml += std::string("<score-part id=\"") + id + "\"><part-name>" + name +
               "</part-name></score-part>";
    xml += "</part-list>" + part("H", "D", 5) + part("S", "C", 5) + part("A", "E", 4) +
           part("T", "G", 3) + part("B", "C", 3) + "</score-partwise>";
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadMusicXmlText(xml, work, error)) << error;
    ASSERT_EQ(work.verticals.size(), 2u);
    EXPECT_TRUE(work.verticals[0].Complete());
    EXPECT_EQ(work.verticals[0].notes[3].midi, 72);
    EXPECT_EQ(work.fifths, 0); // the choir's key, not the horn's
}

} // namespace
} // namespace varto

namespace varto {
namespace {

CCheckResult CheckChoraleStrict(const std::string& name) {
    CReadWork work;
    std::string error;
    EXPECT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + name, work, error)) << error;
    CCheckOptions options;
    options.strict = true;
    return CheckWork(std::move(work), options);
}

// bwv323 turns from fis moll to A dur in bar 4 and cadences there under the fermata of bar 5:
// from the pivot (IV6/5 of fis moll, II6/5 of A dur, the chord line says both) its chords are
// named in A dur, and the
// rules that read degrees judge them there (the bare fifth closing the phrase is I without its
// third, not III). The stretch is one remark, its secondary dominants with it; back in fis moll
// at the E major chord, VII.
TEST(ChoraleKeys, AModulationIsReadInItsKeyAndRemarkedOnce) {
    for (const bool strict : {false, true}) {
        const CCheckResult r =
            strict ? CheckChoraleStrict("bwv323.mxl") : CheckChorale("bwv323.mxl");
        ASSERT_EQ(r.stretches.size(), 1u);
        EXPECT_STREQ(KeyName(r.stretches[0].key), "A dur");
        std::vector<std::string> line;
        for (int i = 9; i <= 23; ++i)
            line.push_back(ChordLineSymbol(r, i));
        EXPECT_EQ(line, (std::vector<std::string>{"I", "IV6/5 = A dur: II6/5", "II7", "V", "I", "I",
                                                  "I", "I6", "I6", "V", "V", "V6/5/V", "V6/5/V",
                                                  "fis moll: VIIн", "IV6"}));
        EXPECT_EQ(ChordKey(r, 13), "A dur");
        EXPECT_EQ(ChordKey(r, 22), "");
        // One remark: its secondary dominants (V6/5/V) are said with it.
        std::vector<std::string> stretches;
        for (const CFinding& f : r.findings)
            if (f.check == ECheck::kOutsideTheCourse && f.first >= 10 && f.first <= 21)
                stretches.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
        EXPECT_EQ(stretches, (std::vector<std::string>{
                                 "bar 4, beat 1 → bar 7, beat 4: modulation to A dur (outside the "
                                 "course), cadence V → I at bar 5, beat 1"}));
        // The strict style judges the cadence in A dur: VII - III of fis moll would be no
        // cadence at all; V - I into the phrase's end is none of its faults.
        for (const CFinding& f : r.findings)
            EXPECT_FALSE(IsError(CheckRow(f.check).severity) && f.first >= 10 && f.first <= 13 &&
                         f.check != ECheck::kFaultyChord)
                << FindingText(r, f, ECheckLanguage::kEnglish);
    }
}

// The main key and the frame of chorales on modal melodies. bwv293's signature says C dur and
// its phrases close D - G: it is in G dur. bwv85.6 is written with two flats and closes G - C
// under its Picardy third: c moll, opening on its tonic. bwv370 closes C - G, plagally in G or
// on V of C, and opens and closes its phrases in C dur: it stays in C dur. A chorale that
// opens or closes on another chord than the tonic, its melody given, is no student's fault: a
// remark of the given melody, and an error only when nothing is given.
struct CModalCase {
    const char* file;
    const char* key;
    int frameRemarks; // opening or closing off the tonic, the given melody's
};

class ModalChorale : public testing::TestWithParam<CModalCase> {};

TEST_P(ModalChorale, IsReadInTheKeyOfItsCadencesAndItsFrameIsTheMelodys) {
    const CModalCase& c = GetParam();
    const CCheckResult r = CheckChoraleStrict(c.file);
    EXPECT_STREQ(KeyName(r.key), c.key);
    const ECheck frame = StrictCheck(EStrictRule::kBeginningAndEnd);
    int remarks = 0;
    for (const CFinding& f : r.findings) {
        EXPECT_FALSE(f.check == frame && f.second < 0 && f.voices == 0)
            << FindingText(r, f, ECheckLanguage::kEnglish);
        remarks += f.check == ECheck::kGivenVoiceLine && f.standsFor == frame && f.second < 0;
    }
    EXPECT_EQ(remarks, c.frameRemarks);

    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/" + c.file, work, error));
    CCheckOptions options;
    options.strict = true;
    options.given = 0;
    int errors = 0;
    const CCheckResult nothingGiven = CheckWork(std::move(work), options);
    for (const CFinding& f : nothingGiven.findings)
        errors += f.check == frame && f.second < 0 && f.voices == 0x08;
    EXPECT_EQ(errors, c.frameRemarks);
}

// clang-format off
const CModalCase kModalChorales[] = {
    // Opens on the minor dominant, D F A, which G dur names outside the course.
    {"bwv293.mxl", "G dur", 0},
    {"bwv85.6.mxl", "c moll", 0},
    // Opens on V and closes on V.
    {"bwv370.mxl", "C dur", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bach, ModalChorale, testing::ValuesIn(kModalChorales), [](const auto& c) {
    std::string name = c.param.file;
    name = name.substr(0, name.rfind('.'));
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

// A secondary dominant and its chord within a phrase (V6/VI - VI) are not a key: no chord on
// the subdominant's side comes before. And a phrase in e moll whose raised sixth goes on to
// the natural seventh (E G C# G - D) is no e moll there.
TEST(ChoraleKeys, ASecondaryDominantAloneIsNamedAsSuch) {
    const CCheckResult r = CheckChorale("bwv414.mxl");
    std::vector<std::string> bar6;
    for (std::size_t i = 0; i < r.chords.size(); ++i)
        if (r.work.verticals[i].bar == 6)
            bar6.push_back(ChordLineSymbol(r, static_cast<int>(i)));
    EXPECT_EQ(bar6, (std::vector<std::string>{"V", "V6/VI", "VI", "V/V"}));
    ASSERT_EQ(r.stretches.size(), 1u); // the first phrase's close in C dur
    EXPECT_STREQ(KeyName(r.stretches[0].key), "C dur");
}

// A beat is reduced to its chord in its own key once the keys are known. Read in the
// signature's key, a beat of a phrase in a close key makes no chord of the course until one of
// its tones is taken for a non-chord tone, and the chord so made is the wrong one. In bwv339's
// turn to fis moll, bar 6, beat 4 strikes G#3 B3 E#4 D5: the alto's E#4, the leading tone, is
// the root of VII6/5, which goes to V6 as the three lower voices pass on in eighths; A dur
// made it II7 (G# B D F#), the E# an accented neighbour and the seventh F# rising, an error.
// bwv85.6, written with two flats, is in c moll with phrases in Es dur: the soprano's B4 held
// over C3 G3 Eb4 rises to C5 within the beat, a suspension over I (no I7 with the raised
// seventh of minor, its seventh leaping away); bar 8, beat 2 is V7 of Es dur, its seventh Ab4
// falling early to G4, where g moll made III6/5 of Bb D F G.
TEST(ChoraleKeys, ABeatIsReducedToItsChordInItsOwnKey) {
    struct CCase {
        const char* file;
        int bar, beat;
        const char* chord;
        const char* key; // "" the main key
        std::vector<std::string> tones;
    };
    // clang-format off
    const CCase cases[] = {
        {"bwv339.mxl", 6, 4, "VII6/5", "fis moll",
         {"bass F#3: passing note", "tenor A3: passing note", "alto F#4: passing note"}},
        {"bwv85.6.mxl", 4, 2, "I", "",
         {"tenor A3: passing note", "alto F#4: neighbour note",
          "soprano B4: suspension resolving upwards"}},
        {"bwv85.6.mxl", 10, 2, "I", "",
         {"tenor A3: passing note", "alto F#4: neighbour note",
          "soprano B4: suspension resolving upwards"}},
        {"bwv85.6.mxl", 8, 2, "V7", "Es dur", {"soprano G4: anticipation"}},
    };
    // clang-format on
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " bar " + std::to_string(c.bar) + ", beat " +
                     std::to_string(c.beat));
        const CCheckResult r = CheckChorale(c.file);
        int at = -1;
        for (std::size_t i = 0; i < r.work.verticals.size() && at < 0; ++i)
            if (r.work.verticals[i].bar == c.bar && r.work.verticals[i].beat == c.beat)
                at = static_cast<int>(i);
        ASSERT_GE(at, 0);
        EXPECT_EQ(ChordSymbol(r, at), c.chord);
        EXPECT_EQ(ChordKey(r, at), c.key);
        std::vector<std::string> tones, errors;
        for (const CFinding& f : r.findings) {
            if (f.first != at)
                continue;
            if (f.check == ECheck::kNonChordTone || f.check == ECheck::kNonChordToneHandling)
                tones.push_back(f.text);
            else if (IsError(CheckRow(f.check).severity))
                errors.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
        }
        EXPECT_EQ(tones, c.tones);
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
}

// A work whose beats were reduced again in their keys is checked again, corrected (--fix), as
// the correction leaves it: the corrected chord is not reduced anew from the voices as written,
// which would undo the correction and find none.
TEST(ChoraleKeys, ACorrectionOfAWorkReducedInItsKeysIsCheckedAsCorrected) {
    const CCheckResult r = CheckChoraleStrict("bwv339.mxl");
    ASSERT_FALSE(r.stretches.empty());
    CCheckOptions options;
    options.strict = true;
    int mended = 0;
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        const CFinding& f = r.findings[i];
        const CVertical& at = r.work.verticals[static_cast<std::size_t>(std::max(f.first, 0))];
        if (!IsMendable(f) || at.bar != 6 || at.beat != 4)
            continue;
        ++mended;
        EXPECT_TRUE(MendFinding(r, options, static_cast<int>(i), KeptVoices(r)).found)
            << FindingText(r, f, ECheckLanguage::kEnglish);
    }
    EXPECT_GT(mended, 0);
}

} // namespace
} // namespace varto

namespace varto {
namespace {

// bwv323 as MuseScore plays it into a MIDI file: its key signature says three sharps and
// nothing of the mode, and it closes IV - I under the Picardy third. Opening and closing on the
// tonic of fis moll, whose course names its chords better than A dur's, it is read in fis moll,
// and chord by chord and note by note as the MusicXML is, its turn to A dur too.
TEST(ChoraleKeys, FromMidiTheKeyIsTheOpeningAndClosingTonics) {
    const CCheckResult midi = CheckChorale("bwv323.mid");
    const CCheckResult xml = CheckChorale("bwv323.mxl");
    EXPECT_STREQ(KeyName(midi.key), "fis moll");
    ASSERT_EQ(midi.chords.size(), xml.chords.size());
    // Spelled by the chord's key: D# in V6/5/V of A dur, E# in V7 of fis moll.
    ExpectReadAlike(midi, xml, xml.chords.size(), ChordLineSymbol);
}

} // namespace
} // namespace varto

namespace varto {
namespace {

// A topic's first chord that is not the tonic, in real music under its given melody, is the
// melody's remark too (bwv370 opens on V).
TEST(ChoraleKeys, TheTopicsFirstChordIsTheGivenMelodys) {
    for (const int given : {CCheckOptions::kGivenByTheWork, 0}) {
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadWorkFile(std::string(VARTO_CHORALES) + "/bwv370.mxl", work, error));
        CCheckOptions options;
        options.topic = 11;
        options.given = given;
        const CCheckResult r = CheckWork(std::move(work), options);
        int errors = 0, remarks = 0;
        for (const CFinding& f : r.findings) {
            errors += f.check == ECheck::kFirstChordNotTonic;
            remarks +=
                f.check == ECheck::kGivenVoiceLine && f.standsFor == ECheck::kFirstChordNotTonic;
        }
        EXPECT_EQ(errors, given == 0 ? 1 : 0);
        EXPECT_EQ(remarks, given == 0 ? 0 : 1);
    }
}

} // namespace
} // namespace varto
