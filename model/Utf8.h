// UTF-8 read into characters and written back, once for the whole program: the typed answers of
// a dictation, the sequence text whose characters the playback highlights, the command line's
// columns. A malformed sequence (a stray continuation byte, a lead byte without its
// continuation, an overlong form, a surrogate, a value beyond U+10FFFF) becomes one U+FFFD for
// the bytes it spans, so that every reader counts and replaces the same way.
#pragma once

#include <string>
#include <string_view>

namespace varto {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u32string DecodeUtf8(std::string_view utf8);
// The number of characters DecodeUtf8 gives, without building them.
int CharacterCount(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t cp);
// The text as valid UTF-8: each malformed sequence replaced as DecodeUtf8 replaces it, valid
// text unchanged. For whatever leaves the program (JSON, the history, file names in reports).
std::string ValidUtf8(std::string_view text);

} // namespace varto
