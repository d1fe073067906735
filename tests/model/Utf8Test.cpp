// UTF-8 read the same way everywhere: each malformed sequence one U+FFFD, the count the same as
// the characters decoded, and what is written read back unchanged.
#include "model/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace varto {
namespace {

// Checks DecodeUtf8, CharacterCount and AppendUtf8 against one another. A table pairs raw bytes
// with the characters expected, and a single parameterised test runs the decoder and the counter
// on each row, so the two cannot drift apart. A second test goes the other way, encoding single
// code points and decoding the result.
constexpr char32_t R = kReplacementCharacter;

struct CUtf8Case {
    const char* name;
    // Built from a literal without a length, so it would end at a zero byte.
    std::string bytes;
    std::u32string chars;
};

void PrintTo(const CUtf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8 : public testing::TestWithParam<CUtf8Case> {};

TEST_P(Utf8, DecodesCountsAndReplacesAlike) {
    const CUtf8Case& c = GetParam();
    EXPECT_EQ(DecodeUtf8(c.bytes), c.chars);
    EXPECT_EQ(CharacterCount(c.bytes), static_cast<int>(c.chars.size()));
}

// Row names become test names, so they must be unique. The number of R in a row matters: C0 AF
// gives two, E0 80 AF only one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    testing::Values(CUtf8Case{"ascii", "I - V7", U"I - V7"},
                    CUtf8Case{"cyrillic_marks", "VI\xD0\xBC VII\xD0\xBD", U"VIм VIIн"},
                    CUtf8Case{"three_and_four_bytes", "\xE2\x80\x94\xF0\x9D\x84\x9E", U"—𝄞"},
                    CUtf8Case{"stray_continuation", "I\xBCV", {U'I', R, U'V'}},
                    CUtf8Case{"lead_without_continuation", "\xD0V", {R, U'V'}},
                    CUtf8Case{"cut_at_the_end", "V\xE2\x80", {U'V', R}},
                    CUtf8Case{"overlong_slash", "\xC0\xAF", {R, R}},
                    CUtf8Case{"overlong_three_bytes", "\xE0\x80\xAF", {R}},
                    CUtf8Case{"surrogate", "\xED\xA0\x80", {R}},
                    CUtf8Case{"beyond_unicode", "\xF4\x90\x80\x80", {R}},
                    CUtf8Case{"invalid_lead",
                              "\xFF"
                              "a",
                              {R, U'a'}}),
    [](const testing::TestParamInfo<CUtf8Case>& row) { return std::string(row.param.name); });

TEST(Utf8Write, ReadsBackWhatItWrites) {
    // These straddle the encoded lengths: U+007F takes one byte, U+0080 two, U+FFFF three and
    // U+1D11E four.
    for (const char32_t cp : {U'A', U'м', U'—', U'𝄞', U'\x7F', U'\x80', U'\uFFFF'}) {
        std::string bytes;
        AppendUtf8(bytes, cp);
        EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, cp)) << static_cast<unsigned>(cp);
    }
    std::string bytes;
    AppendUtf8(bytes, 0xD800); // a surrogate is no character: written as U+FFFD
    EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, R));
}

} // namespace
} // namespace varto
