/*
 * Converts between edit-box text and 16-bit numbers; parsing writes its result only after every
 * check has passed.
 */
#include "DataExchange.h"

#include <cerrno>
#include <cstdlib>

namespace varto {

namespace {
bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}
} // namespace

bool ParseDialogShort(const std::string& text, std::int16_t& value) {
    const char* p = text.c_str();
    while (IsBlank(*p))
        ++p;
    const char first = *p;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(p, &end, 10);
    // strtol gives 0 both for "0" and for text that is no number at all.
    if (number == 0 && first != '0')
        return false;
    if (errno == ERANGE)
        return false;
    while (IsBlank(*end))
        ++end;
    // An embedded null character would end the scan early, so the end must also match the string's
    // full length.
    if (*end != '\0' || end != text.c_str() + text.size())
        return false;
    // 40000 fits a long, so strtol accepts it and it is refused here.
    if (number < INT16_MIN || number > INT16_MAX)
        return false;
    value = static_cast<std::int16_t>(number);
    return true;
}

std::string FormatDialogShort(std::int16_t value) {
    return std::to_string(value);
}

} // namespace varto
