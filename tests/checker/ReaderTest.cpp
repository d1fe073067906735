// Reading students' files: the layouts notation programs write, and a table of broken files,
// each with its clear finding or its one-line error.
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "checker/Report.h"
#include "checker/Timeline.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varto {
namespace {

// --- MusicXML fixtures --------------------------------------------------------------------------

// One voice line of a score as tokens: "C5" a quarter note, "C5h" a half note, "r" a quarter
// rest, "C5_" tied into the next note, "^C5" tied from the one before, "E4+G4" a two-note chord.
struct CLine {
    int part, staff, voice;
    const char* tokens;
};

std::string NoteXml(const std::string& token, int staff, int voice, bool chord) {
    std::string t = token;
    bool tieStop = false, tieStart = false, half = false;
    if (!t.empty() && t[0] == '^') {
        tieStop = true;
        t = t.substr(1);
    }
    if (!t.empty() && t.back() == '_') {
        tieStart = true;
        t.pop_back();
    }
    if (!t.empty() && t.back() == 'h') {
        half = true;
        t.pop_back();
    }
    const int duration = half ? 2 : 1;
    std::ostringstream x;
    x << "<note>";
    if (chord)
        x << "<chord/>";
    if (t == "r") {
        x << "<rest/>";
    } else {
        int alter = 0;
        std::size_t i = 1;
        for (; i < t.size() && (t[i] == '#' || t[i] == 'b'); ++i)
            alter += t[i] == '#' ? 1 : -1;
        x << "<pitch><step>" << t[0] << "</step>";
        if (alter)
            x << "<alter>" << alter << "</alter>";
        x << "<octave>" << t.substr(i) << "</octave></pitch>";
    }
    x << "<duration>" << duration << "</duration>";
    if (tieStop)
        x << "<tie type=\"stop\"/>";
    if (tieStart)
        x << "<tie type=\"start\"/>";
    x << "<voice>" << voice << "</voice><type>quarter</type><staff>" << staff << "</staff></note>";
    return x.str();
}

// A score of one bar per `beats` quarters, each line given in full; the lines of a part are
// written one after another with backups, as notation programs write them.
std::string Score(const std::vector<CLine>& lines, int beats = 2,
                  const char* key = "<fifths>0</fifths><mode>major</mode>") {
    int parts = 0;
    for (const CLine& l : lines)
        parts = std::max(parts, l.part + 1);
    std::ostringstream x;
    x << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)";
    for (int p = 0; p < parts; ++p)
        x << "<score-part id=\"P" << p << "\"><part-name>V</part-name></score-part>";
    x << "</part-list>";
    for (int p = 0; p < parts; ++p) {
        x << "<part id=\"P" << p << "\">";
        // Split every line into bars of `beats` quarters.
        std::vector<std::vector<std::string>> bars;
        std::vector<const CLine*> mine;
        for (const CLine& l : lines)
            if (l.part == p)
                mine.push_back(&l);
        std::vector<std::vector<std::vector<std::string>>> perLine;
        std::size_t barCount = 0;
        for (const CLine* l : mine) {
            std::istringstream in(l->tokens);
            std::vector<std::vector<std::string>> lineBars(1);
            int filled = 0;
            for (std::string tok; in >> tok;) {
                lineBars.back().push_back(tok);
                filled += tok.find('h') != std::string::npos && tok != "r" ? 2 : 1;
                if (filled >= beats) {
                    lineBars.emplace_back();
                    filled = 0;
                }
            }
            if (lineBars.back().empty())
                lineBars.pop_back();
            barCount = std::max(barCount, lineBars.size());
            perLine.push_back(lineBars);
        }
        for (std::size_t b = 0; b < barCount; ++b) {
            x << "<measure number=\"" << b + 1 << "\">";
            if (b == 0)
                x << "<attributes><divisions>1</divisions><key>" << key << "</key><time><beats>"
                  << beats
                  << "</beats><beat-type>4</beat-type></time><staves>2</staves></attributes>";
            for (std::size_t k = 0; k < mine.size(); ++k) {
                if (k > 0)
                    x << "<backup><duration>" << beats << "</duration></backup>";
                if (b >= perLine[k].size())
                    continue;
                for (const std::string& tok : perLine[k][b]) {
                    std::size_t from = 0;
                    bool chord = false;
                    while (true) {
                        const std::size_t plus = tok.find('+', from);
                        x << NoteXml(tok.substr(from, plus - from), mine[k]->staff, mine[k]->voice,
                                     chord);
                        if (plus == std::string::npos)
                            break;
                        from = plus + 1;
                        chord = true;
                    }
                }
            }
            x << "</measure>";
        }
        x << "</part>";
    }
    x << "</score-partwise>";
    return x.str();
}

// I - IV - V - I in C major, soprano first.
constexpr const char* kS = "C5 C5 B4 C5";
constexpr const char* kA = "E4 F4 D4 E4";
constexpr const char* kT = "G3 A3 G3 G3";
constexpr const char* kB = "C3 F3 G3 C3";

CCheckResult CheckXml(const std::string& xml) {
    CReadWork work;
    std::string error;
    EXPECT_TRUE(ReadMusicXmlText(xml, work, error)) << error;
    return CheckWork(std::move(work), {});
}

