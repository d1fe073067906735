// Texts that leave the program: valid UTF-8 whatever came in, and CSV fields a spreadsheet
// takes as text.
#pragma once

#include <string>
#include <string_view>

namespace varto {

// The text with every byte that does not belong to a valid UTF-8 sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a code point beyond
// U+10FFFF) replaced by U+FFFD, the replacement character. Valid text comes back as it was.
std::string ValidUtf8(std::string_view text);

// One field of a CSV line as RFC 4180 writes it: in double quotes, its quotes doubled, when it
// holds a comma, a quote or a line break. A field a spreadsheet would take as a formula (one
// beginning with =, +, -, @, a tab or a carriage return) is neutralised with a leading
// apostrophe and quoted.
std::string CsvField(std::string_view text);

} // namespace varto
