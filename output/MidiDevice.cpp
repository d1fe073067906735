#include "output/MidiDevice.h"

#include "output/SoundModule.h"

#include <atomic>
#include <mutex>

namespace varto {

namespace {

// The devices of this machine: device 0 the built-in synthesizer, then the ALSA sequencer's
// output ports, then the MIDI input ports of a running JACK server. A port is opened by the
// name it had when the list was last read, so a port that came or went in between cannot
// turn a number into another device.
class CRealMidiSystem final : public CMidiSystem {
public:
    std::vector<std::string> List() override {
        const std::lock_guard lock(m_mutex);
        Refresh();
        std::vector<std::string> names{detail::kBuiltInSynthName};
        for (const auto& p : m_ports)
            names.push_back(p.name);
        return names;
    }

    bool ListMayWait() const override { return true; }

    std::unique_ptr<CMidiOut> Open(int number, std::string& reason) override {
        const std::lock_guard lock(m_mutex);
        if (number == 0)
            return OpenBuiltIn(reason);
        if (!m_listed)
            Refresh();
        if (number < 0 || static_cast<std::size_t>(number) > m_ports.size()) {
            reason = "there is no device " + std::to_string(number) + " (the devices are 0.." +
                     std::to_string(m_ports.size()) + ")";
            if (!m_portsMissing.empty())
                reason += "; the ALSA and JACK ports are not available: " + m_portsMissing;
            return nullptr;
        }
#ifdef VARTO_HAVE_RTMIDI
        std::string why;
        const detail::CPortsApi* ports = detail::PortsModule(why);
        if (!ports) {
            reason = "the ALSA and JACK ports are not available: " + why;
            return nullptr;
        }
        return ports->openPort(m_ports[static_cast<std::size_t>(number) - 1], reason);
#else
        return nullptr;
#endif
    }

private:
    // Without the ports module the list is device 0 alone; opening another number then says
    // why.
    void Refresh() {
#ifdef VARTO_HAVE_RTMIDI
        m_portsMissing.clear();
        if (const detail::CPortsApi* ports = detail::PortsModule(m_portsMissing))
            m_ports = ports->listPorts();
        else
            m_ports.clear();
#endif
        m_listed = true;
    }

    static std::unique_ptr<CMidiOut> OpenBuiltIn(std::string& reason) {
#ifdef VARTO_HAVE_FLUIDSYNTH
        std::string why;
        const detail::CSynthApi* synth = detail::SynthModule(why);
        if (!synth) {
            reason = "the built-in synthesizer is not available: " + why;
            return nullptr;
        }
        return synth->openBuiltInSynth(reason);
#else
        reason = "this build of Varto has no built-in synthesizer (built without FluidSynth)";
        return nullptr;
#endif
    }

    std::mutex m_mutex;
    std::vector<detail::CPortInfo> m_ports;
    std::string m_portsMissing; // why the ports module cannot be loaded
    bool m_listed = false;
};

CMidiSystem& RealSystem() {
    static CRealMidiSystem system;
    return system;
}

std::atomic<CMidiSystem*> g_installed{nullptr};

} // namespace

CMidiSystem& MidiSystem() {
    CMidiSystem* s = g_installed.load();
    return s ? *s : RealSystem();
}

CMidiSystem* SetMidiSystem(CMidiSystem* system) {
    return g_installed.exchange(system);
}

} // namespace varto
