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

// Each chord's marks as three signs, degree, figure, marks: "+-+"; "___" for a chord left out.
std::string Signs(const CExerciseMark& m) {
    std::string out;
    for (const CChordMark& c : m.chords) {
        if (!out.empty())
            out += ' ';
        if (c.answer < 0) {
            out += "___";
            continue;
        }
        out += c.degree ? '+' : '-';
        out += c.figure ? '+' : '-';
        out += c.marks ? '+' : '-';
    }
    return out;
}

// The lineup, a sign a step: = a chord answered, - one left out, + an extra chord.
std::string Lineup(const CExerciseMark& m) {
    std::string out;
    for (const CAlignedChord& s : m.alignment)
        out += s.right < 0 ? '+' : s.answer < 0 ? '-' : '=';
    return out;
}

struct CMarkCase {
    const char* name;
    const char* right;
    const char* answer;
    const char* signs;
    const char* lineup;
    int halfPoints;
};

class MarkAnswerTable : public testing::TestWithParam<CMarkCase> {};

TEST_P(MarkAnswerTable, MarksAndPoints) {
    const CMarkCase& c = GetParam();
    const std::vector<CDegreeSymbol> right = Symbols(c.right);
    const std::vector<CAnswerChord> answer = ParseAnswer(c.answer);
    const CExerciseMark m = MarkAnswer(right, answer);
    EXPECT_EQ(Signs(m), c.signs);
    EXPECT_EQ(Lineup(m), c.lineup);
    EXPECT_EQ(m.halfPoints, c.halfPoints);
    EXPECT_EQ(m.maxHalfPoints, static_cast<int>(right.size()) * 4);
    // The lineup takes every chord of both, each once, in order.
    int missing = 0, extra = 0, lastRight = -1, lastAnswer = -1;
    for (const CAlignedChord& s : m.alignment) {
        missing += s.answer < 0 ? 1 : 0;
        extra += s.right < 0 ? 1 : 0;
        if (s.right >= 0) {
            EXPECT_EQ(s.right, ++lastRight);
        }
        if (s.answer >= 0) {
            EXPECT_EQ(s.answer, ++lastAnswer);
        }
    }
    EXPECT_EQ(lastRight + 1, static_cast<int>(right.size()));
    EXPECT_EQ(lastAnswer + 1, static_cast<int>(answer.size()));
    EXPECT_EQ(m.missing, missing);
    EXPECT_EQ(m.extra, extra);
}

// Half points: 4 a chord in full (degree 2, figure 1, marks 1; figure and marks only on the right
// degree), 0 for one left out, 1 off for each extra chord.
// clang-format off
const CMarkCase kMarkCases[] = {
    // name                  right                              answer                   signs                        lineup     half points
    {"AllRight",             "I - IV6 - V7 - I",                "I IV6 V7 I",            "+++ +++ +++ +++",           "====",    16},
    {"MissingInside",        "I - IV6 - V7 - I",                "I V7 I",                "+++ ___ +++ +++",           "=-==",    12},
    {"MissingFirst",         "I - IV - V - I",                  "IV V I",                "___ +++ +++ +++",           "-===",    12},
    {"MissingTheLikerOne",   "I - IV - IV6 - V - I",            "I IV V I",              "+++ +++ ___ +++ +++",       "==-==",   16},
    {"TwoMissing",           "I - VI - II6 - V - I",            "I V I",                 "+++ ___ ___ +++ +++",       "=--==",   12},
    {"ExtraInside",          "I - IV - V - I",                  "I IV II V I",           "+++ +++ +++ +++",           "==+==",   15},
    {"ExtraAtTheEnd",        "I - V - I",                       "I V I IV",              "+++ +++ +++",               "===+",    11},
    {"EveryChordTwice",      "I - V - I",                       "I I V V I I",           "+++ +++ +++",               "=+=+=+",   9},
    {"Swapped",              "I - IV - V - I",                  "I V IV I",              "+++ --- --- +++",           "====",     8},
    {"WrongInversion",       "I - IV6 - V7 - I",                "I IV V7 I",             "+++ +-+ +++ +++",           "====",    15},
    {"WrongSeventhInversion","I - V6/5 - I",                    "I V4/3 I",              "+++ +-+ +++",               "===",     11},
    {"WrongDegree",          "I - II6 - V7 - I",                "I IV6 V7 I",            "+++ --- +++ +++",           "====",    12},
    {"VForV7",               "I - V7 - I",                      "I V I",                 "+++ +-+ +++",               "===",     11},
    {"RelativeChords",       "I - IV - V - VI",                 "VI II V I",             "--- --- +++ ---",           "====",     4},
    {"IVForEveryChord",      "I - II6 - V7 - I - VI - V - I",   "IV IV IV IV IV IV IV",  "--- --- --- --- --- --- ---", "=======",  0},
    {"OneOfSevenRight",      "I - II6 - V7 - I - VI - V - I",   "I IV6 IV7 III III IV IV", "+++ --- --- --- --- --- ---", "=======",  4},
    {"AddedToneIsFigure",    "I - V74 - I",                     "I V7 I",                "+++ +-+ +++",               "===",     11},
    {"AddedToneWrongDigit",  "I - V76 - I",                     "I V74 I",               "+++ +-+ +++",               "===",     11},
    {"MissedMark",           "I - Vн - I",                      "I V I",                 "+++ ++- +++",               "===",     11},
    {"MarkNotThere",         "I - V - I",                       "I Vn I",                "+++ ++- +++",               "===",     11},
    {"OneOfTwoMarks",        "I - VII4/3мн - I",                "I VII4/3м I",           "+++ ++- +++",               "===",     11},
    {"LatinMarksCount",      "VI6г - IVм",                      "VI6h IVm",              "+++ +++",                   "==",       8},
    {"EmptyAnswer",          "I - V - I",                       "",                      "___ ___ ___",               "---",      0},
    {"GarbageInTheMiddle",   "I - IV - V - I",                  "I blah V I",            "+++ --- +++ +++",           "====",    12},
    {"ExtrasNeverBelowZero", "I",                               "II III IV",             "---",                       "=++",      0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Answers, MarkAnswerTable, testing::ValuesIn(kMarkCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(FirstUnreadable, NamesTheFirstWordThatIsNoSymbol) {
    EXPECT_EQ(FirstUnreadable(ParseAnswer("I IV6 V7 I")), -1);
    EXPECT_EQ(FirstUnreadable(ParseAnswer("I xyz V7 ??")), 1);
    EXPECT_EQ(FirstUnreadable(ParseAnswer("")), -1); // no chord at all: the caller's to refuse
}

TEST(MarkAnswer, ScoreAndPointsText) {
    const CExerciseMark m = MarkAnswer(Symbols("I - IV6 - V7 - I"), ParseAnswer("I IV V7 II"));
    EXPECT_EQ(m.halfPoints, 4 + 3 + 4 + 0);
    EXPECT_EQ(m.RightChords(), 2);
    EXPECT_DOUBLE_EQ(m.Score(), 11.0 / 16.0);
    EXPECT_EQ(FormatPoints(m.halfPoints), "5½");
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