std::string Symbols(const CCheckResult& r) {
    std::string s;
    for (std::size_t i = 0; i < r.chords.size(); ++i)
        s += (i ? " - " : "") + ChordSymbol(r, static_cast<int>(i));
    return s;
}

std::vector<ECheck> Kinds(const CCheckResult& r) {
    std::vector<ECheck> kinds;
    for (const CFinding& f : r.findings)
        kinds.push_back(f.check);
    return kinds;
}

struct CLayoutCase {
    const char* name;
    std::vector<CLine> lines;
};

class Layout : public testing::TestWithParam<CLayoutCase> {};

TEST_P(Layout, ReadsTheSameFourVoices) {
    const CCheckResult r = CheckXml(Score(GetParam().lines));
    EXPECT_EQ(Symbols(r), "I - IV - V - I");
    EXPECT_EQ(r.findings.size(), 0u) << testing::PrintToString(Kinds(r));
    ASSERT_EQ(r.work.verticals.size(), 4u);
    EXPECT_EQ(r.work.verticals[2].notes[0].midi, 55); // G3 in the bass
    EXPECT_EQ(r.work.verticals[2].bar, 2);
    EXPECT_EQ(r.work.verticals[2].beat, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Scores, Layout, testing::Values(
    CLayoutCase{"VartoGrandStaff",   {{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}}},
    CLayoutCase{"MuseScoreVoices",   {{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 5, kT}, {0, 2, 6, kB}}},
    CLayoutCase{"FourParts",         {{0, 1, 1, kS}, {1, 1, 1, kA}, {2, 1, 1, kT}, {3, 1, 1, kB}}},
    CLayoutCase{"TwoNoteChords",     {{0, 1, 1, "E4+C5 F4+C5 D4+B4 E4+C5"},
                                      {0, 2, 5, "C3+G3 F3+A3 G3+G3 C3+G3"}}}),
    [](const auto& c) { return std::string(c.param.name); });
// clang-format on

// The strict style reads the beats where the score puts them, not by chord number: in 3/4 the
// tonic held for two beats puts IV on beat 3 and the cadential six-four on the next downbeat
// (the third chord), V7 over its bass on beat 2, held, and the closing I on the downbeat. The
// six-four is the cadential one, no fault; counted one chord a beat, it would stand on a weak
// beat and be refused.
TEST(Readers, TheStrictStyleReadsTheScoresBeats) {
    const std::string xml = Score({{0, 1, 1, "C5h C5 C5 D5h C5h"},
                                   {0, 1, 2, "E4h F4 E4 F4h E4h"},
                                   {0, 2, 3, "G3h A3 G3 B3h C4h"},
                                   {0, 2, 4, "C3h F2 G2 G2h C3h"}},
                                  3);
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadMusicXmlText(xml, work, error)) << error;
    CCheckOptions options;
    options.strict = true;
    const CCheckResult r = CheckWork(std::move(work), options);
    EXPECT_EQ(Symbols(r), "I - IV - I6/4 - V7 - I");
    ASSERT_EQ(r.work.verticals.size(), 5u);
    EXPECT_EQ(r.work.verticals[2].beat, 1);
    // The soprano's C held over three chords is the strict style's one finding here.
    for (const CFinding& f : r.findings)
        EXPECT_EQ(f.check, StrictCheck(EStrictRule::kSopranoLine))
            << FindingText(r, f, ECheckLanguage::kEnglish);
}

// The voice the exercise gave, as the file says it: Varto's identification field (as it
// writes a realisation of a given line), or a part named for the given voice; a score that says
// nothing gives nothing, and the checker then knows it was not said.
TEST(Readers, TheGivenVoiceAsTheFileSaysIt) {
    struct CCase {
        const char* identification; // written before the part list
        const char* bassPartName;   // the fourth part's name
        int given;                  // -1: not said
    };
    const CCase cases[] = {
        {"", "V", -1},
        {"<miscellaneous-field name=\"given\">bass</miscellaneous-field>", "V", 0x01},
        {"<miscellaneous-field name=\"given\">soprano</miscellaneous-field>", "V", 0x08},
        {"<miscellaneous-field name=\"given\">none</miscellaneous-field>", "V", 0},
        {"<miscellaneous-field name=\"topic\">1</miscellaneous-field>", "V", -1},
        {"", "Bass (given)", 0x01},
        {"", "Бас (задан)", 0x01},
        {"", "Заданная мелодия", 0x08},
        {"", "Bass", -1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.identification) + " / " + c.bassPartName);
        std::string xml = Score({{0, 1, 1, kS}, {1, 1, 1, kA}, {2, 1, 1, kT}, {3, 1, 1, kB}});
        if (*c.identification)
            xml.replace(xml.find("<part-list>"), 0,
                        std::string("<identification><miscellaneous>") + c.identification +
                            "</miscellaneous></identification>");
        const std::string bass = R"(<score-part id="P3"><part-name>V)";
        xml.replace(xml.find(bass), bass.size(),
                    std::string(R"(<score-part id="P3"><part-name>)") + c.bassPartName);
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadMusicXmlText(xml, work, error)) << error;
        EXPECT_EQ(work.given ? int(*work.given) : -1, c.given);
        const CCheckResult r = CheckWork(std::move(work), {});
        EXPECT_EQ(r.givenSaid, c.given >= 0);
        EXPECT_EQ(int(r.given), std::max(c.given, 0));
    }
}

