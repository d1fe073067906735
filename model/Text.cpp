/*
 * Quotes a CSV field only when its content demands it.
 */
#include "model/Text.h"

namespace varto {

std::string CsvField(std::string_view text) {
    // A lone sign such as - passes unchanged, while -5 becomes "'-5" with both quotes.
    const bool formula =
        text.size() > 1 && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\n\r") == std::string_view::npos)
        return std::string(text);
    std::string out = formula ? "\"'" : "\"";
    for (const char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + '"';
}

} // namespace varto
