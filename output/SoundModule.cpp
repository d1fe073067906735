#include "output/SoundModule.h"

#include "output/Module.h"

namespace varto::detail {

namespace {

template <typename TApi>
const TApi* LoadApi(const char* module, const char* entry, std::string& reason) {
    const CModule* m = CModule::Load(module, reason);
    if (!m)
        return nullptr;
    auto* api = m->Function<const TApi*()>(entry);
    if (!api) {
        reason = "the module " + m->Path() + " has no " + entry;
        return nullptr;
    }
    return api();
}

} // namespace

const CSynthApi* SynthModule(std::string& reason) {
    return LoadApi<CSynthApi>("varto-synth", "varto_synth_api", reason);
}

const CPortsApi* PortsModule(std::string& reason) {
    return LoadApi<CPortsApi>("varto-ports", "varto_ports_api", reason);
}

} // namespace varto::detail
