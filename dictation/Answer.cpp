#include "dictation/Answer.h"

#include "model/Utf8.h"

#include <array>

namespace varto {

namespace {

// Roman numerals by root degree, as runs of the letters I and V.
//                                                   I    II    III    IV    V    VI    VII
constexpr std::array<std::u32string_view, 7> kNumerals = {U"I", U"II", U"III", U"IV",
                                                          U"V", U"VI", U"VII"};

// The figures as the notation writes them, by EFigure.
constexpr std::array<std::string_view, 8> kFigureTexts = {"",    "6",   "6/4", "7",
                                                          "6/5", "4/3", "2",   "9"};

// Figures as they may be typed: with the slash or without.
struct CTypedFigure {
    std::u32string_view typed;
    EFigure figure;
};
// clang-format off
constexpr std::array<CTypedFigure, 10> kTypedFigures = {{
    //  typed     figure
    {U"6",    EFigure::k6},
    {U"6/4",  EFigure::k64}, {U"64", EFigure::k64},
    {U"7",    EFigure::k7},
    {U"6/5",  EFigure::k65}, {U"65", EFigure::k65},
    {U"4/3",  EFigure::k43}, {U"43", EFigure::k43},
    {U"2",    EFigure::k2},
    {U"9",    EFigure::k9},
}};
// clang-format on

// The marks in the order the notation writes them, with the letters that may be typed for each.
struct CMarkLetters {
    std::uint8_t mark;
    std::string_view shown;
    std::u32string_view typed;
};
constexpr std::array<CMarkLetters, 3> kMarks = {{
    {kMarkLoweredSixth, "г", U"гГhH"},
    {kMarkRaisedSixth, "м", U"мМmM"},
    {kMarkNaturalSeventh, "н", U"нНnN"},
}};

bool IsSeparator(char32_t ch) {
    switch (ch) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\u00A0': // no-break space
    case U'-':
    case U'\u2010': // hyphen
    case U'\u2012': // figure dash
    case U'\u2013': // en dash
    case U'\u2014': // em dash
    case U'\u2212': // minus sign
    case U',':
    case U';':
        return true;
    default:
        return false;
    }
}

// Numeral letters, folded to I and V; 0 for any other character.
char32_t NumeralLetter(char32_t ch) {
    switch (ch) {
    case U'I':
    case U'i':
    case U'\u0406': // Cyrillic І, what a Ukrainian layout types for I
    case U'\u0456':
    case U'\u04C0': // palochka
        return U'I';
    case U'V':
    case U'v':
        return U'V';
    default:
        return 0;
    }
}

std::uint8_t MarkOf(char32_t ch) {
    for (const CMarkLetters& m : kMarks)
        if (m.typed.find(ch) != std::u32string_view::npos)
            return m.mark;
    return 0;
}

bool IsFigureCharacter(char32_t ch) {
    return (ch >= U'0' && ch <= U'9') || ch == U'/';
}

bool FindFigure(std::u32string_view typed, EFigure& figure) {
    for (const CTypedFigure& f : kTypedFigures)
        if (f.typed == typed) {
            figure = f.figure;
            return true;
        }
    return false;
}

// Added tones go with seventh and ninth chords only (the fourth or the sixth of V7, VII7, V9).
bool TakesAddedTone(EFigure f) {
    return f != EFigure::kNone && f != EFigure::k6 && f != EFigure::k64;
}

bool IsAddedToneDigit(std::u32string_view digits) {
    return digits == U"4" || digits == U"6";
}

// The digits after a numeral: a figure, a figure with its added tone's digit run on (74, 6/56),
// or, when `addedAfterMarks` holds the digit typed after the marks (V7н4), a figure alone.
bool ReadDigits(std::u32string_view figureRun, std::u32string_view afterMarks,
                CDegreeSymbol& symbol) {
    if (figureRun.empty()) {
        // Marks typed before the figure (Vн7): the figure comes after them.
        if (afterMarks.empty())
            return true;
        figureRun = afterMarks;
        afterMarks = {};
    }
    if (!afterMarks.empty()) {
        if (!FindFigure(figureRun, symbol.figure) || !TakesAddedTone(symbol.figure) ||
            !IsAddedToneDigit(afterMarks))
            return false;
        symbol.addedTone = afterMarks[0] - U'0';
        return true;
    }
    // A figure as typed wins over a figure and a digit: 64 is the six-four chord.
    if (FindFigure(figureRun, symbol.figure))
        return true;
    const std::u32string_view digit = figureRun.substr(figureRun.size() - 1);
    if (!FindFigure(figureRun.substr(0, figureRun.size() - 1), symbol.figure) ||
        !TakesAddedTone(symbol.figure) || !IsAddedToneDigit(digit))
        return false;
    symbol.addedTone = digit[0] - U'0';
    return true;
}

// Reads a run of marks starting at `i`; false when a letter is neither a mark nor the end.
std::size_t ReadMarks(std::u32string_view s, std::size_t i, std::uint8_t& marks) {
    while (i < s.size()) {
        const std::uint8_t m = MarkOf(s[i]);
        if (!m)
            break;
        marks |= m;
        ++i;
    }
    return i;
}

std::size_t ReadRun(std::u32string_view s, std::size_t i) {
    while (i < s.size() && IsFigureCharacter(s[i]))
        ++i;
    return i;
}

CDegreeSymbol ParseDecoded(std::u32string_view s) {
    CDegreeSymbol symbol;
    // The numeral: the whole run of I and V letters must be one of the seven.
    std::u32string numeral;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char32_t letter = NumeralLetter(s[i]);
        if (!letter)
            break;
        numeral.push_back(letter);
    }
    int degree = -1;
    for (std::size_t d = 0; d < kNumerals.size(); ++d)
        if (kNumerals[d] == numeral)
            degree = static_cast<int>(d);
    if (degree < 0)
        return {};

