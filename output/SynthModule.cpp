// The module `varto-synth`: FluidSynth as the built-in synthesizer.
#include "output/Module.h"
#include "output/SoundModule.h"
#include "output/SynthDevice.h"

VARTO_MODULE_DEFINE_VERSION()

namespace {

// Any failure to create the synth is told through `reason`, which goes straight on to Create.
std::unique_ptr<varto::detail::COfflineSynth> OpenOffline(double sampleRate, std::string& reason) {
    return varto::detail::CSynthOut::Create({.audioDriver = false, .sampleRate = sampleRate},
                                            reason);
}

} // namespace

VARTO_MODULE_EXPORT const varto::detail::CSynthApi* varto_synth_api() {
    // The table is a function-local static, so the pointer stays valid after the call and every
    // caller shares it.
    static const varto::detail::CSynthApi api{varto::detail::OpenBuiltInSynth, OpenOffline};
    return &api;
}
