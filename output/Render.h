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

// Writes 16-bit stereo at kRenderSampleRate, one chord time per chord, so the file holds
// exactly the sum of the chord times. `interrupted`, asked as the rendering goes, abandons it.
// False with the reason on failure (no SoundFont, a folder that cannot be written, a build
// without FluidSynth, an interruption); then no file is left behind and a file that was there
// stays as it was. `writeFailed`, when given, tells a failure of the file itself (it could not be
// made, written or completed) from one of the sound.
bool RenderProgressionToWav(const std::vector<CChord>& progression, const CVoiceSettings& voices,
                            const std::string& path, std::string& reason,
                            const std::function<bool()>& interrupted = {},
                            bool* writeFailed = nullptr);

} // namespace varto
