// The chord held on a keyboard: key sequences as a student plays them, and the reading shown.
#include "checker/KeyboardChord.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace varto {
namespace {

// "+48 +55 -48 ..." : a key pressed (+) or let go (-); "@3" before a key plays it on channel 3.
std::vector<CMidiKey> Keys(const std::string& text) {
    std::vector<CMidiKey> keys;
    std::istringstream in(text);
    std::string word;
    int channel = 0;
    while (in >> word) {
        if (word[0] == '@') {
            channel = std::stoi(word.substr(1));
            continue;
        }
        keys.push_back({channel, std::stoi(word.substr(1)), word[0] == '+'});
    }
    return keys;
}

struct KeyboardCase {
    const char* name;
    int tonic;
    bool minor;
    const char* keys;
    EKeyboardChord state;
    const char* symbol;
};

void PrintTo(const KeyboardCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardChordTest : public testing::TestWithParam<KeyboardCase> {};

TEST_P(KeyboardChordTest, ReadsTheHeldChord) {
    const KeyboardCase& c = GetParam();
    CKeyboardChord chord(KeyFromTonic(c.tonic, c.minor));
    for (const CMidiKey& k : Keys(c.keys))
        chord.Press(k);
    EXPECT_EQ(chord.Reading().state, c.state);
    EXPECT_EQ(chord.Reading().symbol, c.symbol);
}

// Note numbers: C3 = 48, G3 = 55, E4 = 64, C5 = 72.
const KeyboardCase kCases[] = {
    {"NothingPlayed", 0, false, "", EKeyboardChord::kNothingYet, ""},
    {"ThreeKeysAreNotYetAChord", 0, false, "+48 +55 +64", EKeyboardChord::kNothingYet, ""},
    {"TonicTriadInC", 0, false, "+48 +55 +64 +72", EKeyboardChord::kCourseChord, "I"},
    {"KeysInAnyOrder", 0, false, "+72 +64 +48 +55", EKeyboardChord::kCourseChord, "I"},
    {"DominantSeventhInC", 0, false, "+43 +59 +62 +65", EKeyboardChord::kCourseChord, "V7"},
    {"SixFiveInC", 0, false, "+47 +55 +62 +65", EKeyboardChord::kCourseChord, "V6/5"},
    {"TonicOfAMinor", 9, true, "+45 +52 +60 +69", EKeyboardChord::kCourseChord, "I"},
    {"SameNotesInCAreTheSixthDegree", 0, false, "+45 +52 +60 +69", EKeyboardChord::kCourseChord,
     "VI"},
    {"ClusterIsNoChord", 0, false, "+48 +50 +52 +53", EKeyboardChord::kNotACourseChord, ""},
    {"NoteOutsideTheKey", 0, false, "+48 +55 +63 +72", EKeyboardChord::kNotACourseChord, ""},
    {"FifthKeyIsTooMany", 0, false, "+48 +55 +64 +72 +76", EKeyboardChord::kTooManyNotes, ""},
    // Letting go keeps the last chord read on show.
    {"ReleaseKeepsTheReading", 0, false, "+48 +55 +64 +72 -72 -64 -55 -48",
     EKeyboardChord::kCourseChord, "I"},
    // Two fingers move, one at a time: tenor G3 to A3, alto E4 to F4 (I to IV6/4).
    {"VoicesMoveOneByOne", 0, false, "+48 +55 +64 +72 -55 +57 -64 +65",
     EKeyboardChord::kCourseChord, "IV6/4"},
    // From a chord to the next through a moment of five keys: the second chord is read.
    {"OverlappingChords", 0, false, "+48 +55 +64 +72 +43 -48 -55 +59 -64 +62 -72 +65",
     EKeyboardChord::kCourseChord, "V7"},
    // A key let go that was pressed before the port was opened is nothing.
    {"UnknownReleaseIgnored", 0, false, "-60 +48 +55 +64 +72", EKeyboardChord::kCourseChord, "I"},
    // The same note on two channels (a split keyboard) sounds once: three notes, no chord yet.
    {"SameNoteOnTwoChannels", 0, false, "+48 +55 +64 @1 +64", EKeyboardChord::kNothingYet, ""},
    {"SameNoteOnTwoChannelsThenFourth", 0, false, "+48 +55 +64 @1 +64 @0 +72",
     EKeyboardChord::kCourseChord, "I"},
    // Its one release on one channel leaves it sounding on the other.
    {"DoubledNoteHeldThroughOneRelease", 0, false, "+48 +55 @1 +64 @0 +64 -64 +72",
     EKeyboardChord::kCourseChord, "I"},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeyboardChordTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(KeyboardChord, NewKeyNamesTheLastChordAgain) {
    CKeyboardChord chord(KeyFromTonic(0, false));
    for (const CMidiKey& k : Keys("+45 +52 +60 +69 -45 -52 -60 -69"))
        chord.Press(k);
    EXPECT_EQ(chord.Reading().symbol, "VI");
    chord.SetKey(KeyFromTonic(9, true));
    EXPECT_EQ(chord.Reading().state, EKeyboardChord::kCourseChord);
    EXPECT_EQ(chord.Reading().symbol, "I");
    chord.SetKey(KeyFromTonic(1, false)); // Des dur: C, E, A are foreign
    EXPECT_EQ(chord.Reading().state, EKeyboardChord::kNotACourseChord);
    EXPECT_EQ(chord.HeldCount(), 0);
}

TEST(KeyboardChord, PressReportsChangesOnly) {
    CKeyboardChord chord;
    const auto keys = Keys("+48 +55 +64 +72 -72 +72");
    std::vector<bool> changed;
    for (const CMidiKey& k : keys)
        changed.push_back(chord.Press(k));
    EXPECT_EQ(changed, (std::vector<bool>{false, false, false, true, false, false}));
}

TEST(MidiKeyFromMessage, NoteMessagesOnly) {
    struct Row {
        std::vector<unsigned char> bytes;
        bool isKey;
        CMidiKey key;
    };
    const Row rows[] = {
        {{0x90, 60, 100}, true, {0, 60, true}},
        {{0x93, 61, 1}, true, {3, 61, true}},
        {{0x90, 60, 0}, true, {0, 60, false}}, // velocity 0: let go
        {{0x8F, 62, 64}, true, {15, 62, false}},
        {{0xB0, 64, 127}, false, {}}, // the sustain pedal
        {{0x90, 60}, false, {}},      // cut short
        {{0x90, 0x80, 1}, false, {}}, // not a data byte
        {{0xF8}, false, {}},
        {{}, false, {}},
    };
    for (const Row& r : rows) {
        CMidiKey key;
        EXPECT_EQ(MidiKeyFromMessage(r.bytes.data(), r.bytes.size(), key), r.isKey);
        if (r.isKey) {
            EXPECT_EQ(key, r.key);
        }
    }
}

} // namespace
} // namespace varto
