#include "output/Backends.h"

#include <rtmidi/RtMidi.h>
#ifdef VARTO_HAVE_JACK
#include <jack/jack.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace varto::detail {

namespace {

constexpr const char* kClientName = "Varto";
constexpr const char* kPortName = "Varto output";
constexpr const char* kInputPortName = "Varto input";

bool Compiled(RtMidi::Api api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// RtMidi prints its errors and warnings unless a callback takes them.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

RtMidi::Api ToRtMidi(EPortApi api) {
    return api == EPortApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// RtMidi itself prints when its constructor cannot reach the sequencer or the server (no
// callback can be set before), so it is asked only after a quiet look of our own.
bool Reachable(EPortApi api) {
    if (!Compiled(ToRtMidi(api)))
        return false;
    return api == EPortApi::Alsa ? AlsaSequencerAvailable() : JackServerRunning();
}

template <typename Port> void AppendPorts(EPortApi api, std::vector<CPortInfo>& list) {
    if (!Reachable(api))
        return;
    try {
        Port out(ToRtMidi(api), kClientName);
        out.setErrorCallback(IgnoreError, nullptr);
        const unsigned count = out.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = out.getPortName(i);
            if (!name.empty())
                list.push_back({api, std::move(name)});
        }
    } catch (...) {
        // The sequencer or the server went away meanwhile: its ports are absent.
    }
}

#ifdef VARTO_HAVE_JACK
// RtMidi goes on taking messages for a JACK port whatever became of the server or of the port
// it sends to. A client of our own watches both: the server's shutdown notice, and the
// disappearance of the port (its client ended).
class CJackWatch {
public:
    explicit CJackWatch(std::string port) : m_port(std::move(port)) {
        jack_status_t status{};
        m_client = jack_client_open("Varto watch", JackNoStartServer, &status);
        if (!m_client)
            return;
        jack_on_shutdown(m_client, &CJackWatch::OnShutdown, this);
        jack_set_port_registration_callback(m_client, &CJackWatch::OnPortRegistration, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~CJackWatch() {
        if (m_client && !m_serverGone)
            jack_client_close(m_client);
    }
    CJackWatch(const CJackWatch&) = delete;
    CJackWatch& operator=(const CJackWatch&) = delete;

    bool Lost() {
        if (!m_client)
            return false; // nothing to tell by
        if (m_serverGone)
            return true;
        if (m_portsChanged.exchange(false) && !jack_port_by_name(m_client, m_port.c_str()))
            m_portGone = true;
        return m_portGone;
    }

private:
    static void OnShutdown(void* self) { static_cast<CJackWatch*>(self)->m_serverGone = true; }
    static void OnPortRegistration(jack_port_id_t, int registered, void* self) {
        if (!registered)
            static_cast<CJackWatch*>(self)->m_portsChanged = true;
    }

    std::string m_port;
    jack_client_t* m_client = nullptr;
    std::atomic<bool> m_serverGone{false};
    std::atomic<bool> m_portsChanged{false};
    bool m_portGone = false;
};
#endif

// A MIDI output port. Sends never fail loudly: a port that went away swallows them.
class CPortOut final : public CMidiOut {
public:
    explicit CPortOut(EPortApi api)
        : m_out(ToRtMidi(api), kClientName), m_jack(api == EPortApi::Jack) {
        m_out.setErrorCallback(&CPortOut::OnError, this);
    }
    ~CPortOut() override {
        // Nothing may go on sounding once the device is closed.
        if (m_sounding)
            Reset();
        // JACK takes the messages from a buffer in its own cycle; closing the client before the
        // next cycles have run would drop the last ones, the reset among them.
        if (m_jack && m_wrote)
            std::this_thread::sleep_until(m_lastWrite + kJackDrainTime);
    }
    CPortOut(const CPortOut&) = delete;
    CPortOut& operator=(const CPortOut&) = delete;

    bool OpenByName(const std::string& name, std::string& reason) {
        const unsigned count = m_out.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (m_out.getPortName(i) != name)
                continue;
            m_out.openPort(i, kPortName);
            if (m_out.isPortOpen()) {
#ifdef VARTO_HAVE_JACK
                if (m_jack)
                    m_watch = std::make_unique<CJackWatch>(name);
#endif
                m_lastError.clear();
                return true;
            }
            reason = "the port " + name + " cannot be opened";
            if (!m_lastError.empty())
                reason += " (" + m_lastError + ")";
            return false;
        }
        reason = "the port " + name + " is gone";
        return false;
    }

    void Send(std::uint32_t word) override {
        const unsigned char bytes[3] = {
            static_cast<unsigned char>(word & 0xFF),
            static_cast<unsigned char>((word >> 8) & 0xFF),
            static_cast<unsigned char>((word >> 16) & 0xFF),
        };
        const int kind = bytes[0] & 0xF0;
        // Program change and channel pressure carry one data byte, the others two.
        const std::size_t size = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        Write(bytes, size);
        if (kind == 0x90)
            m_sounding = true;
    }

    // All notes off (controller 123), then all sound off (controller 120), on each of the 16
    // channels: the first ends the notes of receivers that know no other, the second cuts
    // their release as well.
    void Reset() override {
        for (unsigned char channel = 0; channel < 16; ++channel) {
            const unsigned char notesOff[3] = {static_cast<unsigned char>(0xB0 | channel), 123, 0};
            const unsigned char soundOff[3] = {static_cast<unsigned char>(0xB0 | channel), 120, 0};
            Write(notesOff, 3);
            Write(soundOff, 3);
        }
        m_sounding = false;
    }

    // A JACK port knows through its watch; any port whose library reported an error while
    // sending has stopped taking messages too.
    bool Lost() override {
#ifdef VARTO_HAVE_JACK
        if (m_watch && m_watch->Lost())
            m_lost = true;
#endif
        if (m_sendFailed)
            m_lost = true;
        return m_lost;
    }

private:
    void Write(const unsigned char* bytes, std::size_t size) {
        try {
            m_out.sendMessage(bytes, size);
        } catch (...) {
            m_sendFailed = true;
        }
        if (!m_lastError.empty())
            m_sendFailed = true;
        m_wrote = true;
        m_lastWrite = std::chrono::steady_clock::now();
    }
    // Long enough for a few JACK cycles even with large periods, and on a machine under load,
    // which may hold the cycles back for a while.
    static constexpr std::chrono::milliseconds kJackDrainTime{500};
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        static_cast<CPortOut*>(self)->m_lastError = text;
    }

    RtMidiOut m_out;
    std::string m_lastError;
    bool m_jack;
    bool m_sounding = false;
    bool m_sendFailed = false;
    bool m_lost = false;
#ifdef VARTO_HAVE_JACK
    std::unique_ptr<CJackWatch> m_watch;
#endif
    bool m_wrote = false;
    std::chrono::steady_clock::time_point m_lastWrite;
};

// A MIDI input port: every key pressed or let go reaches the hook, on RtMidi's thread.
class CPortIn final : public CMidiIn {
public:
    CPortIn(EPortApi api, MidiKeyHook hook)
        : m_in(ToRtMidi(api), kClientName), m_hook(std::move(hook)) {
        m_in.setErrorCallback(&CPortIn::OnError, this);
        // Only notes matter here: no system exclusive, timing or active sensing.
        m_in.ignoreTypes(true, true, true);
    }
    ~CPortIn() override {
        // After closing, RtMidi's thread calls nothing more.
        m_in.cancelCallback();
        m_in.closePort();
    }
    CPortIn(const CPortIn&) = delete;
    CPortIn& operator=(const CPortIn&) = delete;

    bool OpenByName(const std::string& name, std::string& reason) {
        const unsigned count = m_in.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (m_in.getPortName(i) != name)
                continue;
            m_in.setCallback(&CPortIn::OnMessage, this);
            m_in.openPort(i, kInputPortName);
            if (m_in.isPortOpen())
                return true;
            reason = "the input port " + name + " cannot be opened";
            if (!m_lastError.empty())
                reason += " (" + m_lastError + ")";
            return false;
        }
        reason = "the input port " + name + " is gone";
        return false;
    }

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        CMidiKey key;
        if (message && MidiKeyFromMessage(message->data(), message->size(), key))
            static_cast<CPortIn*>(self)->m_hook(key);
    }
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        static_cast<CPortIn*>(self)->m_lastError = text;
    }

    RtMidiIn m_in;
    MidiKeyHook m_hook;
    std::string m_lastError;
};

