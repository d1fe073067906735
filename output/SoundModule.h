// The sound back ends live in two modules (output/Module.h) that the program loads at the first
// use of a device: `varto-synth` (FluidSynth: the built-in synthesizer, live and offline) and
// `varto-ports` (RtMidi: the ALSA sequencer's and JACK's ports). A process that never opens or
// lists a device maps none of their libraries. Internal to the output library.
#pragma once

#include "output/Backends.h"
#include "output/MidiDevice.h"
#include "output/MidiInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varto::detail {

// The built-in synthesizer without an audio driver: the caller pulls its sound.
class COfflineSynth : public CMidiOut {
public:
    // The next `frames` stereo frames as interleaved 16-bit samples.
    virtual void Render(std::int16_t* interleaved, int frames) = 0;
    virtual double SampleRate() const = 0;
    // The program in force on a channel; -1 for none.
    virtual int Program(int channel) const = 0;
    // How many voices sound now.
    virtual int ActiveVoices() const = 0;
};

// What `varto-synth` exports, as `varto_synth_api`.
struct CSynthApi {
    // Playing through FluidSynth's audio driver.
    std::unique_ptr<CMidiOut> (*openBuiltInSynth)(std::string& reason);
    // Rendering at `sampleRate` (0: FluidSynth's default).
    std::unique_ptr<COfflineSynth> (*openOfflineSynth)(double sampleRate, std::string& reason);
};

// What `varto-ports` exports, as `varto_ports_api`.
struct CPortsApi {
    std::vector<CPortInfo> (*listPorts)();
    std::unique_ptr<CMidiOut> (*openPort)(const CPortInfo& port, std::string& reason);
    // Input ports (a keyboard's), listed and opened the same way; the hook is called on the
    // library's thread for every key pressed or let go.
    std::vector<CPortInfo> (*listInputs)();
    std::unique_ptr<CMidiIn> (*openInput)(const CPortInfo& port, MidiKeyHook hook,
                                          std::string& reason);
};

// The modules, loaded at the first call; null with the reason when one cannot be loaded.
const CSynthApi* SynthModule(std::string& reason);
const CPortsApi* PortsModule(std::string& reason);

} // namespace varto::detail
