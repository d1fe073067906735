// MIDI input ports (a keyboard on the ALSA sequencer or a JACK server), listed like the output
// devices and opened by name. The ports module is loaded at the first call, so a process that
// never asks maps none of its libraries.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varto {

// A key pressed (on) or let go (off): a note-on of velocity 0 is a note-off.
struct CMidiKey {
    int channel = 0; // 0..15
    int note = 0;    // MIDI note number
    bool on = false;
    bool operator==(const CMidiKey&) const = default;
};

// Called for each key, on the port library's own thread: a window hands it on to its thread
// (a queued signal) before it touches anything.
using MidiKeyHook = std::function<void(const CMidiKey&)>;

// An open input port. Closing it is destroying it; the hook is not called after that.
class CMidiIn {
public:
    virtual ~CMidiIn() = default;
};

// The input ports now present: ALSA's first, then JACK's. Empty when there are none, when no
// sequencer or server runs, or when this build has no port support; never an error.
std::vector<std::string> ListMidiInputs();

// Opens the input port of this name. Null, with a reason a user can act on, when it is gone or
// cannot be opened.
std::unique_ptr<CMidiIn> OpenMidiInput(const std::string& name, MidiKeyHook hook,
                                       std::string& reason);

// Turns the bytes of one message into a key; false for every other kind of message.
inline bool MidiKeyFromMessage(const unsigned char* bytes, std::size_t size, CMidiKey& key) {
    if (!bytes || size < 3)
        return false;
    const int kind = bytes[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90)
        return false;
    if ((bytes[1] & 0x80) || (bytes[2] & 0x80))
        return false;
    key.channel = bytes[0] & 0x0F;
    key.note = bytes[1];
    key.on = kind == 0x90 && bytes[2] != 0;
    return true;
}

} // namespace varto