// --- MIDI fixtures ------------------------------------------------------------------------------

std::string Quantity(std::uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}
std::string BigEndian(std::uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

struct CMidiNote {
    std::uint32_t on, off;
    int channel, key;
};

std::string Track(std::vector<CMidiNote> notes, const std::string& meta = {}) {
    struct CEvent {
        std::uint32_t tick;
        std::string bytes;
    };
    std::vector<CEvent> events;
    for (const CMidiNote& n : notes) {
        events.push_back({n.on, {char(0x90 | n.channel), char(n.key), char(100)}});
        events.push_back({n.off, {char(0x80 | n.channel), char(n.key), char(0)}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const CEvent& a, const CEvent& b) { return a.tick < b.tick; });
    std::string data = meta;
    std::uint32_t tick = 0;
    for (const CEvent& e : events) {
        data += Quantity(e.tick - tick) + e.bytes;
        tick = e.tick;
    }
    data += std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + BigEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
}

std::string Smf(const std::vector<std::string>& tracks) {
    std::string s = "MThd" + BigEndian(6, 4) + BigEndian(1, 2) +
                    BigEndian(static_cast<std::uint32_t>(tracks.size()), 2) + BigEndian(480, 2);
    for (const std::string& t : tracks)
        s += t;
    return s;
}

// The chords of I - IV - V - I, bass first, and their notes as played: each chord a beat of
// 480 ticks, `spread` ticks between the first and the last key of a chord.
const int kChords[4][4] = {{48, 55, 64, 72}, {53, 57, 65, 72}, {55, 55, 62, 71}, {48, 55, 64, 72}};

std::vector<CMidiNote> Voice(int voice, int channel, int spread = 0) {
    std::vector<CMidiNote> v;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t on = static_cast<std::uint32_t>(c * 480 + voice * spread);
        v.push_back({on, static_cast<std::uint32_t>(c * 480 + 470), channel, kChords[c][voice]});
    }
    return v;
}

CCheckResult CheckMidi(const std::string& bytes) {
    CReadWork work;
    std::string error;
    EXPECT_TRUE(ReadMidiBytes(bytes, work, error)) << error;
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    return CheckWork(std::move(work), options);
}

TEST(MidiLayouts, FourTracksFourChannelsOrOneTrackOfChords) {
    // Four tracks, the soprano first, as Varto writes them.
    std::vector<std::string> tracks;
    for (int v = 3; v >= 0; --v)
        tracks.push_back(Track(Voice(v, v)));
    EXPECT_EQ(Symbols(CheckMidi(Smf(tracks))), "I - IV - V - I");
    // Four channels of one track, the bass's channel not the lowest.
    std::vector<CMidiNote> all;
    for (int v = 0; v < 4; ++v)
        for (const CMidiNote& n : Voice(v, 3 - v))
            all.push_back(n);
    EXPECT_EQ(Symbols(CheckMidi(Smf({Track(all)}))), "I - IV - V - I");
    // One track, one channel, chords played in by hand: the keys of a chord 30 ticks apart.
    std::vector<CMidiNote> played;
    for (int v = 0; v < 4; ++v)
        for (const CMidiNote& n : Voice(v, 0, 10))
            played.push_back(n);
    const CCheckResult r = CheckMidi(Smf({Track(played)}));
    EXPECT_EQ(Symbols(r), "I - IV - V - I");
    EXPECT_EQ(r.mark.findings, 0) << testing::PrintToString(Kinds(r)); // the meter is a note
}

TEST(MidiLayouts, KeyAndMeterFromTheFile) {
    // Key signature: 2 flats, minor (g moll); time signature 3/4.
    const std::string meta = std::string("\x00\xFF\x59\x02\xFE\x01", 6) +
                             std::string("\x00\xFF\x58\x04\x03\x02\x18\x08", 8);
    std::vector<CMidiNote> notes;
    // i - V - i in g moll: G2 D4 G4 Bb4, D3 F#4 A4 A4? keep it plain: G Bb D / D F# A.
    const int chords[3][4] = {{43, 62, 67, 70}, {50, 62, 66, 69}, {43, 62, 67, 70}};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 4; ++v)
            notes.push_back({static_cast<std::uint32_t>(c * 480),
                             static_cast<std::uint32_t>(c * 480 + 470), 0, chords[c][v]});
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadMidiBytes(Smf({Track(notes, meta)}), work, error)) << error;
    const CCheckResult r = CheckWork(std::move(work), {});
    EXPECT_STREQ(KeyName(r.key), "g moll");
    EXPECT_EQ(r.beatsPerBar, 3);
    EXPECT_EQ(Symbols(r), "I - V - I");
}

// --- broken files -------------------------------------------------------------------------------

std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    char name[] = "/tmp/varto-zip-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    int err = 0;
    zip_t* z = zip_open(name, ZIP_TRUNCATE | ZIP_CREATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, text] : entries) {
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, entry.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::remove(name);
    return bytes.str();
}

const std::string kGood = Score({{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}});

