#pragma once

#include "Options.h"

#include "model/Chord.h"
#include "output/Export.h"
#include "output/Spelling.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace varto::cli {

// `varto-cli generate`: composes exercises and prints them as text or JSON lines.
void AddGenerateCommand(CLI::App& app);

// Writes a progression in a score format: "midi" or "musicxml" to a file or to stdout ("-"),
// "png" or "svg" (drawn by the print module) to a file. Throws CLI::Error when it cannot.
void WriteProgressionScore(const std::string& format, const std::string& output,
                           const std::vector<CChord>& chords, const CKeySpelling& key,
                           const CExportSettings& settings);

} // namespace varto::cli
