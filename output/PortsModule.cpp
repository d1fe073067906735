// The module `varto-ports`: the ALSA sequencer's and JACK's MIDI ports through RtMidi.
#include "output/Module.h"
#include "output/SoundModule.h"

VARTO_MODULE_DEFINE_VERSION()

VARTO_MODULE_EXPORT const varto::detail::CPortsApi* varto_ports_api() {
    static const varto::detail::CPortsApi api{varto::detail::ListPorts, varto::detail::OpenPort,
                                              varto::detail::ListInputPorts,
                                              varto::detail::OpenInputPort};
    return &api;
}
