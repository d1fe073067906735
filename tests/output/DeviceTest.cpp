// The device list and the real back ends: their order, their failures with a reason, and the
// quiet they keep on a machine without a sound card, a sequencer or a JACK server.
#include "output/Backends.h"
#include "output/MidiDevice.h"
#include "output/MidiMessage.h"
#include "output/Render.h"
#include "output/SoundModule.h"
#include "output/WavWriter.h"
#include "support/SoundingChord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varto {
namespace {

namespace fs = std::filesystem;

// A fresh empty folder, removed with everything in it at the end of the test.
class CScratchDir {
public:
    CScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "varto-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string& name) const { return fs::path(m_path) / name; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};

// Sets an environment variable for one scope.
class CEnvScope {
public:
    CEnvScope(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CEnvScope() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A SoundFont the user named is the only one tried (missing, it is the error to report). Else
// FluidSynth's own default comes first, then the system's chosen General MIDI font (the
// default-GM alternative) before any particular font that a Debian package installs.
TEST(SoundFontSearch, UserSettingAloneOrElseTheSystemsChoiceFirst) {
    EXPECT_EQ(detail::SoundFontCandidates("/my/gm.sf2", "/fluid/default.sf2"),
              (std::vector<std::string>{"/my/gm.sf2"}));
    const std::vector<std::string> withDefault =
        detail::SoundFontCandidates(nullptr, "/fluid/default.sf2");
    ASSERT_FALSE(withDefault.empty());
    EXPECT_EQ(withDefault.front(), "/fluid/default.sf2");
    const std::vector<std::string> usual = detail::SoundFontCandidates("", "");
    EXPECT_EQ(usual, std::vector<std::string>(withDefault.begin() + 1, withDefault.end()));

    const auto at = [&](const std::string& path) {
        return std::find(usual.begin(), usual.end(), path) - usual.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(usual.size());
    const std::ptrdiff_t chosen = at("/usr/share/sounds/sf3/default-GM.sf3");
    ASSERT_LT(chosen, end);
    for (const char* packaged : {"/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm
                                 "/usr/share/sounds/sf2/TimGM6mb.sf2"}) { // timgm6mb-soundfont
        EXPECT_LT(at(packaged), end) << packaged;
        EXPECT_LT(chosen, at(packaged)) << packaged;
    }
}

// The smallest file that a SoundFont's header describes whole: a RIFF form "sfbk" and nothing in
// it.
const std::string kEmptySoundFont("RIFF\x04\x00\x00\x00sfbk", 12);

TEST(SoundFontSearch, FirstReadableFileWins) {
    CScratchDir dir;
    std::ofstream(dir / "b.sf2") << kEmptySoundFont;
    std::ofstream(dir / "c.sf2") << kEmptySoundFont;
    std::ofstream(dir / "e.sf2") << "not a SoundFont"; // readable, but skipped
    fs::create_directory(dir / "d.sf2");
    std::string reason;
    EXPECT_EQ(detail::FindSoundFont({(dir / "a.sf2").string(), (dir / "d.sf2").string(),
                                     (dir / "e.sf2").string(), (dir / "b.sf2").string(),
                                     (dir / "c.sf2").string()},
                                    reason),
              (dir / "b.sf2").string());
    EXPECT_EQ(detail::FindSoundFont({(dir / "a.sf2").string()}, reason), "");
    EXPECT_NE(reason.find("a.sf2"), std::string::npos) << reason;
}

// A system of one recording device, as the window's and the command line's tests install it.
class COneDeviceSystem final : public CMidiSystem {
public:
    std::vector<std::string> List() override { return {"recorder"}; }
    std::unique_ptr<CMidiOut> Open(int, std::string&) override {
        return std::make_unique<CRecordingMidiOut>();
    }
};

TEST(MidiSystem, InstalledSystemReplacesTheRealOneUntilRemoved) {
    COneDeviceSystem mine;
    CMidiSystem* before = SetMidiSystem(&mine);
    EXPECT_EQ(&MidiSystem(), &mine);
    EXPECT_EQ(MidiSystem().List(), std::vector<std::string>{"recorder"});
    EXPECT_EQ(SetMidiSystem(before), &mine);
    EXPECT_NE(&MidiSystem(), &mine);
}

TEST(MidiSystem, RealListStartsWithTheBuiltInSynthesizerAndPrintsNothing) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const std::vector<std::string> names = MidiSystem().List();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], detail::kBuiltInSynthName);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(MidiSystem, OpeningFailsWithAReasonAndPrintsNothing) {
    const int count = static_cast<int>(MidiSystem().List().size());
    struct {
        int number;
        const char* soundFont; // VARTO_SOUNDFONT
        const char* expected;  // a piece of the reason
    } cases[] = {
        {count, nullptr, "no device"},
        {-1, nullptr, "no device"},
#ifdef VARTO_HAVE_FLUIDSYNTH
        {0, "/nonexistent/varto.sf2", "/nonexistent/varto.sf2"},
#else
        {0, nullptr, "without FluidSynth"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CEnvScope env("VARTO_SOUNDFONT", c.soundFont);
        std::string reason;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const auto out = MidiSystem().Open(c.number, reason);
        const std::string printed =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
        EXPECT_EQ(printed, "");
    }
}

#ifdef VARTO_HAVE_FLUIDSYNTH
// With a SoundFont but (on a build machine) no sound card, the built-in synthesizer either
// plays or says that no audio output can be opened; it never prints.
TEST(MidiSystem, BuiltInSynthesizerOpensOrSaysWhyQuietly) {
    std::string reason;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto out = MidiSystem().Open(0, reason);
    if (out) {
        out->Send(0x38C0);
        out->Send(0x7F3090);
        out->Reset();
        out.reset();
    }
    const std::string printed =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    if (!reason.empty()) {
        EXPECT_NE(reason.find("audio output"), std::string::npos) << reason;
        EXPECT_NE(reason.find(kAudioDriversTriedText), std::string::npos) << reason;
    }
    EXPECT_EQ(printed, "");
}
#endif

#ifdef VARTO_HAVE_FLUIDSYNTH
// A reset silences every channel at once and keeps the programs.
TEST(SynthDevice, ResetSilencesAllAndKeepsPrograms) {
    std::string reason;
    const detail::CSynthApi* module = detail::SynthModule(reason);
    ASSERT_NE(module, nullptr) << reason;
    auto synth = module->openOfflineSynth(44100, reason);
    ASSERT_NE(synth, nullptr) << reason;
    synth->Send(ProgramChange(0, 56));
    synth->Send(ProgramChange(9, 0));
    synth->Send(ProgramChange(15, 79));
    synth->Send(NoteOn(0, 48, 127));
    synth->Send(NoteOn(9, 38, 127));
    synth->Send(NoteOn(15, 72, 100));
    std::vector<std::int16_t> block(2 * 512);
    synth->Render(block.data(), 512);
    EXPECT_GE(synth->ActiveVoices(), 3);
    synth->Reset();
    synth->Render(block.data(), 512);
    EXPECT_EQ(synth->ActiveVoices(), 0);
    EXPECT_EQ(synth->Program(0), 56);
    EXPECT_EQ(synth->Program(15), 79);
}
#endif

#ifdef VARTO_HAVE_FLUIDSYNTH
// The synthesizer selects no instrument of its own: only the programs a playback chooses are
// loaded (with a compressed General MIDI font, selecting the piano on every channel and the drum
// kit cost a second before the first sound). A channel without a program change stays silent.
TEST(SynthDevice, SoundsOnlyOnChannelsGivenAProgram) {
    std::string reason;
    const detail::CSynthApi* module = detail::SynthModule(reason);
    ASSERT_NE(module, nullptr) << reason;
    auto synth = module->openOfflineSynth(44100, reason);
    ASSERT_NE(synth, nullptr) << reason;
    std::vector<std::int16_t> block(2 * 256);
    for (const int channel : {0, 5, 9}) {
        synth->Send(NoteOn(channel, 60, 127));
        synth->Render(block.data(), 256);
        EXPECT_EQ(synth->ActiveVoices(), 0) << "channel " << channel;
    }
    synth->Send(ProgramChange(5, 0));
    synth->Send(NoteOn(5, 60, 127));
    synth->Render(block.data(), 256);
    EXPECT_GT(synth->ActiveVoices(), 0);
}
#endif

TEST(WavWriter, WritesAWholeFileOnlyOnCommit) {
    CScratchDir dir;
    const fs::path path = dir / "out.wav";
    std::ofstream(path) << "old";
    {
        CWavWriter wav;
        std::string reason;
        ASSERT_TRUE(wav.Open(path.string(), 44100, reason)) << reason;
        const std::int16_t samples[] = {1, -1, 0x1234, -2};
        ASSERT_TRUE(wav.Write(samples, 2));
        EXPECT_EQ(ReadAll(path), "old"); // the old file stays until the new one is complete
        ASSERT_TRUE(wav.Commit(reason)) << reason;
    }
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 44u + 8);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    EXPECT_EQ(u8(4), 44u); // RIFF size: 36 + 8 data bytes
    EXPECT_EQ(u8(22), 2u); // channels
    EXPECT_EQ(u8(24) | u8(25) << 8, 44100u);
    EXPECT_EQ(u8(34), 16u); // bits
    EXPECT_EQ(u8(40), 8u);  // data bytes
    EXPECT_EQ(bytes.substr(44), std::string("\x01\x00\xff\xff\x34\x12\xfe\xff", 8));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.wav"});
}

TEST(WavWriter, LeavesNothingBehindWithoutCommitOrWhereItCannotWrite) {
    CScratchDir dir;
    {
        CWavWriter wav;
        std::string reason;
        ASSERT_TRUE(wav.Open((dir / "a.wav").string(), 44100, reason));
        const std::int16_t samples[] = {1, 2};
        wav.Write(samples, 1);
    }
    EXPECT_TRUE(dir.Files().empty());
    CWavWriter wav;
    std::string reason;
    EXPECT_FALSE(wav.Open((dir / "no" / "such" / "x.wav").string(), 44100, reason));
    EXPECT_NE(reason.find("x.wav"), std::string::npos) << reason;
    EXPECT_TRUE(dir.Files().empty());
}

using test::Sounding;

CVoiceSettings RenderSettings(int tempo) {
    CVoiceSettings s;
    s.tempo = tempo;
    return s;
}

#ifdef VARTO_HAVE_FLUIDSYNTH
TEST(Render, WritesTheChordTimesOfSoundQuietly) {
    CScratchDir dir;
    const fs::path path = dir / "three.wav";
    std::string reason;
    testing::internal::CaptureStderr();
    const bool ok = RenderProgressionToWav(
        {Sounding({48, 55, 64, 72}), Sounding({53, 57, 65, 72}), Sounding({55, 59, 62, 67})},
        RenderSettings(100), path.string(), reason);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ok) << reason;
    const std::string bytes = ReadAll(path);
    // Three chords of 600 ms at 44100 frames a second, four bytes a frame.
    ASSERT_EQ(bytes.size(), 44u + 3 * 26460 * 4);
    int peak = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const int s = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 1000);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"three.wav"});
}
#endif

