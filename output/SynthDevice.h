// FluidSynth as an output device: the live built-in synthesizer and the offline renderer share
// it. Part of the module varto-synth; compiled only with FluidSynth.
#pragma once

#include "output/SoundModule.h"

#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <string>

namespace varto::detail {

// FluidSynth's log goes to a buffer of ours instead of the terminal; this is its last error.
std::string TakeFluidError();

// A synthesizer with a General MIDI SoundFont loaded, and optionally an audio driver that plays
// it. Without a driver the caller renders its sound with Render().
class CSynthOut final : public COfflineSynth {
public:
    struct COptions {
        bool audioDriver = true; // play through FluidSynth's audio driver
        double sampleRate = 0;   // 0: FluidSynth's default
    };
    // Null on failure, with the reason: no SoundFont, a SoundFont that does not load, no audio
    // output.
    static std::unique_ptr<CSynthOut> Create(const COptions& options, std::string& reason);
    ~CSynthOut() override;
    CSynthOut(const CSynthOut&) = delete;
    CSynthOut& operator=(const CSynthOut&) = delete;

    void Send(std::uint32_t word) override;
    // All sound off on every channel: the voices stop at once; programs stay.
    void Reset() override;

    void Render(std::int16_t* interleaved, int frames) override;
    double SampleRate() const override;
    int Program(int channel) const override;
    int ActiveVoices() const override;

private:
    CSynthOut() = default;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
};

} // namespace varto::detail
