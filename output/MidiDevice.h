// MIDI output devices behind one interface: the built-in synthesizer, ALSA sequencer ports,
// JACK ports, and a recording device for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varto {

// An open output device. Closing it is destroying it. Nothing here throws or prints: a send to
// a port that has gone away is dropped.
class CMidiOut {
public:
    virtual ~CMidiOut() = default;
    // One short message (see MidiMessage.h).
    virtual void Send(std::uint32_t word) = 0;
    // Silences every sounding note on every channel at once; program changes stay in force.
    virtual void Reset() = 0;
    // Has the device stopped taking messages: its server gone, or the port it sends to? Once
    // true it stays true. A device that cannot tell says false.
    virtual bool Lost() { return false; }
};

// The numbered list of devices and the way to open one. The process has one system; tests may
// install their own (a recording device, say) and put the real one back afterwards.
class CMidiSystem {
public:
    virtual ~CMidiSystem() = default;
    // Device names, numbered from 0 in a fixed order.
    virtual std::vector<std::string> List() = 0;
    // May List wait on something outside the program (a JACK server that does not answer
    // holds it up to a second)? A window then lists in the background.
    virtual bool ListMayWait() const { return false; }
    // Opens device `number`; on failure returns null and says why in `reason` (a sentence a
    // user can act on, e.g. that no SoundFont was found).
    virtual std::unique_ptr<CMidiOut> Open(int number, std::string& reason) = 0;
};

// The reason the built-in synthesizer gives when no audio driver opens names the drivers it
// tried after this text: "no audio output can be opened (audio drivers tried: alsa, sdl2)".
inline constexpr const char* kAudioDriversTriedText = "audio drivers tried: ";

// The system in use: the real devices unless a test installed another.
CMidiSystem& MidiSystem();
// Installs a system (null: the real one again); returns the one installed before.
CMidiSystem* SetMidiSystem(CMidiSystem* system);

// What a recording device saw: a short message, or a reset, with the time of the recording
// clock when it came.
struct CRecordedEvent {
    std::uint32_t time;
    bool reset; // true: a device reset, `word` unused
    std::uint32_t word;
    bool operator==(const CRecordedEvent&) const = default;
};

// Keeps every message with its time; the clock is the caller's (a fake clock in tests).
class CRecordingMidiOut final : public CMidiOut {
public:
    explicit CRecordingMidiOut(std::function<std::uint32_t()> clock = {})
        : m_clock(std::move(clock)) {}
    void Send(std::uint32_t word) override { m_events.push_back({Now(), false, word}); }
    void Reset() override { m_events.push_back({Now(), true, 0}); }
    const std::vector<CRecordedEvent>& Events() const { return m_events; }
    void Clear() { m_events.clear(); }

private:
    std::uint32_t Now() const { return m_clock ? m_clock() : 0; }
    std::function<std::uint32_t()> m_clock;
    std::vector<CRecordedEvent> m_events;
};

} // namespace varto
