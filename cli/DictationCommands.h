// `varto-cli grade`, `quiz` and `history`: harmonic dictation on the command line.
#pragma once

#include <CLI/CLI.hpp>

namespace varto::cli {

void AddDictationCommands(CLI::App& app);

} // namespace varto::cli