struct CBrokenCase {
    const char* name;
    std::string bytes;
    const char* error;            // empty: readable, with the findings below
    std::vector<ECheck> findings; // of the kinds listed, in order
};

class BrokenFile : public testing::TestWithParam<CBrokenCase> {};

TEST_P(BrokenFile, GivesItsClearFindingOrError) {
    const CBrokenCase& c = GetParam();
    char name[] = "/tmp/varto-work-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(name, std::ios::binary);
        out << c.bytes;
    }
    CReadWork work;
    std::string error;
    const bool read = ReadWorkFile(name, work, error);
    std::remove(name);
    if (*c.error) {
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        return;
    }
    ASSERT_TRUE(read) << error;
    const CCheckResult r = CheckWork(std::move(work), {});
    std::vector<ECheck> kinds;
    for (const CFinding& f : r.findings) {
        kinds.push_back(f.check);
        // Every finding says where it is.
        if (f.check != ECheck::kKeyAssumed && f.check != ECheck::kTopicChordMissing) {
            EXPECT_NE(FindingText(r, f, ECheckLanguage::kEnglish).find("bar "), std::string::npos)
                << FindingText(r, f, ECheckLanguage::kEnglish);
        }
    }
    EXPECT_EQ(kinds, c.findings);
}

using K = ECheck;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, BrokenFile, testing::Values(
    CBrokenCase{"Empty", "", "empty file", {}},
    CBrokenCase{"TruncatedXml", kGood.substr(0, kGood.size() / 2), "not readable as XML", {}},
    CBrokenCase{"NotMusicXml", "<html><body>homework</body></html>", "not a MusicXML score", {}},
    CBrokenCase{"Timewise", "<score-timewise/>", "timewise", {}},
    CBrokenCase{"ZipWithoutAScore", Zip({{"readme.txt", "nothing here"}}), "without a MusicXML score", {}},
    CBrokenCase{"NotAZipAtAll", std::string("PK\x03\x04", 4) + "garbage", "compressed MusicXML", {}},
    CBrokenCase{"NoNotes", Score({{0, 1, 1, "r r"}}), "no notes", {}},
    CBrokenCase{"TruncatedMidi", Smf({Track(Voice(0, 0))}).substr(0, 30), "truncated MIDI", {}},
    CBrokenCase{"MidiWithoutNotes", Smf({Track({})}), "no notes", {}},
    CBrokenCase{"CompressedScoreReads", Zip({{"META-INF/container.xml",
        R"(<container><rootfiles><rootfile full-path="score.xml"/></rootfiles></container>)"},
        {"score.xml", kGood}}), "", {}},
    CBrokenCase{"ThreeVoices", Score({{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, kT}}), "",
        {K::kMissingVoice, K::kMissingVoice, K::kMissingVoice, K::kMissingVoice}},
    // A tie of a common tone joins the chords (I into IV); the tenor's G tied into IV is no
    // tone of it, and leaves it by no step.
    CBrokenCase{"ATie", Score({{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, "G3_ ^G3 G3 G3"}, {0, 2, 4, kB}}), "",
        {K::kTie, K::kNotACourseChord}},
    CBrokenCase{"ACommonToneTied", Score({{0, 1, 1, "C5_ ^C5 B4 C5"}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}}), "",
        {}},
    CBrokenCase{"ARest", Score({{0, 1, 1, kS}, {0, 1, 2, "E4 r D4 E4"}, {0, 2, 3, kT}, {0, 2, 4, kB}}), "",
        {K::kRest}},
    // The soprano's C held from I into IV is their common tone; held into V it is none.
    CBrokenCase{"ACommonToneHeld", Score({{0, 1, 1, "C5h B4 C5"}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}}), "",
        {}},
    // Held over V and left by a leap, the C is no suspension; falling to B at the next chord
    // it is one (4-3 over the dominant), a non-chord tone named, and the chord is V.
    CBrokenCase{"AHeldNote", Score({{0, 1, 1, "C5h G4 C5"}, {0, 1, 2, "E4 D4 D4 E4"}, {0, 2, 3, "G3 G3 B3 G3"}, {0, 2, 4, "C3 G2 G3 C3"}}, 4), "",
        {K::kHeldNote, K::kNotACourseChord, K::kFinalOuterOctaves}},
    CBrokenCase{"ASuspension", Score({{0, 1, 1, "C5h B4 C5"}, {0, 1, 2, "E4 D4 D4 E4"}, {0, 2, 3, "G3 G3 G3 G3"}, {0, 2, 4, "C3 G2 G2 C3"}}, 4), "",
        {K::kNonChordTone}},
    // The bass passes from C down to A under the upper voices of I held: its B is a passing
    // note, and I is held (B under C E G is no seventh chord I4/2).
    CBrokenCase{"APassingNoteUnderAHeldChord", Score({{0, 1, 1, "E5h F5h"}, {0, 1, 2, "C5h C5h"}, {0, 2, 3, "G4h A4h"}, {0, 2, 4, "C4 B3 A3 F3"}}), "",
        {K::kNonChordTone}},
    CBrokenCase{"AnExtraNote", Score({{0, 1, 1, "C5 C5 B4+D5 C5"}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}}), "",
        {K::kExtraVoice}},
    // The signature says Fis dur; the notes are C major's: F natural and C natural are no
    // tones of Fis dur.
    CBrokenCase{"WrongKey", Score({{0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, kT}, {0, 2, 4, kB}}, 2,
        "<fifths>6</fifths><mode>major</mode>"), "",
        // G B D in Fis dur is the Neapolitan triad, a chord outside the course.
        {K::kNotACourseChord, K::kNotACourseChord, K::kNotACourseChord, K::kOutsideTheCourse}}),
    [](const auto& c) { return std::string(c.param.name); });
