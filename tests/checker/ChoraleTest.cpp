// Real four-part music: three Bach chorales as they are written (passing and neighbour notes,
// suspensions, a pickup, fermatas), reduced to one chord a beat, every chord named, the
// non-chord tones named, and the errors those a teacher marks in a student's exercise.
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "checker/Report.h"

#include <gtest/gtest.h>

#include <map>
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
     {{"passing note", 18}, {"suspension", 3}, {"anticipation", 2}}},
    // The seventh of V7 rises to the fifth of I (its resolution taken by the soprano), the
    // seventh of a passing chord leaps, all voices rise into a new chord, and the bass leaves
    // the unison with the tenor by overlapping.
    {"bwv308.mxl", 40,
     {"bar 2, beat 1 → 2, alto: treatment of sevenths Eb4 → F4",
      "bar 5, beat 3 → 4, alto: treatment of sevenths F4 → D4",
      "bar 7, beat 3 → 4: all voices one way Bb2 F4 Bb4 D5 → Bb3 G4 C5 Eb5",
      "bar 9, beat 4 → bar 10, beat 1, bass–tenor: crossing or overlapping voices Bb3–Bb3 → F3–A3"},
     {{"passing note", 14}, {"suspension", 7}, {"neighbour note", 7}}},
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

// A chorale that moves by the beat and holds its notes longer, read onset by onset: a chord
// held over the beat, or a note held into the next chord that has it too (the upper voices
// over a bass that moves on), is no fault. A held note is found only next to a chord the
// checker cannot name, where the bass passes or a voice is suspended.
TEST(Chorale, HeldCommonTonesAreNoFault) {
    const CCheckResult r = CheckChorale("bwv323.mxl");
    ASSERT_EQ(r.work.verticals.size(), 34u);
    std::vector<std::string> held;
    for (const CFinding& f : r.findings) {
        if (f.check != ECheck::kHeldNote)
            continue;
        held.push_back(FindingText(r, f, ECheckLanguage::kEnglish));
        EXPECT_TRUE(ChordSymbol(r, f.first) == "?" || ChordSymbol(r, f.first - 1) == "?")
            << held.back();
    }
    const std::vector<std::string> expected = {
        "bar 3, beat 3, tenor–alto: note held across a chord",
        "bar 3, beat 4, soprano: note held across a chord",
        "bar 6, beat 2, tenor, alto, soprano: note held across a chord",
        "bar 6, beat 3, alto: note held across a chord",
        "bar 6, beat 4, tenor, alto, soprano: note held across a chord",
    };
    EXPECT_EQ(held, expected);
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
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ChordSymbol(midi, i), ChordSymbol(xml, i)) << i;
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(VerticalNoteName(midi, i, v), VerticalNoteName(xml, i, v)) << i << " " << v;
    }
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
