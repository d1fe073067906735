// Reading numbers typed into the dialog's edit boxes, the way the dialog framework reads them.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <string>

namespace varto {

// A decimal integer with optional blanks or tabs around it and an optional sign, in the range
// of a 16-bit signed number. Anything else (empty text, letters after the digits, "0x10", 40000)
// is refused and `value` is left alone.
bool ParseDialogShort(const std::string& text, std::int16_t& value);

// The text that an edit box shows for a number.
std::string FormatDialogShort(std::int16_t value);

// The message shown when an edit box does not hold an integer.
inline constexpr const char* kNotAnIntegerText = QT_TRANSLATE_NOOP("varto", "Введите целое число.");

} // namespace varto
