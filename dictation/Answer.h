// A student's answer to a harmonic dictation: chord symbols typed on one line in the degree
// notation that Varto shows (I - IV6 - V7 - I), read into the parts that are marked.
//
// What is read, per chord:
//   numeral   I II III IV V VI VII (Latin letters, either case; a Cyrillic і counts as I)
//   figure    6, 6/4, 7, 6/5, 4/3, 2, 9 typed plainly; the slash may be left out (64, 65, 43)
//   marks     н (n) unraised seventh in minor, м (m) raised sixth in minor, г (h) lowered sixth
//             in major; Cyrillic or Latin, either case, before or after the figure
//   added     the digit of an added tone, 4 or 6, after the figure of a seventh or ninth chord
//             (V74, V7н4, VII6/56)
// Chords are separated by blanks, dashes (-, –, —), commas or semicolons, in any number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varto {

// The figures in the order of the notation's table; kNone is a root-position triad.
enum class EFigure : std::uint8_t { kNone, k6, k64, k7, k65, k43, k2, k9 };

// The mode marks, as bits of CDegreeSymbol::marks.
inline constexpr std::uint8_t kMarkLoweredSixth = 1;   // г
inline constexpr std::uint8_t kMarkRaisedSixth = 2;    // м
inline constexpr std::uint8_t kMarkNaturalSeventh = 4; // н

// One chord symbol as a student names it.
struct CDegreeSymbol {
    int degree = -1; // of the root, 0..6 for I..VII; -1 for a symbol that could not be read
    EFigure figure = EFigure::kNone;
    std::uint8_t marks = 0;
    int addedTone = 0; // the digit shown for an added tone, 4 or 6; 0 for none

    bool Readable() const { return degree >= 0; }
    bool operator==(const CDegreeSymbol&) const = default;
};

// Reads one symbol; an unreadable symbol (degree -1) when `token` is not one.
CDegreeSymbol ParseSymbol(std::string_view token);

// The symbol as the notation writes it (marks in the order г, м, н); "?" when unreadable.
std::string FormatSymbol(const CDegreeSymbol& symbol);

// One chord of a typed answer: what was typed for it and what that reads as.
struct CAnswerChord {
    std::string typed;
    CDegreeSymbol symbol;
};

// Splits a typed line at the separators and reads each piece as one chord. Anything that is not
// a symbol (a stray word, a figure alone) stays in its place as an unreadable chord, so that the
// chords after it keep their places.
std::vector<CAnswerChord> ParseAnswer(std::string_view text);

// The first chord of an answer that is not a symbol, -1 when every one is. An answer with such a
// chord, or with no chord at all, is given back to the student unmarked.
int FirstUnreadable(const std::vector<CAnswerChord>& answer);

} // namespace varto
