#pragma once

#include "StandardOutput.h"

#include <CLI/CLI.hpp>

namespace varto::cli {

// `varto-cli check`: reads students' work (MusicXML, MIDI, or --notes) and judges it.
void AddCheckCommand(CLI::App& app);

} // namespace varto::cli