// Without a SoundFont (or a build without FluidSynth) nothing is written.
TEST(Render, FailureLeavesNoFile) {
    CScratchDir dir;
    CEnvScope env("VARTO_SOUNDFONT", "/nonexistent/varto.sf2");
    std::string reason;
    EXPECT_FALSE(RenderProgressionToWav({Sounding({48, 55, 64, 72})}, RenderSettings(100),
                                        (dir / "x.wav").string(), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(dir.Files().empty());
}

#ifdef VARTO_HAVE_FLUIDSYNTH
TEST(Render, InterruptedLeavesNoFile) {
    CScratchDir dir;
    std::string reason;
    int asked = 0;
    EXPECT_FALSE(RenderProgressionToWav(std::vector<CChord>(20, Sounding({48, 55, 64, 72})),
                                        RenderSettings(30), (dir / "x.wav").string(), reason,
                                        [&asked] { return ++asked > 3; }));
    EXPECT_EQ(reason, "interrupted");
    EXPECT_TRUE(dir.Files().empty());
}
#endif

#ifdef VARTO_HAVE_FLUIDSYNTH
// Six files by two workers, each with one synthesizer: every file holds its chords and the
// ring of its last chord, the ring fading to silence, and each begins as a file rendered alone
// does (nothing of the file before it in its first chord).
TEST(Render, SeveralFilesInParallelEachRingingOut) {
    CScratchDir dir;
    std::vector<CWavJob> jobs;
    for (int i = 0; i < 6; ++i)
        jobs.push_back({{Sounding({48, 55, 64, 72}), Sounding({55, 59, 62, 67 + i % 2})},
                        (dir / ("x" + std::to_string(i) + ".wav")).string()});
    std::string reason;
    ASSERT_TRUE(RenderProgressionsToWav(jobs, RenderSettings(100), 500, reason, 2)) << reason;
    const std::string alone = (dir / "alone.wav").string();
    ASSERT_TRUE(
        RenderProgressionToWav(jobs[0].progression, RenderSettings(100), alone, reason, {}, 500))
        << reason;
    const auto samples = [](const std::string& bytes) {
        std::vector<int> out;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    };
    const std::size_t frames = 2 * 26460 + 22050; // two chords of 600 ms, the ring of 500 ms
    const std::vector<int> first = samples(ReadAll(alone));
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const CWavJob& job = jobs[j];
        const std::vector<int> s = samples(ReadAll(job.path));
        ASSERT_EQ(s.size(), 2 * frames) << job.path;
        auto peak = [&s](std::size_t from, std::size_t to) {
            int p = 0;
            for (std::size_t i = 2 * from; i < 2 * to; ++i)
                p = std::max(p, std::abs(s[i]));
            return p;
        };
        EXPECT_GT(peak(26460, 2 * 26460), 1000);
        EXPECT_LT(peak(frames - 441, frames), 50); // the last 10 ms: all but silent
        // The first chord as loud as in the file rendered alone, millisecond by millisecond
        // (the synthesizer's chorus may stand at another phase: the waves need not match).
        if (j % 2 == 0) // the chords of the first
            for (std::size_t ms = 0; ms < 600; ms += 50) {
                double a = 0, b = 0, n = 0;
                for (std::size_t i = 2 * 441 * ms / 10; i < 2 * 441 * (ms + 50) / 10; ++i) {
                    a += static_cast<double>(s[i]) * s[i];
                    b += static_cast<double>(first[i]) * first[i];
                    n += 1;
                }
                const double level = std::sqrt(a / n), aloneLevel = std::sqrt(b / n);
                EXPECT_NEAR(level, aloneLevel, 0.1 * aloneLevel + 20)
                    << job.path << " at " << ms << " ms";
            }
    }
    EXPECT_FALSE(RenderProgressionsToWav({{jobs[0].progression, (dir / "no" / "x.wav").string()}},
                                         RenderSettings(100), 500, reason));
    EXPECT_NE(reason.find("no/x.wav"), std::string::npos) << reason;
}
#endif

} // namespace
} // namespace varto
