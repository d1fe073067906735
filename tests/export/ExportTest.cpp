// The exported files from our side: the MIDI timing, text escaping, and the atomic writing with
// its errors. Reading the files with other programs is the work of test_export_clients.py.
#include "output/MidiFile.h"
#include "output/MidiMessage.h"
#include "output/MusicXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varto {
namespace {

namespace fs = std::filesystem;

TEST(MidiTiming, OneChordIsOneBeatOfThePlaybacksChordTime) {
    // A MIDI tempo is a 24-bit count of microseconds per quarter, at most 16,777,215. At tempo 4 a
    // chord of 15 s still fits in one quarter. At tempo 3 it lasts 19.98 s, so it becomes a half
    // note of 960 ticks at 9.99 s a quarter; at tempo 1 its 60 s need a whole note of four
    // quarters at 15 s.
    struct {
        int tempo;
        int ticks;
        std::uint32_t micros;
        int beatUnit;
    } cases[] = {
        {30, 480, 1'980'000, 4},  {70, 480, 840'000, 4},  {999, 480, 60'000, 4},
        {4, 480, 15'000'000, 4},  {3, 960, 9'990'000, 2}, {2, 960, 15'000'000, 2},
        {1, 1920, 15'000'000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("tempo " + std::to_string(c.tempo));
        const CMidiTiming t = MidiTimingForTempo(c.tempo);
        EXPECT_EQ(t.ticksPerChord, c.ticks);
        EXPECT_EQ(t.microsPerQuarter, c.micros);
        EXPECT_EQ(t.beatUnit, c.beatUnit);
        // The chord lasts exactly the playback's chord time.
        EXPECT_EQ(std::uint64_t{t.microsPerQuarter} * static_cast<std::uint64_t>(t.ticksPerChord) /
                      CMidiTiming::kTicksPerQuarter,
                  std::uint64_t{ChordTimeMs(c.tempo)} * 1000);
    }
}

// The metronome mark: the tempo that the rounded chord time really gives.
TEST(MidiTiming, SoundingTempo) {
    // Tempo 70 has a chord time of 840 ms in the table above, and 60,000 / 840 = 71.4 gives 71;
    // tempo 999 has 60 ms and so sounds as 1000.
    const int cases[][2] = {{30, 30},   {60, 63},    {70, 71}, {100, 100},
                            {400, 500}, {999, 1000}, {1, 1}};
    for (const auto& [tempo, sounds] : cases)
        EXPECT_EQ(SoundingTempo(tempo), sounds) << "tempo " << tempo;
}

TEST(MidiFile, HeaderAndTrackChunks) {
    // The chord's content does not matter, as the checks look only at how the chunks are framed.
    CChord c;
    c.m_tonic = 0;
    c.m_minor = 0;
    c.Randomize();
    const std::string bytes = BuildMidiFile({c, c, c}, CExportSettings{});
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), "MThd");
    // These bytes follow the header's own length field and are big-endian: 01 E0 is 480. The
    // explicit size of 6 is needed because the literal begins with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(bytes.substr(8, 6), std::string("\x00\x01\x00\x05\x01\xE0", 6)); // type 1, 5, 480
    // The chunks tile the file exactly.
    std::size_t pos = 14;
    int chunks = 0;
    // The loop ends when fewer than eight bytes are left for a chunk header; stray bytes at the
    // end then show up in the comparison of pos with the file size.
    while (pos + 8 <= bytes.size()) {
        EXPECT_EQ(bytes.substr(pos, 4), "MTrk");
        // Chunk lengths are big-endian, so 00 00 01 02 reads as 258. The unsigned cast keeps bytes
        // from 0x80 up from being sign-extended into the sum.
        std::uint32_t len = 0;
        for (int i = 4; i < 8; ++i)
            len = len << 8 | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
        pos += 8 + len;
        ++chunks;
        EXPECT_EQ(bytes.substr(pos - 3, 3), std::string("\xFF\x2F\x00", 3)); // end of track
    }
    EXPECT_EQ(pos, bytes.size());
    // Must agree with the track count that the header declares.
    EXPECT_EQ(chunks, 5);
}

