/*
 * Decodes, counts, encodes and repairs UTF-8 through one shared decoding step. Next reads the
 * character at a byte position and reports its length, and the loops over a text advance by that
 * length, so they agree on where each malformed sequence ends. The length is at least one, which
 * keeps those loops moving.
 */
#include "model/Utf8.h"

namespace varto {

namespace {

// The character that starts at `i`, and how many bytes it spans (at least one).
char32_t Next(std::string_view s, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(s[i]);
    length = 1;
    if (lead < 0x80)
        return lead;
    // C0 and C1 could only start overlong forms; F5..FF, values beyond U+10FFFF.
    const int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                      : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                     : 0;
    if (extra == 0)
        return kReplacementCharacter;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + length >= s.size())
            return kReplacementCharacter;
        const auto next = static_cast<unsigned char>(s[i + length]);
        // The byte that breaks the sequence is not counted in the length, so it is read again as a
        // new start: E2 41 gives U+FFFD, then A.
        if ((next & 0xC0) != 0x80)
            return kReplacementCharacter;
        cp = (cp << 6) | (next & 0x3F);
        ++length;
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // An overlong form is caught by its value: E0 80 80 decodes to 0, below 0x800, and its three
    // bytes become one U+FFFD.
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return kReplacementCharacter;
    return cp;
}

} // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    // At most one character comes from each byte.
    out.reserve(utf8.size());
    for (std::size_t i = 0, length = 0; i < utf8.size(); i += length)
        out.push_back(Next(utf8, i, length));
    return out;
}

int CharacterCount(std::string_view utf8) {
    int n = 0;
    for (std::size_t i = 0, length = 0; i < utf8.size(); i += length, ++n)
        Next(utf8, i, length);
    return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t cp = Next(text, i, length);
        // A U+FFFD correctly encoded in the input also lands here and comes out as the same three
        // bytes.
        if (cp == kReplacementCharacter)
            AppendUtf8(out, cp);
        else
            out.append(text.data() + i, length);
    }
    return out;
}

} // namespace varto