    // Figure, marks, the digit typed after the marks, and marks once more.
    const std::size_t figureEnd = ReadRun(s, i);
    const std::u32string_view figureRun = s.substr(i, figureEnd - i);
    i = ReadMarks(s, figureEnd, symbol.marks);
    const std::size_t digitEnd = ReadRun(s, i);
    const std::u32string_view afterMarks = s.substr(i, digitEnd - i);
    i = ReadMarks(s, digitEnd, symbol.marks);
    if (i != s.size() || !ReadDigits(figureRun, afterMarks, symbol))
        return {};
    symbol.degree = degree;
    return symbol;
}

} // namespace

CDegreeSymbol ParseSymbol(std::string_view token) {
    const std::u32string s = DecodeUtf8(token);
    return ParseDecoded(s);
}

std::string FormatSymbol(const CDegreeSymbol& symbol) {
    if (!symbol.Readable() || symbol.degree > 6)
        return "?";
    std::string out;
    for (const char32_t ch : kNumerals[static_cast<std::size_t>(symbol.degree)])
        out.push_back(static_cast<char>(ch));
    out.append(kFigureTexts[static_cast<std::size_t>(symbol.figure)]);
    for (const CMarkLetters& m : kMarks)
        if (symbol.marks & m.mark)
            out.append(m.shown);
    if (symbol.addedTone)
        out.push_back(static_cast<char>('0' + symbol.addedTone));
    return out;
}

std::vector<CAnswerChord> ParseAnswer(std::string_view text) {
    const std::u32string s = DecodeUtf8(text);
    std::vector<CAnswerChord> chords;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSeparator(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !IsSeparator(s[i]))
            ++i;
        if (i == start)
            break;
        const std::u32string_view token(s.data() + start, i - start);
        CAnswerChord chord;
        for (const char32_t ch : token)
            AppendUtf8(chord.typed, ch);
        chord.symbol = ParseDecoded(token);
        chords.push_back(std::move(chord));
    }
    return chords;
}

int FirstUnreadable(const std::vector<CAnswerChord>& answer) {
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (!answer[i].symbol.Readable())
            return static_cast<int>(i);
    return -1;
}

} // namespace varto