// clang-format on

TEST(Readers, AVeryLongWorkWithANoteHeldThroughoutIsReadWhole) {
    // 20000 chords, the soprano holding one note from the first to the last: every onset must
    // find what each line does without walking the whole work again.
    CReadWork work;
    CTimeline timeline;
    timeline.lines = 4;
    timeline.ticksPerBeat = 1;
    constexpr int kLength = 20000;
    timeline.notes.push_back({0, kLength, 0, {72}, false});
    for (int c = 0; c < kLength; ++c)
        for (int line = 1; line < 4; ++line)
            timeline.notes.push_back({c,
                                      c + 1,
                                      line,
                                      {line == 1   ? 64
                                       : line == 2 ? 55
                                                   : 48},
                                      false});
    AssembleVerticals(timeline, work);
    ASSERT_EQ(work.verticals.size(), static_cast<std::size_t>(kLength));
    EXPECT_TRUE(work.verticals.back().Complete());
    EXPECT_TRUE(work.verticals.back().held[3]);
}

TEST(Readers, KeyTakenFromTheLastChordIsSaid) {
    CReadWork work;
    std::string error;
    ASSERT_TRUE(ReadNoteText("A2 E3 C4 A4 | E3 E3 B3 G#4 | A2 E3 C4 A4", 2, work, error));
    const CCheckResult r = CheckWork(std::move(work), {});
    EXPECT_STREQ(KeyName(r.key), "a moll");
    ASSERT_FALSE(r.findings.empty());
    EXPECT_EQ(r.findings[0].check, K::kKeyAssumed);
    EXPECT_EQ(r.mark.findings, 0); // a note costs nothing
}

TEST(Readers, NoteTextTakesGermanNames) {
    CReadWork english, german;
    std::string error;
    ASSERT_TRUE(ReadNoteText("Bb2 F3 D4 Bb4 | F#3 C#4 A4 F#5", 2, english, error));
    ASSERT_TRUE(ReadNoteText("B2 F3 D4 B4 | Fis3 Cis4 A4 Fis5", 2, german, error));
    for (std::size_t c = 0; c < 2; ++c)
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(english.verticals[c].notes[v], german.verticals[c].notes[v]) << c << v;
    CReadWork h;
    ASSERT_TRUE(ReadNoteText("H2 Es3 As3 Ces4", 2, h, error));
    EXPECT_EQ(h.verticals[0].notes[0].midi, 47);
    EXPECT_EQ(h.verticals[0].notes[1].midi, 51);
    EXPECT_EQ(h.verticals[0].notes[2].midi, 56);
    EXPECT_EQ(h.verticals[0].notes[3].midi, 59);
    CReadWork bad;
    EXPECT_FALSE(ReadNoteText("C3 G3 X4 C5", 2, bad, error));
    EXPECT_NE(error.find("X4"), std::string::npos);
    EXPECT_FALSE(ReadNoteText("  ", 2, bad, error));
}

// --- hostile input ------------------------------------------------------------------------------

// Numbers a file may carry where the readers do arithmetic: far out of range, not finite, not
// numbers at all. Also the seeds of the mutations below.
const std::vector<std::string> kHostileNumbers = {"9e14",
                                                  "1e300",
                                                  "-1e300",
                                                  "nan",
                                                  "-nan",
                                                  "inf",
                                                  "-inf",
                                                  "2147483647",
                                                  "-2147483648",
                                                  "2147483648",
                                                  "9223372036854775807",
                                                  "-9223372036854775808",
                                                  "1e-300",
                                                  "0",
                                                  "-0",
                                                  "-1",
                                                  "0x7fffffff",
                                                  "4294967295",
                                                  "",
                                                  " 1 ",
                                                  "1.5e308"};

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A meta event of a track: type and data.
std::string Meta(int type, const std::string& data) {
    return std::string("\x00\xFF", 2) + char(type) + Quantity(std::uint32_t(data.size())) + data;
}

// A track of the events given, closed by its end.
std::string RawTrack(std::string data) {
    data += std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + BigEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
}

struct CHostileCase {
    const char* name;
    std::string bytes;
    const char* error; // empty: read (with whatever findings)
};

class HostileNumber : public testing::TestWithParam<CHostileCase> {};

