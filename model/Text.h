// Texts that leave the program: valid UTF-8 whatever came in (ValidUtf8, in Utf8.h), and CSV
// fields a spreadsheet takes as text.
#pragma once

#include "model/Utf8.h"

#include <string>
#include <string_view>

namespace varto {

// One field of a CSV line as RFC 4180 writes it: in double quotes, its quotes doubled, when it
// holds a comma, a quote or a line break. A field a spreadsheet would take as a formula (one
// beginning with =, +, -, @, a tab or a carriage return) is neutralised with a leading
// apostrophe and quoted.
std::string CsvField(std::string_view text);

} // namespace varto
