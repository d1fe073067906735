#include "output/Render.h"

#ifdef VARTO_HAVE_FLUIDSYNTH
#include "output/MidiMessage.h"
#include "output/SoundModule.h"
#include "output/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace varto {

#ifdef VARTO_HAVE_FLUIDSYNTH

namespace {

constexpr std::uint64_t kRate = kRenderSampleRate;
constexpr int kBlockFrames = 4096;

// The synthesizer as the playback sees it, but with the silencing after the last chord held
// back: that chord rings on while the render fades it out.
class CLastChordRings : public CMidiOut {
public:
    CLastChordRings(CMidiOut& out, std::size_t chords) : m_out(out), m_resetsToPass(chords - 1) {}
    void Send(std::uint32_t word) override { m_out.Send(word); }
    void Reset() override {
        if (m_resetsToPass > 0) {
            --m_resetsToPass;
            m_out.Reset();
        }
    }

private:
    CMidiOut& m_out;
    std::size_t m_resetsToPass;
};

// The synthesizer to render with, asked for once the file is open (null with the reason when
// there is none): a path that cannot be written fails before the SoundFont is loaded.
using FSynth = std::function<detail::COfflineSynth*(std::string& reason)>;

// One render on a synthesizer that is silent.
bool RenderOn(const FSynth& synthFor, const std::vector<CChord>& progression,
              const CVoiceSettings& voices, const std::string& path, std::string& reason,
              const std::function<bool()>& interrupted, int ringMs, bool& fileFailed) {
    fileFailed = false;
    // The length is known before the first sample: every chord lasts one chord time, and the
    // clock below counts whole milliseconds of frames; then the ring. A sound too long for the
    // format is refused before anything is written.
    const std::uint64_t totalMs = std::uint64_t{ChordTimeMs(voices.tempo)} * progression.size();
    const std::uint64_t ringFrames =
        progression.empty() ? 0 : std::uint64_t(std::max(0, ringMs)) * kRate / 1000;
    const std::uint64_t expectedFrames = (totalMs * kRate + 999) / 1000 + ringFrames;
    if (!CWavWriter::Fits(expectedFrames)) {
        reason = CWavWriter::kTooLongText;
        return false;
    }
    CWavWriter wav;
    if (!wav.Open(path, kRenderSampleRate, reason, expectedFrames)) {
        fileFailed = true;
        return false;
    }
    detail::COfflineSynth* const opened = synthFor(reason);
    if (!opened)
        return false;
    detail::COfflineSynth& synth = *opened;

    // The playback's clock is the sound written so far; its wait writes more.
    std::uint64_t frames = 0;
    bool stop = false;
    std::vector<std::int16_t> block(2 * kBlockFrames);
    CPlaybackHooks hooks;
    hooks.tick = [&] { return static_cast<std::uint32_t>(frames * 1000 / kRate); };
    hooks.wait = [&](std::uint32_t maxMs) {
        if (interrupted && interrupted()) {
            stop = true;
            return;
        }
        const std::uint64_t untilMs = frames * 1000 / kRate + maxMs;
        const std::uint64_t until = (untilMs * kRate + 999) / 1000;
        while (frames < until && !stop) {
            const int n = static_cast<int>(std::min<std::uint64_t>(until - frames, kBlockFrames));
            synth.Render(block.data(), n);
            if (!wav.Write(block.data(), static_cast<std::size_t>(n)))
                stop = true;
            frames += static_cast<std::uint64_t>(n);
        }
    };
    if (ringFrames > 0) {
        CLastChordRings ringing(synth, progression.size());
        PlayProgression(ringing, progression, {}, voices, stop, hooks);
    } else {
        PlayProgression(synth, progression, {}, voices, stop, hooks);
    }

    // The last chord rings on, faded out along a quarter of a cosine's fall squared: soft at
    // first, then steadily to silence at the last frame.
    for (std::uint64_t done = 0; done < ringFrames && !stop;) {
        const int n = static_cast<int>(std::min<std::uint64_t>(ringFrames - done, kBlockFrames));
        synth.Render(block.data(), n);
        for (int f = 0; f < n; ++f) {
            const double t = static_cast<double>(done + static_cast<std::uint64_t>(f) + 1) /
                             static_cast<double>(ringFrames);
            const double c = std::cos(t * 1.5707963267948966);
            const double gain = c * c;
            for (int ch = 0; ch < 2; ++ch) {
                std::int16_t& s = block[static_cast<std::size_t>(2 * f + ch)];
                s = static_cast<std::int16_t>(std::lround(s * gain));
            }
        }
        if (!wav.Write(block.data(), static_cast<std::size_t>(n)))
            stop = true;
        done += static_cast<std::uint64_t>(n);
        if (interrupted && interrupted())
            stop = true;
    }
    synth.Reset();

    if (!wav.Error().empty()) {
        reason = wav.Error();
        fileFailed = true;
        return false;
    }
    if (stop) {
        reason = "interrupted";
        return false;
    }
    fileFailed = !wav.Commit(reason);
    return !fileFailed;
}

// After a render the synthesizer's reverb and chorus still hold the end of its sound: rendered
// away (at most two seconds) so that the next file begins in silence.
void Drain(detail::COfflineSynth& synth) {
    std::vector<std::int16_t> block(2 * 1024);
    for (std::uint64_t frames = 0; frames < 2 * kRate; frames += 1024) {
        synth.Render(block.data(), 1024);
        if (std::all_of(block.begin(), block.end(), [](std::int16_t s) { return s == 0; }))
            return;
    }
}

std::unique_ptr<detail::COfflineSynth> OpenSynth(std::string& reason) {
    std::string why;
    const detail::CSynthApi* module = detail::SynthModule(why);
    if (!module) {
        reason = "the built-in synthesizer is not available: " + why;
        return nullptr;
    }
    return module->openOfflineSynth(kRenderSampleRate, reason);
}

} // namespace