// Each number read where it stands, without undefined behaviour (the sanitizer build stops at
// the first): a place beyond any score's length is too large, a pitch out of range left out.
TEST_P(HostileNumber, IsReadOrRefusedWithoutUndefinedBehaviour) {
    const CHostileCase& c = GetParam();
    CReadWork work;
    std::string error;
    const bool read = c.bytes.compare(0, 4, "MThd") == 0 ? ReadMidiBytes(c.bytes, work, error)
                                                         : ReadMusicXmlText(c.bytes, work, error);
    if (*c.error) {
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(read) << error;
    CheckWork(std::move(work), {});
}

const std::string kNote = "<duration>1</duration>";
const std::string kOctave = "<octave>5</octave>";
std::string WithDuration(const std::string& d) {
    return ReplaceFirst(kGood, kNote, "<duration>" + d + "</duration>");
}
std::string WithOctave(const std::string& o) {
    return ReplaceFirst(kGood, kOctave, "<octave>" + o + "</octave>");
}
std::string WithPitchPart(const std::string& part) {
    return ReplaceFirst(kGood, kOctave, kOctave + part);
}
std::string MidiWithMeta(const std::string& meta) {
    return Smf(
        {Track(Voice(0, 0), meta), Track(Voice(1, 1)), Track(Voice(2, 2)), Track(Voice(3, 3))});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, HostileNumber, testing::Values(
    CHostileCase{"Duration9e14", WithDuration("9e14"), "too large"},
    CHostileCase{"Duration1e300", WithDuration("1e300"), "too large"},
    CHostileCase{"DurationMinus1e300", WithDuration("-1e300"), ""},
    CHostileCase{"DurationNan", WithDuration("nan"), ""},
    CHostileCase{"DurationInf", WithDuration("inf"), "too large"},
    CHostileCase{"ForwardHuge", ReplaceFirst(kGood, "<note>", "<forward><duration>1e300</duration></forward><note>"), "too large"},
    CHostileCase{"BackupHuge", ReplaceFirst(kGood, "<note>", "<backup><duration>1e300</duration></backup><note>"), ""},
    CHostileCase{"ManyLongMeasures", ReplaceFirst(kGood, "<measure number=\"1\">",
        [] { std::string m; for (int i = 0; i < 40; ++i) m += "<measure><note><rest/><duration>1e14</duration></note></measure>";
             return m; }() + "<measure number=\"1\">"), "too large"},
    CHostileCase{"OctaveIntMax", WithOctave("2147483647"), ""},
    CHostileCase{"OctaveIntMin", WithOctave("-2147483648"), ""},
    CHostileCase{"AlterHuge", WithPitchPart("<alter>1e300</alter>"), ""},
    CHostileCase{"AlterNan", WithPitchPart("<alter>nan</alter>"), ""},
    CHostileCase{"DivisionsIntMax", ReplaceFirst(kGood, "<divisions>1</divisions>", "<divisions>2147483647</divisions>"), ""},
    CHostileCase{"DivisionsNegative", ReplaceFirst(kGood, "<divisions>1</divisions>", "<divisions>-2147483648</divisions>"), ""},
    CHostileCase{"BeatsIntMax", ReplaceFirst(kGood, "<beats>2</beats>", "<beats>2147483647</beats>"), ""},
    CHostileCase{"MeasureNumberIntMin", ReplaceFirst(kGood, "<measure number=\"1\">", "<measure number=\"-2147483648\">"), ""},
    CHostileCase{"MidiTimeSignatureHighBytes", MidiWithMeta(Meta(0x58, "\x80\xFF\x18\x08")), ""},
    CHostileCase{"MidiTimeSignatureDenominator0x80", MidiWithMeta(Meta(0x58, "\x04\x80\x18\x08")), ""},
    CHostileCase{"MidiKeySignatureHighBytes", MidiWithMeta(Meta(0x59, "\x80\xFF")), ""},
    // Four of the longest waits a MIDI file can write, then one note: too long to check.
    CHostileCase{"MidiLongestDeltas", Smf({RawTrack([] {
        std::string d;
        for (int i = 0; i < 4; ++i)
            d += Quantity(0x0FFFFFFF) + std::string("\xFF\x01\x00", 3);
        return d + std::string("\x00\x90\x3C\x64\x01\x80\x3C\x00", 8);
    }())}), "too large"}),
    [](const auto& c) { return std::string(c.param.name); });
// clang-format on

// What the reading of a score gives, written out: each vertical's place, notes, held voices and
// symbol, then the findings' kinds.
std::string ReadOut(const std::string& xml) {
    CReadWork work;
    std::string error;
    if (!ReadMusicXmlText(xml, work, error))
        return "error: " + error;
    std::ostringstream out;
    for (const CVertical& v : work.verticals) {
        out << v.bar << "." << v.beat << " [" << v.symbol << "]" << (v.fermata ? " fermata" : "");
        for (int k = 0; k < 4; ++k)
            out << " " << v.notes[k].midi << (v.held[k] ? "~" : "");
        out << "\n";
    }
    for (const CFinding& f : work.findings)
        out << "finding " << static_cast<int>(f.check) << " at " << f.first << "\n";
    return out.str();
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& format) {
    return std::regex_replace(text, std::regex(pattern), format);
}

// A note's elements are read wherever they stand among its children, the first of each as the
// one that counts, a tie from either of its spellings in any <notations>, the first lyric with a
// text as the chord's symbol: each way of writing reads as the plain score does.
TEST(Readers, ANotesElementsAreReadWhereverTheyStand) {
    const std::vector<CLine> lines = {
        {0, 1, 1, kS}, {0, 1, 2, kA}, {0, 2, 3, "G3 A3 G3 ^G3"}, {0, 2, 4, kB}};
    const std::string plain = Score(lines);
    const std::string withSymbol = ReplaceFirst(
        plain, "<staff>2</staff></note>", "<staff>2</staff><lyric><text>I</text></lyric></note>");
    ASSERT_NE(ReadOut(plain).find("finding"), std::string::npos); // the tie is found
    struct CCase {
        const char* name;
        const std::string& reference;
        std::string written;
    };
    const CCase cases[] = {
        {"PitchAfterTheOthersOctaveBeforeStep", plain,
         ReplaceAll(plain,
                    "<note>(<chord/>)?<pitch><step>(.)</step>(<alter>[^<]*</alter>)?<octave>(.)"
                    "</octave></pitch>(.*?)</note>",
                    "<note>$1$5<pitch><octave>$4</octave>$3<step>$2</step></pitch></note>")},
        {"SecondDurationVoiceAndStaffLeftAside", plain,
         ReplaceAll(plain, "</staff></note>",
                    "</staff><duration>3</duration><voice>9</voice><staff>7</staff></note>")},
        {"TieStopInASecondNotations", plain,
         ReplaceAll(plain, "<tie type=\"stop\"/>",
                    "<notations><slur type=\"start\"/></notations><tie type=\"start\"/>"
                    "<notations><tied type=\"stop\"/></notations>")},
        {"FirstLyricWithAText", withSymbol,
         ReplaceFirst(plain, "<staff>2</staff></note>",
                      "<staff>2</staff><lyric><text></text></lyric><lyric><text>I</text></lyric>"
                      "<lyric><text>V</text></lyric></note>")},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.written, c.reference);
        EXPECT_EQ(ReadOut(c.written), ReadOut(c.reference));
    }
    EXPECT_NE(ReadOut(withSymbol).find("[I]"), std::string::npos);
}

