#pragma once

#include "Options.h"

#include <CLI/CLI.hpp>

namespace varto::cli {

// `varto-cli generate`: composes exercises and prints them as text or JSON lines.
void AddGenerateCommand(CLI::App& app);

} // namespace varto::cli
