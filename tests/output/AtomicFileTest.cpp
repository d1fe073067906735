// The atomic file writer against the targets a user may name: links, links that point nowhere,
// pipes, long names, files of another owner; with the unnamed temporary file and with the named
// one that file systems without O_TMPFILE get.
#include "output/AtomicFile.h"
#include "output/WavWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varto {
namespace {

namespace fs = std::filesystem;

// Runs the atomic writer on real files in a throwaway folder, then compares both the contents and
// the exact folder listing, so a leftover temporary file fails a test as surely as wrong bytes do.
// The parameterised fixture repeats its tests with the unnamed and the named temporary file, each
// time opening, writing and committing through one helper. Two separate tests cover what is
// visible before Commit and the WAV header sent down a pipe. Pipe tests need a reader on another
// thread, started before the writer opens.
class CScratch {
public:
    CScratch() {
        std::string pattern = (fs::temp_directory_path() / "varto-atomic-XXXXXX").string();
        // mkdtemp fills in the X's within pattern itself, so pattern holds the real path once the
        // call has succeeded.
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratch() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string& name) const { return fs::path(m_path) / name; }
    // Every entry, the hidden ones too, sorted.
    std::vector<std::string> Files(const std::string& sub = {}) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(m_path) / sub))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

// Reads to end of file. On a pipe that means blocking until the writing end is closed; a file that
// cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct CMode {
    const char* name;
    bool named;
};
void PrintTo(const CMode& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFile : public testing::TestWithParam<CMode> {
protected:
    bool Write(const fs::path& path, const std::string& bytes, std::string& error) {
        // Local to the call, so the writer is destroyed before a test looks at the folder, after a
        // failure too.
        CAtomicFile file;
        file.UseNamedTemporary(GetParam().named);
        // The chain stops at the first step that fails, so error holds that step's reason.
        return file.Open(path.string(), error) && file.Write(bytes.data(), bytes.size(), error) &&
               file.Commit(error);
    }
    void ExpectWritten(const fs::path& path, const std::string& bytes) {
        std::string error;
        // ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(Write(path, bytes, error)) << error;
        EXPECT_EQ(ReadAll(path), bytes);
    }
    CScratch dir;
};

TEST_P(AtomicFile, WritesThroughLinksAndKeepsThem) {
    std::ofstream(dir / "real.mid") << "old";
    fs::create_directory(dir / "sub");
    fs::create_symlink("real.mid", dir / "link.mid");
    // Relative targets resolve from the link's own folder: sub/chain.mid leads to link.mid above
    // it, and from there to real.mid.
    fs::create_symlink("../link.mid", dir / "sub" / "chain.mid"); // a link to a link
    fs::create_symlink("new.mid", dir / "dangling.mid");

    ExpectWritten(dir / "link.mid", "through the link");
    EXPECT_EQ(ReadAll(dir / "real.mid"), "through the link");
    ExpectWritten(dir / "sub" / "chain.mid", "through two links");
    EXPECT_EQ(ReadAll(dir / "real.mid"), "through two links");
    ExpectWritten(dir / "dangling.mid", "made where it points");
    EXPECT_EQ(ReadAll(dir / "new.mid"), "made where it points");

    for (const char* link : {"link.mid", "dangling.mid", "sub/chain.mid"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    // The full list also shows that no temporary file stayed beside the targets.
    EXPECT_EQ(dir.Files(),
              (std::vector<std::string>{"dangling.mid", "link.mid", "new.mid", "real.mid", "sub"}));
    EXPECT_EQ(dir.Files("sub"), std::vector<std::string>{"chain.mid"});
}

TEST_P(AtomicFile, TakesTheLongestNamesTheFileSystemTakes) {
    // Lengths are in bytes with the extension counted: 255 is 251 letters and ".mid".
    for (const std::size_t length : {241u, 242u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".mid";
        SCOPED_TRACE(length);
        ExpectWritten(dir / name, "long");
        // The first write creates the file, this one replaces it; both need a temporary file.
        ExpectWritten(dir / name, "replaced");
        fs::remove(dir / name);
    }
    // Cut within a name of two-byte letters, the temporary name stays valid UTF-8 and fits.
    const std::string cyrillic = [] {
        std::string s;
        // 125 letters of two bytes and ".xml" make 254 bytes.
        for (int i = 0; i < 125; ++i)
            s += "ж";
        return s + ".xml";
    }();
    ExpectWritten(dir / cyrillic, "long");
    ExpectWritten(dir / cyrillic, "again");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{cyrillic});
}

TEST_P(AtomicFile, KeepsOwnerGroupAndPermissionsOfTheFileReplaced) {
    const fs::path path = dir / "theirs.xml";
    std::ofstream(path) << "theirs";
    // Set explicitly, since the mode at creation depends on the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ExpectWritten(path, "rewritten");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Placed after the permission check, so that check runs for every user even though the test is
    // then reported as skipped.
    if (!root)
        GTEST_SKIP() << "only root can give a file to another user";
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST_P(AtomicFile, WritesAPipeStraightThrough) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so writing and reading on one thread would
    // hang.
    auto reader = std::async(std::launch::async, [&] { return ReadAll(fifo); });
    std::string error;
    EXPECT_TRUE(Write(fifo, "into the pipe", error)) << error;
    EXPECT_EQ(reader.get(), "into the pipe");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"pipe"});
}

TEST_P(AtomicFile, RefusesFoldersAndLinkLoops) {
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // A folder, a link loop and a missing parent folder all have to fail with the path named in
    // the message.
    for (const char* name : {"folder", "loop-a", "missing/x.mid"}) {
        std::string error;
        EXPECT_FALSE(Write(dir / name, "x", error)) << name;
        // rfind from position 0 tests the prefix alone; the system's own wording after it is left
        // open.
        EXPECT_EQ(error.rfind("cannot write " + (dir / name).string() + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"folder", "loop-a", "loop-b"}));
}

INSTANTIATE_TEST_SUITE_P(Temporary, AtomicFile,
                         testing::Values(CMode{"Unnamed", false}, CMode{"Named", true}),
                         [](const auto& mode) { return std::string(mode.param.name); });

// A process killed while it writes leaves nothing: until Commit the file has no name.
TEST(AtomicFileUnnamed, NothingIsVisibleBeforeCommit) {
    // No mode is chosen here, so the temporary folder's file system must support O_TMPFILE for the
    // listing to be empty before Commit.
    CScratch dir;
    CAtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "x.wav").string(), error)) << error;
    ASSERT_TRUE(file.Write("data", 4, error)) << error;
    EXPECT_TRUE(dir.Files().empty());
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.wav"});
}