TEST(MusicXml, EscapesText) {
    EXPECT_EQ(XmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    // The literal has eight characters, so a size of 9 takes in its terminating zero too: that
    // zero, \x01 and \x7F must all vanish, while tab and newline stay.
    EXPECT_EQ(XmlEscape(std::string("x\x01y\x7Fz\tq\n", 9)), "xyz\tq\n");
    EXPECT_EQ(XmlEscape("VII6/5 - IIм"), "VII6/5 - IIм"); // UTF-8 passes through

    CExportSettings s;
    s.topicName = "<&> \"x\"";
    // An empty progression is enough, since the topic name goes into the title whether or not
    // there are chords.
    const std::string xml = BuildMusicXml(std::vector<CChord>{}, s);
    EXPECT_NE(xml.find("Varto: &lt;&amp;&gt; &quot;x&quot;"), std::string::npos);
    EXPECT_EQ(xml.find("<&>"), std::string::npos);
}

// A fresh folder of the test's own, removed at the end.
class AtomicWrite : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart. The folder
        // is cleared first in case an earlier run with the same id ended before TearDown.
        m_dir = fs::temp_directory_path() /
                ("varto-export-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A set, because a directory is listed in no fixed order. Comparing it whole also reveals any
    // temporary file left behind.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.insert(e.path().filename().string());
        return names;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_dir;
};

TEST_F(AtomicWrite, WritesAndReplacesLeavingNothingElse) {
    const fs::path target = m_dir / "exercise.mid";
    // Starts non-empty to show that a successful write clears an old message.
    std::string error = "stale";
    ASSERT_TRUE(WriteFileAtomically(target.string(), "first", error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(Read(target), "first");

    // 0640 differs from both 0644, the usual mode of a new file, and 0600, the usual mode of a
    // temporary one, so it can only come from the replaced file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string big(3'000'000, 'x');
    ASSERT_TRUE(WriteFileAtomically(target.string(), big, error)) << error;
    EXPECT_EQ(Read(target), big);
    // st_mode also holds the file type; the mask 07777 leaves just the permission bits.
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the replaced file's permissions are kept
    EXPECT_EQ(Entries(), std::set<std::string>{"exercise.mid"});
}

TEST_F(AtomicWrite, UnwritablePathsFailWithAReasonAndWriteNothing) {
    std::ofstream(m_dir / "plain.txt") << "keep";
    fs::create_directory(m_dir / "folder");
    // Taken after the two entries are set up, so the comparison at the end shows anything that a
    // failed write added or removed.
    const std::set<std::string> before = Entries();

    struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(m_dir / "missing" / "x.mid").string(), "does not exist"},
        {(m_dir / "folder").string(), "folder"},
        {(m_dir / "folder").string() + "/", "folder"},
        {(m_dir / "plain.txt" / "x.mid").string(), "not a folder"},
        {"", "no file name"},
    };
    using Writer = std::function<bool(const std::string&, std::string&)>;
    const std::vector<CChord> chords(2);
    // The lambdas give the three writers one signature, so each bad path is tried with each of
    // them and must fail for the same reason.
    const Writer writers[] = {
        [](const std::string& p, std::string& e) { return WriteFileAtomically(p, "data", e); },
        [&](const std::string& p, std::string& e) {
            return WriteMidiFile(p, chords, CExportSettings{}, e);
        },
        [&](const std::string& p, std::string& e) {
            return WriteMusicXmlFile(p, chords, CExportSettings{}, e);
        },
    };
    for (const auto& c : cases) {
        for (const Writer& write : writers) {
            SCOPED_TRACE(c.path);
            std::string error;
            EXPECT_FALSE(write(c.path, error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // Every string contains the empty one, so looking for an empty path in the message
            // would prove nothing.
            if (!c.path.empty()) {
                EXPECT_NE(error.find(c.path), std::string::npos) << error;
            }
        }
    }
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Read(m_dir / "plain.txt"), "keep");
    EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
}

// A rename could replace a file that its owner made read-only; the writer refuses as a plain
// write would. Root may write any file, so as root the writer runs in a child without rights.
TEST_F(AtomicWrite, ReadOnlyFileIsNotReplaced) {
    const fs::path target = m_dir / "locked.musicxml";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    // With the folder open to all, a refusal can come only from the mode of the file itself, also
    // for the user that the child switches to.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0); // the folder itself is writable for anyone
    // Gives a bool instead of using EXPECT, because a failure noted in the forked child would
    // never reach the parent's test result; the child passes it on as its exit code.
    const auto attempt = [&] {
        std::string error;
        return !WriteFileAtomically(target.string(), "new", error) &&
               error.find("Permission denied") != std::string::npos;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(attempt());
    } else {
        // A process that gives up root with setuid cannot take it back, so only the child does it
        // and the parent keeps its rights for the remaining checks and the clean-up.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group must change first, since setgid to another group is no longer permitted
            // once root is gone. If either call fails, attempt is not run and the child reports
            // failure.
            const bool refused = ::setgid(65534) == 0 && ::setuid(65534) == 0 && attempt();
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no valid exit code, so WIFEXITED is tested before the
        // code is read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Read(target), "keep");
    EXPECT_EQ(Entries(), std::set<std::string>{"locked.musicxml"});
}

} // namespace
} // namespace varto
