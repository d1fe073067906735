/*
 * Lists and opens MIDI input ports through a table of functions fetched from the ports module on
 * each call. Without VARTO_HAVE_RTMIDI the same two functions return an empty list and a null port
 * with a reason.
 */
#include "output/MidiInput.h"

#include "output/SoundModule.h"

namespace varto {

#ifdef VARTO_HAVE_RTMIDI

namespace {

std::vector<detail::CPortInfo> InputPorts() {
    std::string why;
    // A module that cannot be loaded counts as having no ports: `why` is dropped here, and only
    // OpenMidiInput passes it on.
    const detail::CPortsApi* ports = detail::PortsModule(why);
    return ports ? ports->listInputs() : std::vector<detail::CPortInfo>{};
}

} // namespace

std::vector<std::string> ListMidiInputs() {
    std::vector<std::string> names;
    for (const auto& p : InputPorts())
        names.push_back(p.name);
    return names;
}

std::unique_ptr<CMidiIn> OpenMidiInput(const std::string& name, MidiKeyHook hook,
                                       std::string& reason) {
    std::string why;
    const detail::CPortsApi* ports = detail::PortsModule(why);
    if (!ports) {
        reason = "the ALSA and JACK ports are not available: " + why;
        return nullptr;
    }
    // The ports are listed afresh, so a name picked from an older list can miss. When two ports
    // share the name, the first one listed is opened.
    for (const auto& p : ports->listInputs())
        if (p.name == name)
            return ports->openInput(p, std::move(hook), reason);
    reason = "the input port " + name + " is gone";
    return nullptr;
}

#else

std::vector<std::string> ListMidiInputs() {
    return {};
}

std::unique_ptr<CMidiIn> OpenMidiInput(const std::string& name, MidiKeyHook, std::string& reason) {
    reason = "this build of Varto has no MIDI ports (built without RtMidi), so the input port " +
             name + " cannot be opened";
    return nullptr;
}

#endif

} // namespace varto