// A pipe cannot seek back to complete the header: the length given at Open puts the right one
// there from the start, byte for byte the header of the same sound in a file.
TEST(WavWriterStream, HeaderOfTheExpectedLengthGoesFirst) {
    CScratch dir;
    // Six samples are three stereo frames, and Write counts frames: 12 bytes of data.
    const std::int16_t samples[] = {1, -1, 0x1234, -2, 7, 7};
    {
        CWavWriter wav;
        std::string reason;
        ASSERT_TRUE(wav.Open((dir / "file.wav").string(), 44100, reason)) << reason;
        ASSERT_TRUE(wav.Write(samples, 3));
        ASSERT_TRUE(wav.Commit(reason)) << reason;
    }
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return ReadAll(fifo); });
    CWavWriter wav;
    std::string reason;
    // The last argument is the expected length in frames, matching the 3 written next.
    ASSERT_TRUE(wav.Open(fifo.string(), 44100, reason, 3)) << reason;
    ASSERT_TRUE(wav.Write(samples, 3));
    ASSERT_TRUE(wav.Commit(reason)) << reason;
    // wav is still in scope, so Commit itself must have closed the pipe, or get would wait
    // forever.
    EXPECT_EQ(reader.get(), ReadAll(dir / "file.wav"));
}

} // namespace
} // namespace varto