bool RenderProgressionToWav(const std::vector<CChord>& progression, const CVoiceSettings& voices,
                            const std::string& path, std::string& reason,
                            const std::function<bool()>& interrupted, int ringMs,
                            bool* writeFailed) {
    bool unused = false;
    std::unique_ptr<detail::COfflineSynth> synth;
    const FSynth open = [&synth](std::string& why) {
        synth = OpenSynth(why);
        return synth.get();
    };
    return RenderOn(open, progression, voices, path, reason, interrupted, ringMs,
                    writeFailed ? *writeFailed : unused);
}

bool RenderProgressionsToWav(const std::vector<CWavJob>& jobs, const CVoiceSettings& voices,
                             int ringMs, std::string& reason, int workers) {
    if (jobs.empty())
        return true;
    // The module is loaded here, once, before the workers ask it for their synthesizers.
    {
        std::string why;
        if (!detail::SynthModule(why)) {
            reason = "the built-in synthesizer is not available: " + why;
            return false;
        }
    }
    // Each worker holds a SoundFont of its own (about 15 MB): four at most unless asked.
    const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    const std::size_t threads = std::min<std::size_t>(
        jobs.size(), workers > 0 ? static_cast<std::size_t>(workers) : processors);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex firstFailure;
    // FluidSynth's SoundFont loading shares state between synthesizers: one opens at a time.
    std::mutex opening;
    std::string why;
    auto fail = [&](const std::string& text) {
        const std::lock_guard<std::mutex> lock(firstFailure);
        if (!failed.exchange(true))
            why = text;
    };
    auto work = [&] {
        std::string error;
        std::unique_ptr<detail::COfflineSynth> synth; // opened for this worker's first file
        const FSynth open = [&synth, &opening](std::string& cannot) {
            if (!synth) {
                const std::lock_guard<std::mutex> lock(opening);
                synth = OpenSynth(cannot);
            }
            return synth.get();
        };
        for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
            bool fileFailed = false;
            if (!RenderOn(
                    open, jobs[i].progression, voices, jobs[i].path, error,
                    [&] { return failed.load(); }, ringMs, fileFailed)) {
                fail("cannot render " + jobs[i].path + ": " + error);
                return;
            }
            Drain(*synth);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failed)
        reason = why;
    return !failed;
}

#else

bool RenderProgressionToWav(const std::vector<CChord>&, const CVoiceSettings&, const std::string&,
                            std::string& reason, const std::function<bool()>&, int,
                            bool* writeFailed) {
    if (writeFailed)
        *writeFailed = false;
    reason = "this build of Varto has no built-in synthesizer (built without FluidSynth)";
    return false;
}

bool RenderProgressionsToWav(const std::vector<CWavJob>& jobs, const CVoiceSettings&, int,
                             std::string& reason, int) {
    if (jobs.empty())
        return true;
    reason = "this build of Varto has no built-in synthesizer (built without FluidSynth)";
    return false;
}

#endif

} // namespace varto