// Mutations of a good score and a good MIDI file, seeded: bytes changed, hostile numbers put in
// at random places, the file cut short. Nothing may crash or meet undefined behaviour.
TEST(Readers, MutatedFilesAreReadOrRefused) {
    std::uint32_t state = 9120;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const std::string midi = MidiWithMeta(Meta(0x58, "\x03\x02\x18\x08") + Meta(0x59, "\xFE\x01"));
    for (int run = 0; run < 4000; ++run) {
        std::string bytes = run % 2 ? midi : kGood;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = next() % bytes.size();
            switch (next() % 4) {
            case 0:
                bytes[at] = char(next());
                break;
            case 1: {
                // A hostile number over the next number of the file.
                std::size_t from = bytes.find_first_of("0123456789", at);
                if (from == std::string::npos)
                    break;
                std::size_t to = bytes.find_first_not_of("0123456789.", from);
                bytes.replace(from, to - from, kHostileNumbers[next() % kHostileNumbers.size()]);
                break;
            }
            case 2:
                bytes.resize(at);
                break;
            default: {
                const std::string number = BigEndian(next(), 4);
                bytes.replace(at, std::min<std::size_t>(4, bytes.size() - at), number);
            }
            }
        }
        CReadWork work;
        std::string error;
        const bool read = bytes.compare(0, 4, "MThd") == 0 ? ReadMidiBytes(bytes, work, error)
                                                           : ReadMusicXmlText(bytes, work, error);
        if (read)
            CheckWork(std::move(work), {});
        else
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

std::string TempFile(const std::string& bytes) {
    char name[] = "/tmp/varto-work-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream out(name, std::ios::binary);
    out << bytes;
    return name;
}

// What is not a regular file is refused at once by its kind: nothing waits for a pipe's
// writer, nothing reads a device without end.
TEST(Readers, SpecialFilesAreRefusedByTheirKind) {
    char folder[] = "/tmp/varto-special-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string fifo = dir + "/pipe.musicxml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir + "/link.mid";
    ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
    // Over the limit, and sparse: refused by its size, before a byte is read.
    const std::string big = dir + "/big.musicxml";
    {
        const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(kMaxWorkBytes) + 1), 0);
        close(fd);
    }
    const struct {
        std::string path;
        const char* error;
    } cases[] = {{dir, "not a file but a folder"},
                 {fifo, "not a file but a pipe"},
                 {link, "not a file but a folder"},
                 {"/dev/zero", "not a file but a character device"},
                 {"/dev/null", "not a file but a character device"},
                 {big, "too large to check: 64 MB (at most 64 MB)"},
                 {dir + "/missing.xml", "cannot open the file"}};
    for (const auto& c : cases) {
        CReadWork work;
        std::string error;
        EXPECT_FALSE(ReadWorkFile(c.path, work, error)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }
    for (const std::string& p : {fifo, link, big})
        std::remove(p.c_str());
    rmdir(folder);
}

// Files that hold far more than any exercise: refused as too large, or read, within a memory
// limit of a few times their size set for the reading process, and within a CPU-time limit.
struct CHugeCase {
    const char* name;
    std::string bytes;
    const char* error; // empty: read
};

