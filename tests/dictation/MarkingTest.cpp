// Marking an answer chord by chord: the degree, the figure and the marks of each, the points,
// and answers that are too short, too long or unreadable.
#include "dictation/Marking.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varto {
namespace {

std::vector<CDegreeSymbol> Symbols(const char* text) {
    std::vector<CDegreeSymbol> out;
    for (const CAnswerChord& c : ParseAnswer(text))
        out.push_back(c.symbol);
    return out;
}

// Each chord's marks as three signs, degree, figure, marks: "+-+".
std::string Signs(const CExerciseMark& m) {
    std::string out;
    for (const CChordMark& c : m.chords) {
        if (!out.empty())
            out += ' ';
        out += c.degree ? '+' : '-';
        out += c.figure ? '+' : '-';
        out += c.marks ? '+' : '-';
    }
    return out;
}

struct CMarkCase {
    const char* name;
    const char* right;
    const char* answer;
    const char* signs;
    int halfPoints;
    int surplus = 0;
};

class MarkAnswerTable : public testing::TestWithParam<CMarkCase> {};

TEST_P(MarkAnswerTable, MarksAndPoints) {
    const CMarkCase& c = GetParam();
    const std::vector<CDegreeSymbol> right = Symbols(c.right);
    const CExerciseMark m = MarkAnswer(right, ParseAnswer(c.answer));
    EXPECT_EQ(Signs(m), c.signs);
    EXPECT_EQ(m.halfPoints, c.halfPoints);
    EXPECT_EQ(m.maxHalfPoints, static_cast<int>(right.size()) * 4);
    EXPECT_EQ(m.surplus, c.surplus);
}

// clang-format off
const CMarkCase kMarkCases[] = {
    // name                  right                         answer                      signs              half points
    {"AllRight",             "I - IV6 - V7 - I",           "I IV6 V7 I",               "+++ +++ +++ +++", 16},
    {"WrongDegreeOnly",      "I - II6 - V7 - I",           "I IV6 V7 I",               "+++ -++ +++ +++", 14},
    {"WrongInversionOnly",   "I - IV6 - V7 - I",           "I IV V7 I",                "+++ +-+ +++ +++", 15},
    {"SeventhForTriad",      "I - V7 - I",                 "I V I",                    "+++ +-+ +++",     11},
    {"AddedToneIsFigure",    "I - V74 - I",                "I V7 I",                   "+++ +-+ +++",     11},
    {"AddedToneWrongDigit",  "I - V76 - I",                "I V74 I",                  "+++ +-+ +++",     11},
    {"MissedMark",           "I - Vн - I",                 "I V I",                    "+++ ++- +++",     11},
    {"MarkNotThere",         "I - V - I",                  "I Vn I",                   "+++ ++- +++",     11},
    {"OneOfTwoMarks",        "I - VII4/3мн - I",           "I VII4/3м I",              "+++ ++- +++",     11},
    {"OnlyFigureRight",      "I - II6 - I",                "I VII6 I",                 "+++ -++ +++",     10},
    {"NothingRight",         "I - V6/5н - I",              "I II7 I",                  "+++ --- +++",      8},
    {"LatinMarksCount",      "VI6г - IVм",                 "VI6h IVm",                 "+++ +++",          8},
    {"TooFewChords",         "I - IV - V - I",             "I IV",                     "+++ +++ --- ---",  8},
    {"TooManyChords",        "I - V - I",                  "I V I IV V",               "+++ +++ +++",     12, 2},
    {"EmptyAnswer",          "I - V - I",                  "",                         "--- --- ---",      0},
    {"GarbageInTheMiddle",   "I - IV - V - I",             "I blah V I",               "+++ --- +++ +++", 12},
    {"AllGarbage",           "I - V",                      "!!! ???",                  "--- ---",          0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Answers, MarkAnswerTable, testing::ValuesIn(kMarkCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(MarkAnswer, ScoreAndPointsText) {
    const CExerciseMark m = MarkAnswer(Symbols("I - IV6 - V7 - I"), ParseAnswer("I IV V7 II"));
    EXPECT_EQ(m.halfPoints, 4 + 3 + 4 + 2);
    EXPECT_EQ(m.RightChords(), 2);
    EXPECT_DOUBLE_EQ(m.Score(), 13.0 / 16.0);
    EXPECT_EQ(FormatPoints(m.halfPoints), "6½");
    EXPECT_EQ(FormatPoints(m.maxHalfPoints), "8");
    EXPECT_EQ(FormatPoints(1), "½");
    EXPECT_EQ(FormatPoints(0), "0");
}

// The symbols the student is marked against are the sequence box's own: typing back what the box
// shows is right in full, for every kind of chord the composer writes, in both modes.
TEST(MarkAnswer, TheShownTextTypedBackIsRightInFull) {
    for (int topic = 0; topic < 12; ++topic)
        for (int mode = 0; mode < 2; ++mode) {
            CHarmonyCore core;
            core.m_nTopic = topic;
            core.m_nMode = mode;
            core.m_nKey = 3 + topic;
            core.m_nLength = 24;
            Srand(static_cast<std::uint32_t>(1000 + topic * 2 + mode));
            core.ComposeProgression();
            const std::string shown = BuildSequenceText(core.m_progression).text;
            SCOPED_TRACE(shown);
            const std::vector<CDegreeSymbol> right = RightSymbols(core.m_progression);
            for (const CDegreeSymbol& s : right)
                EXPECT_TRUE(s.Readable());
            const CExerciseMark m = MarkAnswer(right, ParseAnswer(shown));
            EXPECT_EQ(m.halfPoints, m.maxHalfPoints);
            std::string formatted;
            for (const CDegreeSymbol& s : right)
                formatted += (formatted.empty() ? "" : " - ") + FormatSymbol(s);
            EXPECT_EQ(formatted, shown);
        }
}

} // namespace
} // namespace varto
