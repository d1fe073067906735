// A composed exercise as one line of JSON (`generate --format json`).
#pragma once

#include "JsonWriter.h"
#include "Options.h"

#include <string>

namespace varto::cli {

// Appends the exercise as one JSON object (no newline): its settings, its text, the builder's
// attempts and every chord with its notes.
void AppendCompositionJson(std::string& out, const CComposition& c, const std::string& text);

// The members of the "settings" object, in order.
void WriteSettingsJson(CJsonWriter& w, const CComposition& c);

} // namespace varto::cli
