// Texts leaving the program: invalid UTF-8 replaced byte by byte, CSV fields quoted and
// formulas neutralised.
#include "model/Text.h"

#include <gtest/gtest.h>

namespace varto {
namespace {

TEST(Text, ValidUtf8ReplacesEachMalformedSequenceOnce) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"I - IV6 - V7 - I", "I - IV6 - V7 - I"},
        {"VII4/3мн4", "VII4/3мн4"},
        {"\xC8\xE2\xE0\xED.xml", fffd + fffd + fffd + fffd + ".xml"}, // CP1251 "Иван"
        {"I\xFF V", "I" + fffd + " V"},
        {"\x80", fffd},                           // a continuation byte alone
        {"\xD0", fffd},                           // cut short at the end
        {"\xD0 ", fffd + " "},                    // cut short before a space
        {"\xC0\xAF", fffd + fffd},                // overlong '/'
        {"\xE0\x80\xAF", fffd},                   // overlong, three bytes
        {"\xED\xA0\x80", fffd},                   // a surrogate
        {"\xF4\x90\x80\x80", fffd},               // beyond U+10FFFF
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"}, // a four-byte character
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(Text, CsvFieldQuotesAndNeutralisesFormulas) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"anna.musicxml", "anna.musicxml"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"-", "-"}, // standard input's name is no formula
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

} // namespace
} // namespace varto
