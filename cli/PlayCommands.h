// `varto-cli devices`, `play` and `render`: the commands that reach the MIDI outputs.
#pragma once

#include "Options.h"

#include <CLI/CLI.hpp>

namespace varto::cli {

void AddPlayCommands(CLI::App& app);

} // namespace varto::cli
