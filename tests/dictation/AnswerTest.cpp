// Reading a typed answer: what each way of typing a line becomes, chord by chord.
#include "dictation/Answer.h"
#include "model/Vocabulary.h"
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varto {
namespace {

// A row of the table behind ParseAnswerTable. The name becomes the last part of the GoogleTest
// test name, so it has to be unique and made of letters, digits or underscores.
struct CParseCase {
    const char* name;
    const char* typed;
    std::vector<std::string> read; // FormatSymbol of each chord, "?" for an unreadable one
};

// Runs once for each row of kParseCases, so a new way of typing is covered by adding a row,
// without new test code.
class ParseAnswerTable : public testing::TestWithParam<CParseCase> {};

TEST_P(ParseAnswerTable, ReadsEachChord) {
    const CParseCase& c = GetParam();
    std::vector<std::string> read;
    for (const CAnswerChord& chord : ParseAnswer(c.typed))
        read.push_back(FormatSymbol(chord.symbol));
    EXPECT_EQ(read, c.read) << "typed: " << c.typed;
}

// clang-format off
const CParseCase kParseCases[] = {
    {"AsTheBoxShowsIt",        "I - IV6 - V7 - I",            {"I", "IV6", "V7", "I"}},
    {"EveryNumeral",           "I II III IV V VI VII",        {"I", "II", "III", "IV", "V", "VI", "VII"}},
    {"EveryFigure",            "I6 I6/4 V7 V6/5 V4/3 V2 V9",  {"I6", "I6/4", "V7", "V6/5", "V4/3", "V2", "V9"}},
    {"FiguresWithoutSlash",    "I64 V65 V43",                 {"I6/4", "V6/5", "V4/3"}},
    {"CyrillicMarks",          "Vн IVм VI6г VII4/3мн",        {"Vн", "IVм", "VI6г", "VII4/3мн"}},
    {"LatinMarks",             "Vn IVm VI6h VII4/3mn",        {"Vн", "IVм", "VI6г", "VII4/3мн"}},
    {"CapitalMarks",           "VН IVM VI6H",                 {"Vн", "IVм", "VI6г"}},
    {"MarksInAnyOrder",        "VII4/3нм Vн7 VIIм6/5н",       {"VII4/3мн", "V7н", "VII6/5мн"}},
    {"AddedToneRunOn",         "V74 V76 V6/56 V4/34 V24 V96", {"V74", "V76", "V6/56", "V4/34", "V24", "V96"}},
    {"AddedToneAfterMarks",    "V9г4 VII7мн4 V6/5н6",         {"V9г4", "VII7мн4", "V6/5н6"}},
    {"LowerCaseNumerals",      "i iv6 v7 vii",                {"I", "IV6", "V7", "VII"}},
    {"CyrillicI",              "І - ІV6",                     {"I", "IV6"}},
    {"ExtraSpacesAndDashes",   "  I  --  IV6 -- V7 -I ",      {"I", "IV6", "V7", "I"}},
    {"DashesWithoutSpaces",    "I-IV6-V7-I",                  {"I", "IV6", "V7", "I"}},
    {"TypographicDashes",      "I – IV6 — V7 − I",            {"I", "IV6", "V7", "I"}},
    {"CommasAndTabs",          "I,IV6;\tV7\nI",               {"I", "IV6", "V7", "I"}},
    {"Empty",                  "",                            {}},
    {"OnlySeparators",         " - - ",                       {}},
    {"UnknownNumeral",         "I IIII VIV IX",               {"I", "?", "?", "?"}},
    {"UnknownFigure",          "I5 V8 V6/3 V44 V6/",          {"?", "?", "?", "?", "?"}},
    {"AddedToneOnATriad",      "I66 IV64 V5",                 {"?", "IV6/4", "?"}},
    {"AddedToneNotFourOrSix",  "V73 V75",                     {"?", "?"}},
    {"FigureAlone",            "6 - I",                       {"?", "I"}},
    {"GarbageKeepsItsPlace",   "I xyz V7 ?? I",               {"I", "?", "V7", "?", "I"}},
    {"ChordsRunTogether",      "IIV6",                        {"?"}},
    {"StrayLetters",           "Iq Vнx",                      {"?", "?"}},
    {"InvalidUtf8",            "I \xff\xfe V",                {"I", "?", "V"}},
    {"TruncatedUtf8",          "V\xd0",                       {"?"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Typed, ParseAnswerTable, testing::ValuesIn(kParseCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The typed text stays as it was entered, without the separators around it: "Vn7" keeps its Latin
// mark and its order, although the symbol beside it is normalised.
TEST(ParseAnswer, KeepsWhatWasTypedForEachChord) {
    const std::vector<CAnswerChord> chords = ParseAnswer(" Vn7 -  xyz ");
    // A fatal check, because the lines below index both chords.
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(chords[0].typed, "Vn7");
    EXPECT_EQ(chords[1].typed, "xyz");
    EXPECT_FALSE(chords[1].symbol.Readable());
}

TEST(ParseSymbol, PartsOfASymbol) {
    const CDegreeSymbol s = ParseSymbol("VII4/3мн4");
    EXPECT_EQ(s.degree, 6);
    EXPECT_EQ(s.figure, EFigure::k43);
    EXPECT_EQ(s.marks, kMarkRaisedSixth | kMarkNaturalSeventh);
    // The first 4 belongs to the figure 4/3; only the one after the marks is the added tone.
    EXPECT_EQ(s.addedTone, 4);
    EXPECT_EQ(ParseSymbol("V64"), ParseSymbol("V6/4"));
    EXPECT_FALSE(ParseSymbol("").Readable());
    // A default symbol is the unreadable one, and the "?" rows of the table above rely on this
    // spelling of it.
    EXPECT_EQ(FormatSymbol(CDegreeSymbol{}), "?");
}

// Every form of the chord vocabulary is named by the notation and read back as the same chord:
// its degree, its figure and its added tone. Two forms share a name only where the incomplete
// triad is named as its triad.
TEST(ParseSymbol, ReadsBackEveryFormOfTheVocabulary) {
    // Indexed by the number of chord tones, then by inversion: four tones in second inversion give
    // k43. Entries not listed are zero-initialised, so a new size or inversion in the vocabulary
    // needs its figure here.
    const EFigure kFigures[6][4] = {
        {},
        {},
        {EFigure::kNone},
        {EFigure::kNone, EFigure::k6, EFigure::k64},
        {EFigure::k7, EFigure::k65, EFigure::k43, EFigure::k2},
        {EFigure::k9},
    };
    for (bool minor : {false, true}) {
        // Fresh for each mode, since the same name in major and in minor is no clash.
        std::map<std::string, CChordForm> named;
        for (const CChordForm& f : ChordForms(minor)) {
            const CChord c = ChordOfForm(f, minor);
            const std::string text = ChordSymbol(c).Text();
            SCOPED_TRACE(testing::Message() << (minor ? "minor " : "major ") << text);
            const CDegreeSymbol read = ParseSymbol(text);
            EXPECT_EQ(read.degree, f.root);
            EXPECT_EQ(read.figure, kFigures[f.size][f.inversion]);
            // The form counts its extra tone from zero with -1 for none, the symbol from one with
            // 0 for none: extra 3 is read as 4.
            EXPECT_EQ(read.addedTone, f.extra == -1 ? 0 : f.extra + 1);
            // When the name is already taken, emplace keeps the earlier form and returns its
            // position, which gives the pair to compare.
            const auto [at, fresh] = named.emplace(text, f);
            if (!fresh) {
                const CChordForm& other = at->second;
                // This depends on the order of ChordForms: the two-tone form has to come before
                // the root-position triad of the same root, or the shared name is reported as a
                // clash.
                EXPECT_TRUE(other.size == 2 && f.size == 3 && f.inversion == 0 &&
                            other.root == f.root && f.extra == -1)
                    << "one name for two forms";
            }
        }
    }
}

} // namespace
} // namespace varto
