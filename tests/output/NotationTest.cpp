// The progression's text in degree notation and the positions of its lowered figures and
// raised marks, counted in characters.
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <ostream>

#include <initializer_list>
#include <string>
#include <vector>

namespace varto {
namespace {

using Positions = std::vector<std::int16_t>;

// A chord of a key, described as a student names it; the voices sing the given degrees.
struct CChordSpec {
    // root counts degrees from 0, so 4 is V. size is 3 for a triad, 4 for a seventh chord and 5
    // for a ninth chord; 2 is a triad with a tone missing. inversion 0 is root position.
    int root, size, inversion;
    // -1 adds no tone. Otherwise its digit is extra + 1: 3 is written as 4 and 5 as 6.
    int extra = -1;
    int tonic = 0;
    bool minor = false;
    std::vector<int> degrees = {}; // bass, tenor, alto, soprano; missing ones sing nothing
    // Each pair overwrites one scale entry: {5, 3} puts degree VI of G major at pitch class 3,
    // where the plain scale has 4.
    std::vector<std::pair<int, int>> alter = {}; // degree, pitch class
};

// The order matters: FillScale takes no arguments and works from the tonic and mode already in the
// chord, and the alterations must follow it or it would overwrite them.
CChord Make(const CChordSpec& s) {
    CChord c;
    c.m_tonic = static_cast<std::int16_t>(s.tonic);
    c.m_minor = s.minor ? 1 : 0;
    c.FillScale();
    c.m_root = static_cast<std::int16_t>(s.root);
    c.m_size = static_cast<std::int16_t>(s.size);
    c.m_inversion = static_cast<std::int16_t>(s.inversion);
    c.m_extra = static_cast<std::int16_t>(s.extra);
    // Voices past the end of the list keep the value a new CChord has, which matches no degree, so
    // they bring no mark. The list may hold four entries at most, since the index is not checked
    // here.
    for (std::size_t v = 0; v < s.degrees.size(); ++v)
        c.m_voiceDegree[v] = static_cast<std::int16_t>(s.degrees[v]);
    for (const auto& [degree, pc] : s.alter)
        c.m_scale[degree] = static_cast<std::int16_t>(pc);
    return c;
}

TEST(SequenceText, FiveChordsInCMajor) {
    const std::vector<CChord> chords = {
        Make({.root = 0, .size = 3, .inversion = 0}), Make({.root = 3, .size = 3, .inversion = 1}),
        Make({.root = 1, .size = 4, .inversion = 1}), Make({.root = 4, .size = 4, .inversion = 0}),
        Make({.root = 0, .size = 3, .inversion = 0}),
    };
    // Each separator takes three characters, so IV6 starts at 4 with its figure at 6, and II6/5
    // starts at 10 with its figures at 12 to 14, the slash included.
    const CSequenceText t = BuildSequenceText(chords);
    EXPECT_EQ(t.text, "I - IV6 - II6/5 - V7 - I");
    EXPECT_EQ(CharacterCount(t.text), 24);
    EXPECT_EQ(t.figurePositions, (Positions{6, 12, 13, 14, 19}));
    EXPECT_TRUE(t.markPositions.empty());
}

TEST(SequenceText, EmptyProgressionIsEmptyText) {
    const CSequenceText t = BuildSequenceText(std::vector<CChord>{});
    EXPECT_EQ(t.text, "");
    EXPECT_TRUE(t.figurePositions.empty());
    EXPECT_TRUE(t.markPositions.empty());
}

// One chord alone: its symbol, no separator, and the positions within it.
struct CSymbolCase {
    const char* name;
    CChordSpec chord;
    const char* symbol;
    Positions figures;
    Positions marks;
};
// GoogleTest picks this overload to show a parameter in its output; without it the struct would be
// printed as raw bytes.
void PrintTo(const CSymbolCase& c, std::ostream* os) {
    *os << c.name;
}

class Symbol : public testing::TestWithParam<CSymbolCase> {};

// A mark needs both an altered scale entry and a voice that sings the degree: with the sixth of G
// major at 3, voices on 5, 0, 3, 5 give г, while 3, 0, 3, 0 give nothing. In minor it is the
// raised sixth and the unraised seventh that are marked: in A minor a sixth of 6 and a seventh of
// 7 are, a seventh of 8 is not.
TEST_P(Symbol, TextAndPositions) {
    const CSymbolCase& c = GetParam();
    const CChord chord = Make(c.chord);
    // This overload takes a pointer and a count, so a single chord needs no vector.
    const CSequenceText t = BuildSequenceText(&chord, 1);
    EXPECT_EQ(t.text, c.symbol);
    EXPECT_EQ(t.figurePositions, c.figures);
    // The digit of an added tone counts as a mark, not a figure: in II6г6 the first 6 is the
    // figure at 2, while г and the last 6 are the marks at 3 and 4.
    EXPECT_EQ(t.markPositions, c.marks);
}

// G major is tonic 7, A minor tonic 9. Degree VI is 5, degree VII is 6.
INSTANTIATE_TEST_SUITE_P(
    Notation, Symbol,
    testing::Values(
        CSymbolCase{"RootTriad", {.root = 0, .size = 3, .inversion = 0}, "I", {}, {}},
        CSymbolCase{"SixFour", {.root = 0, .size = 3, .inversion = 2}, "I6/4", {1, 2, 3}, {}},
        CSymbolCase{"IncompleteTriad", {.root = 4, .size = 2, .inversion = 0}, "V", {}, {}},
        CSymbolCase{"FourThree", {.root = 6, .size = 4, .inversion = 2}, "VII4/3", {3, 4, 5}, {}},
        CSymbolCase{"Two", {.root = 4, .size = 4, .inversion = 3}, "V2", {1}, {}},
        CSymbolCase{"NinthIgnoresInversion", {.root = 4, .size = 5, .inversion = 2}, "V9", {1}, {}},
        CSymbolCase{"LoweredSixthInMajor",
                    {.root = 3,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 7,
                     .degrees = {5, 0, 3, 5},
                     .alter = {{5, 3}}},
                    "IVг",
                    {},
                    {2}},
        CSymbolCase{"PlainSixthInMajorHasNoMark",
                    {.root = 3,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 7,
                     .degrees = {5, 0, 3, 5},
                     .alter = {{5, 4}}},
                    "IV",
                    {},
                    {}},
        CSymbolCase{"LoweredSixthNotSungHasNoMark",
                    {.root = 3,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 7,
                     .degrees = {3, 0, 3, 0},
                     .alter = {{5, 3}}},
                    "IV",
                    {},
                    {}},
        CSymbolCase{"NaturalSeventhInMinor",
                    {.root = 4,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 9,
                     .minor = true,
                     .degrees = {4, 6, 1, 4},
                     .alter = {{6, 7}}},
                    "Vн",
                    {},
                    {1}},
        CSymbolCase{"RaisedSeventhInMinorHasNoMark",
                    {.root = 4,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 9,
                     .minor = true,
                     .degrees = {4, 6, 1, 4},
                     .alter = {{6, 8}}},
                    "V",
                    {},
                    {}},
        CSymbolCase{"RaisedSixthInMinor",
                    {.root = 3,
                     .size = 3,
                     .inversion = 0,
                     .tonic = 9,
                     .minor = true,
                     .degrees = {3, 5, 0, 3},
                     .alter = {{5, 6}}},
                    "IVм",
                    {},
                    {2}},
        CSymbolCase{"BothMinorMarks",
                    {.root = 6,
                     .size = 4,
                     .inversion = 1,
                     .tonic = 9,
                     .minor = true,
                     .degrees = {1, 6, 3, 5},
                     .alter = {{5, 6}, {6, 7}}},
                    "VII6/5мн",
                    {3, 4, 5},
                    {6, 7}},
        CSymbolCase{"SeventhWithAddedFourth",
                    {.root = 4, .size = 4, .inversion = 0, .extra = 3},
                    "V74",
                    {1},
                    {2}},
        CSymbolCase{
            "AddedSixth", {.root = 3, .size = 3, .inversion = 1, .extra = 5}, "IV66", {2}, {3}},
        CSymbolCase{"MarkThenDigit",
                    {.root = 1,
                     .size = 3,
                     .inversion = 1,
                     .extra = 5,
                     .tonic = 0,
                     .degrees = {3, 5, 1, 5},
                     .alter = {{5, 8}}},
                    "II6г6",
                    {2},
                    {3, 4}}),
    [](const testing::TestParamInfo<CSymbolCase>& p) { return p.param.name; });

// Marks are one character each though two bytes in UTF-8: later positions count characters.
TEST(SequenceText, PositionsAfterCyrillicMarksCountCharacters) {
    const std::vector<CChord> chords = {
        Make({.root = 6,
              .size = 4,
              .inversion = 1,
              .tonic = 9,
              .minor = true,
              .degrees = {1, 6, 3, 5},
              .alter = {{5, 6}, {6, 7}}}),
        Make({.root = 4,
              .size = 4,
              .inversion = 1,
              .tonic = 9,
              .minor = true,
              .degrees = {6, 4, 1, 3},
              .alter = {{6, 7}}}),
        Make({.root = 0, .size = 3, .inversion = 2, .tonic = 9, .minor = true}),
    };
    const CSequenceText t = BuildSequenceText(chords);
    EXPECT_EQ(t.text, "VII6/5мн - V6/5н - I6/4");
    EXPECT_EQ(CharacterCount(t.text), 23);
    // Three marks of two bytes each turn 23 characters into 26 bytes.
    EXPECT_EQ(t.text.size(), 26u);
    // Counted in bytes, the second chord's figures would start at 14, because м and н before them
    // add two; in characters they start at 12.
    EXPECT_EQ(t.figurePositions, (Positions{3, 4, 5, 12, 13, 14, 20, 21, 22}));
    EXPECT_EQ(t.markPositions, (Positions{6, 7, 15}));

    const std::u32string chars = DecodeUtf8(t.text);
    // ASSERT ends the test on a wrong length, before index 15 could read past the end.
    ASSERT_EQ(chars.size(), 23u);
    EXPECT_EQ(chars[6], U'м');
    EXPECT_EQ(chars[7], U'н');
    EXPECT_EQ(chars[15], U'н');
}

// A chord the builder has not reached yet (every field -1) shows nothing and breaks nothing.
TEST(SequenceText, ResetChordShowsNoSymbol) {
    std::vector<CChord> chords(3);
    chords[0] = Make({.root = 0, .size = 3, .inversion = 1});
    const CSequenceText t = BuildSequenceText(chords);
    // Separators stand between chords even when a symbol is empty, so three chords still have two
    // of them, here with nothing after either.
    EXPECT_EQ(t.text, "I6 -  - ");
    EXPECT_EQ(t.figurePositions, (Positions{1}));
    EXPECT_TRUE(t.markPositions.empty());
}

TEST(SymbolRange, RunsToTheNextBlank) {
    const std::u32string text = DecodeUtf8("I - IV6 - VII6/5мн - V");
    struct {
        // last is one past the symbol's final character: VII6/5мн fills 10 to 17, so last is 18.
        // The V at 21 is ended by the text itself, not by a blank, and gives 22. A start of 25
        // lies beyond the 22 characters and gives an empty range that stays at 25.
        int start, first, last;
    } cases[] = {{0, 0, 1}, {4, 4, 7}, {10, 10, 18}, {21, 21, 22}, {25, 25, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const CCharRange r = SymbolRangeAt(text, c.start);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
    // Empty text has no character to look at, even at index 0, and must still give an empty range.
    const CCharRange empty = SymbolRangeAt(U"", 0);
    EXPECT_EQ(empty.first, 0);
    EXPECT_EQ(empty.last, 0);
}

} // namespace
} // namespace varto
