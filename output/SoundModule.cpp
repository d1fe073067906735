/*
 * Both getters pass a module name, its exported symbol and the caller's reason string to one
 * shared loader.
 */
#include "output/SoundModule.h"

#include "output/Module.h"

namespace varto::detail {

const CSynthApi* SynthModule(std::string& reason) {
    return CModule::LoadApi<CSynthApi>("varto-synth", "varto_synth_api", reason);
}

const CPortsApi* PortsModule(std::string& reason) {
    return CModule::LoadApi<CPortsApi>("varto-ports", "varto_ports_api", reason);
}

} // namespace varto::detail
