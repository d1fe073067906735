#pragma once

#include <CLI/CLI.hpp>

namespace varto::cli {

// The exit status a command ends the program with, when it is not 0 (success) or 2 (bad input,
// which CLI::Error carries): `check` ends with 1 when it found something.
struct CExitStatus {
    int code;
};

// `varto-cli check`: reads students' work (MusicXML, MIDI, or --notes) and judges it.
void AddCheckCommand(CLI::App& app);

} // namespace varto::cli
