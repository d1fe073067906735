#pragma once

#include <CLI/CLI.hpp>

namespace varto::cli {

// `varto-cli realize`: the four-part realisation of a given bass, soprano or symbol line.
void AddRealizeCommand(CLI::App& app);

} // namespace varto::cli
