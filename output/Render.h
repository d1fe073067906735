// A progression played offline through the built-in synthesizer into a WAV file: the same
// messages and the same chord times as a playback, rendered as fast as the synthesizer can.
#pragma once

#include "model/Chord.h"
#include "output/Playback.h"

#include <functional>
#include <string>
#include <vector>

namespace varto {

inline constexpr int kRenderSampleRate = 44100;

// How long a dictation's last chord rings on after its time, fading out to silence, so that
// the file ends as a piece does rather than cut off at full level.
inline constexpr int kDictationRingMs = 1500;

// Writes 16-bit stereo at kRenderSampleRate, one chord time per chord, so the file holds
// exactly the sum of the chord times, and then `ringMs` of the last chord still sounding and
// fading out to silence. `interrupted`, asked as the rendering goes, abandons it. False with the
// reason on failure (no SoundFont, a folder that cannot be written, a build without FluidSynth,
// an interruption); then no file is left behind and a file that was there stays as it was.
// `writeFailed`, when given, tells a failure of the file itself (it could not be made, written
// or completed) from one of the sound.
bool RenderProgressionToWav(const std::vector<CChord>& progression, const CVoiceSettings& voices,
                            const std::string& path, std::string& reason,
                            const std::function<bool()>& interrupted = {}, int ringMs = 0,
                            bool* writeFailed = nullptr);

// Several progressions, each into its own file as RenderProgressionToWav writes it, rendered by
// `workers` threads at once (0: one a processor, four at most; never more than there are files),
// each with one synthesizer of its own that renders its files one after another, so that the
// SoundFont is read once a worker. False with the first failure's reason; the files rendered by
// then stay.
struct CWavJob {
    std::vector<CChord> progression;
    std::string path;
};
bool RenderProgressionsToWav(const std::vector<CWavJob>& jobs, const CVoiceSettings& voices,
                             int ringMs, std::string& reason, int workers = 0);

} // namespace varto