const char* SystemName(EPortApi api) {
    return api == EPortApi::Alsa ? "the ALSA sequencer" : "the JACK server";
}

} // namespace

std::vector<CPortInfo> ListPorts() {
    std::vector<CPortInfo> list;
    AppendPorts<RtMidiOut>(EPortApi::Alsa, list);
    AppendPorts<RtMidiOut>(EPortApi::Jack, list);
    return list;
}

std::vector<CPortInfo> ListInputPorts() {
    std::vector<CPortInfo> list;
    AppendPorts<RtMidiIn>(EPortApi::Alsa, list);
    AppendPorts<RtMidiIn>(EPortApi::Jack, list);
    return list;
}

std::unique_ptr<CMidiIn> OpenInputPort(const CPortInfo& port, MidiKeyHook hook,
                                       std::string& reason) {
    if (!Reachable(port.api)) {
        reason = std::string(SystemName(port.api)) + " is not running, so the input port " +
                 port.name + " is gone";
        return nullptr;
    }
    try {
        auto in = std::make_unique<CPortIn>(port.api, std::move(hook));
        if (!in->OpenByName(port.name, reason))
            return nullptr;
        return in;
    } catch (const RtMidiError& e) {
        reason = "the input port " + port.name + " cannot be opened (" + e.getMessage() + ")";
    } catch (...) {
        reason = "the input port " + port.name + " cannot be opened";
    }
    return nullptr;
}

std::unique_ptr<CMidiOut> OpenPort(const CPortInfo& port, std::string& reason) {
    const char* system = port.api == EPortApi::Alsa ? "the ALSA sequencer" : "the JACK server";
    if (!Reachable(port.api)) {
        reason = std::string(system) + " is not running, so the port " + port.name + " is gone";
        return nullptr;
    }
    try {
        auto out = std::make_unique<CPortOut>(port.api);
        if (!out->OpenByName(port.name, reason))
            return nullptr;
        return out;
    } catch (const RtMidiError& e) {
        reason = "the port " + port.name + " cannot be opened (" + e.getMessage() + ")";
    } catch (...) {
        reason = "the port " + port.name + " cannot be opened";
    }
    return nullptr;
}

} // namespace varto::detail
