// The real output devices behind CMidiSystem: what MidiDevice.cpp needs of each back end.
// Internal to the output library.
#pragma once

#include "output/MidiDevice.h"
#include "output/MidiInput.h"

#include <memory>
#include <string>
#include <vector>

namespace varto::detail {

// The name of device 0.
inline constexpr const char* kBuiltInSynthName = "Varto built-in synthesizer (FluidSynth)";

// Keeps ALSA's and JACK's libraries from printing to the terminal (once per process; later
// calls do nothing). Everything that may touch them calls this first.
void QuietAudioLibraries();
// Is there an ALSA sequencer to talk to? Asked without a word on the terminal.
bool AlsaSequencerAvailable();
// Does a JACK server run (the one JACK_DEFAULT_SERVER names, if set)? Asked quietly, and
// without starting one.
bool JackServerRunning();

// Where the built-in synthesizer looks for its General MIDI SoundFont, in order: the user's
// setting (the environment variable VARTO_SOUNDFONT) alone when it is given, else FluidSynth's
// own default, then the usual places of Debian's SoundFont packages.
std::vector<std::string> SoundFontCandidates(const char* userSetting,
                                             const std::string& fluidDefault);
// The first candidate that is a readable file; empty, with the reason, when there is none.
std::string FindSoundFont(const std::vector<std::string>& candidates, std::string& reason);

// The built-in synthesizer: FluidSynth playing through its audio driver.
std::unique_ptr<CMidiOut> OpenBuiltInSynth(std::string& reason);

// MIDI output ports of the ALSA sequencer and of a JACK server.
enum class EPortApi { Alsa, Jack };
struct CPortInfo {
    EPortApi api;
    std::string name;
};
// ALSA ports first, then JACK ports; each in the order the library lists them.
std::vector<CPortInfo> ListPorts();
// Opens the port that now has this name (ports are renumbered as they come and go).
std::unique_ptr<CMidiOut> OpenPort(const CPortInfo& port, std::string& reason);
// MIDI input ports, in the same order, and opening one by its name.
std::vector<CPortInfo> ListInputPorts();
std::unique_ptr<CMidiIn> OpenInputPort(const CPortInfo& port, MidiKeyHook hook,
                                       std::string& reason);

} // namespace varto::detail