// A melody whose every note is written in a voice of its own.
std::string OneVoiceANote(int notes) {
    std::string x = R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"/>)"
                    R"(</part-list><part id="P1"><measure number="1"><attributes><divisions>1)"
                    R"(</divisions></attributes>)";
    for (int n = 0; n < notes; ++n)
        x += "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><voice>" +
             std::to_string(n) + "</voice></note>";
    return x + "</measure></part></score-partwise>";
}

std::string OneNoteTracks(int tracks) {
    std::string s = "MThd" + BigEndian(6, 4) + BigEndian(1, 2) +
                    BigEndian(static_cast<std::uint32_t>(tracks), 2) + BigEndian(480, 2);
    const std::string t = Track({{0, 480, 0, 60}});
    for (int k = 0; k < tracks; ++k)
        s += t;
    return s;
}

// One track striking one key again and again, never letting it go (running status).
std::string RepeatedNoteOns(int count, bool withOffs) {
    std::string data = std::string("\x00\x90\x3C\x64", 4);
    for (int k = 1; k < count; ++k)
        data +=
            withOffs ? std::string("\x00\x3C\x00\x01\x3C\x64", 6) : std::string("\x00\x3C\x64", 3);
    return Smf({RawTrack(data)});
}

// A cluster of one key struck `count` times at the start and held to the end, under a line of
// as many short notes: every onset finds the cluster still sounding.
std::string HeldClusterUnderALine(int count) {
    std::string cluster = std::string("\x00\x90\x3C\x64", 4);
    for (int k = 1; k < count; ++k)
        cluster += std::string("\x00\x3C\x64", 3);
    cluster += Quantity(std::uint32_t(count) * 480) + std::string("\x80\x3C\x00", 3);
    std::string line;
    for (int k = 0; k < count; ++k)
        line += Quantity(k ? 10 : 0) + std::string("\x91\x48\x64", 3) + Quantity(470) +
                std::string("\x81\x48\x00", 3);
    return Smf({RawTrack(cluster), RawTrack(line)});
}

// A long chorale of four voices, as many notes as a work may hold.
std::string LongChorale(int chords) {
    const std::vector<std::string> voices = {"C5 B4 ", "E4 D4 ", "G3 G3 ", "C3 G3 "};
    std::vector<std::string> lines(4);
    for (int c = 0; c < chords / 2; ++c)
        for (int v = 0; v < 4; ++v)
            lines[std::size_t(v)] += voices[std::size_t(v)];
    return Score({{0, 1, 1, lines[0].c_str()},
                  {0, 1, 2, lines[1].c_str()},
                  {0, 2, 3, lines[2].c_str()},
                  {0, 2, 4, lines[3].c_str()}});
}

long StatusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

class HugeFile : public testing::TestWithParam<CHugeCase> {};

TEST_P(HugeFile, IsReadOrRefusedWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more address space than any limit allows";
#endif
    const CHugeCase& c = GetParam();
    const std::string path = TempFile(c.bytes);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Address space now, plus eight times the file and a margin for the reading's tables.
        const rlim_t limit =
            rlim_t(StatusKilobytes("VmSize:")) * 1024 + 8 * c.bytes.size() + (rlim_t(96) << 20);
        const rlimit memory{limit, limit};
        const rlimit cpu{20, 20};
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CPU, &cpu);
        // The peak starts again from what the process holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKilobytes("VmRSS:");
        int status = 0;
        try {
            CReadWork work;
            std::string error;
            const bool read = ReadWorkFile(path, work, error);
            if (read)
                CheckWork(std::move(work), {});
            status = *c.error ? (!read && error.find(c.error) != std::string::npos ? 0 : 1)
                              : (read ? 0 : 1);
            if (status)
                std::fprintf(stderr, "%s: %s\n", read ? "read" : "refused", error.c_str());
        } catch (const std::bad_alloc&) {
            status = 3;
        }
        const long grown = StatusKilobytes("VmHWM:") - before;
        [[maybe_unused]] const ssize_t written = write(report[1], &grown, sizeof grown);
        _exit(status);
    }
    close(report[1]);
    long grown = -1;
    [[maybe_unused]] const ssize_t got = read(report[0], &grown, sizeof grown);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::remove(path.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 3 ? "out of memory" : "");
    std::printf("%s: a file of %zu KB, peak memory grown by %ld KB\n", c.name, c.bytes.size() >> 10,
                grown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, HugeFile, testing::Values(
    CHugeCase{"TwentyThousandVoicesOfANoteEach", OneVoiceANote(20000), "too large to check: 20000 voices"},
    CHugeCase{"SixtyFiveThousandOneNoteTracks", OneNoteTracks(65535), "too large to check"},
    CHugeCase{"AMillionNoteOns", RepeatedNoteOns(1000000, false), "too large to check"},
    CHugeCase{"AMillionNotes", RepeatedNoteOns(1000000, true), "too large to check"},
    CHugeCase{"AHeldClusterUnderALine", HeldClusterUnderALine(int(kMaxWorkNotes) / 2 - 1), ""},
    CHugeCase{"AsManyNoteOnsAsAWorkMayHold", RepeatedNoteOns(int(kMaxWorkNotes), false), ""},
    CHugeCase{"AChoraleOfTwentyThousandChords", LongChorale(20000), ""}),
    [](const auto& c) { return std::string(c.param.name); });
// clang-format on

} // namespace
} // namespace varto
