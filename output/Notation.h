// The progression in degree notation: I - IV6 - V7 - I, with the figures to be set low and the
// mode marks and added-tone digits to be set high.
#pragma once

#include "model/Chord.h"
#include "model/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varto {

// One chord's degree symbol in its parts: the numeral ("II"), the figure to set low ("6/5") and
// the marks to set high (the mode marks and the added tone's digit: "м", "н", "4").
struct CChordSymbol {
    std::string numeral, figure, marks;
    std::string Text() const { return numeral + figure + marks; }
    bool operator==(const CChordSymbol&) const = default;
};
CChordSymbol ChordSymbol(const CChord& chord);

struct CSequenceText {
    std::string text;                          // UTF-8; symbols joined by " - "
    std::vector<std::int16_t> figurePositions; // characters to lower, in increasing order
    std::vector<std::int16_t> markPositions;   // characters to raise, in increasing order
};

// Positions count characters as a text box does (a Cyrillic mark is one), not bytes.
CSequenceText BuildSequenceText(const CChord* chords, std::size_t count);
inline CSequenceText BuildSequenceText(const std::vector<CChord>& chords) {
    return BuildSequenceText(chords.data(), chords.size());
}

// The characters of the text: DecodeUtf8 and CharacterCount (model/Utf8.h).

// The symbol of chord i in the text, as a character range [first, last): the characters from
// `start` up to the next blank (or the end). Playback uses it to highlight the sounding chord.
struct CCharRange {
    int first, last;
};
CCharRange SymbolRangeAt(const std::u32string& text, int start);

} // namespace varto
