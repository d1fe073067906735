#include "output/Render.h"

#ifdef VARTO_HAVE_FLUIDSYNTH
#include "output/MidiMessage.h"
#include "output/SoundModule.h"
#include "output/WavWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#endif

namespace varto {

#ifdef VARTO_HAVE_FLUIDSYNTH

bool RenderProgressionToWav(const std::vector<CChord>& progression, const CVoiceSettings& voices,
                            const std::string& path, std::string& reason,
                            const std::function<bool()>& interrupted, bool* writeFailed) {
    bool unused = false;
    bool& fileFailed = writeFailed ? *writeFailed : unused;
    fileFailed = false;
    // The length is known before the first sample: every chord lasts one chord time, and the
    // clock below counts whole milliseconds of frames. A sound too long for the format is
    // refused before anything is written.
    const std::uint64_t totalMs = std::uint64_t{ChordTimeMs(voices.tempo)} * progression.size();
    const std::uint64_t expectedFrames = (totalMs * kRenderSampleRate + 999) / 1000;
    if (!CWavWriter::Fits(expectedFrames)) {
        reason = CWavWriter::kTooLongText;
        return false;
    }
    // The file first: a path that cannot be written fails before the SoundFont is loaded.
    CWavWriter wav;
    if (!wav.Open(path, kRenderSampleRate, reason, expectedFrames)) {
        fileFailed = true;
        return false;
    }
    std::string why;
    const detail::CSynthApi* module = detail::SynthModule(why);
    if (!module) {
        reason = "the built-in synthesizer is not available: " + why;
        return false;
    }
    auto synth = module->openOfflineSynth(kRenderSampleRate, reason);
    if (!synth)
        return false;

    // The playback's clock is the sound written so far; its wait writes more.
    constexpr std::uint64_t kRate = kRenderSampleRate;
    std::uint64_t frames = 0;
    bool stop = false;
    std::vector<std::int16_t> block(2 * 4096);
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
            const int n = static_cast<int>(std::min<std::uint64_t>(until - frames, 4096));
            synth->Render(block.data(), n);
            if (!wav.Write(block.data(), static_cast<std::size_t>(n)))
                stop = true;
            frames += static_cast<std::uint64_t>(n);
        }
    };
    PlayProgression(*synth, progression, {}, voices, stop, hooks);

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

#else

bool RenderProgressionToWav(const std::vector<CChord>&, const CVoiceSettings&, const std::string&,
                            std::string& reason, const std::function<bool()>&, bool* writeFailed) {
    if (writeFailed)
        *writeFailed = false;
    reason = "this build of Varto has no built-in synthesizer (built without FluidSynth)";
    return false;
}

#endif

} // namespace varto
