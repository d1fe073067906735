// varto-cli worksheet: printed exercises for a class and their answer key, as PDF files.
#pragma once

#include <CLI/CLI.hpp>

namespace varto::cli {

void AddWorksheetCommand(CLI::App& app);

} // namespace varto::cli
