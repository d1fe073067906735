// Variety: the chords that the topic admits and the strict rules allow all occur.
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace varto {
namespace {

// A chord's kind as the notation names it, without the marks of altered degrees: numeral,
// figure and added tone ("V7", "II6/5", "V9 4"...).
std::string Kind(const CChord& c) {
    static const char* kNumerals[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    static const char* kTriad[3] = {"", "6", "6/4"};
    static const char* kSeventh[4] = {"7", "6/5", "4/3", "2"};
    std::string s = kNumerals[c.m_root];
    if (c.m_size <= 3)
        s += kTriad[c.m_inversion];
    else if (c.m_size == 4)
        s += kSeventh[c.m_inversion];
    else
        s += "9";
    if (c.m_extra != -1)
        s += c.m_extra == 3 ? "+4" : "+6";
    return s;
}

// What the strict style leaves out of a topic's vocabulary, and why:
// - II6/4 before topic 8: its neighbours must be one harmony whose bass reaches or holds the
//   six-four's bass (VI); IV6 cannot follow II (the rulebook's II to IV) and V or V6 cannot
//   precede it (a dominant does not go back to a subdominant), and VI comes only with topic 8.
// - I2 and IV2 in major, III2 in minor: the seventh in the bass lies a semitone below the root,
//   a minor second (or ninth) that the rulebook refuses in every seventh chord.
// - six-four chords other than those of I, IV and V, and added tones on VII: no textbook
//   writes them.
std::set<std::string> StrictExclusions(int topic, int mode) {
    std::set<std::string> out;
    if (topic >= 5)
        out.insert("II6/4");
    if (topic >= 7)
        out.insert("VI6/4");
    if (topic == 11) {
        out.merge(mode == 0 ? std::set<std::string>{"I2", "IV2"} : std::set<std::string>{"III2"});
        out.merge(std::set<std::string>{"III6/4", "VII6/4", "VII7+4", "VII7+6", "VII6/5+6",
                                        "VII4/3+4", "VII2+4", "VII2+6"});
    }
    return out;
}

class StrictVariety : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(StrictVariety, EveryKindTheTopicAdmitsOccurs) {
    const auto [topic, mode] = GetParam();
    // The kinds the draw gives and the topic admits.
    std::set<std::string> admitted;
    Srand(7);
    for (int i = 0; i < 20000; ++i) {
        CChord c;
        c.m_tonic = 0;
        c.m_minor = static_cast<std::uint8_t>(mode);
        c.Randomize();
        if (IsAllowedInTopic(c, static_cast<std::int16_t>(topic)))
            admitted.insert(Kind(c));
    }
    std::set<std::string> composed;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        CHarmonyCore core;
        core.m_nStyle = kStyleStrict;
        core.m_nTopic = topic;
        core.m_nMode = mode;
        core.m_nKey = static_cast<int>(seed % 12);
        core.m_nMeter = static_cast<int>(seed / 12 % 2);
        core.m_nLength = 16;
        Srand(seed);
        core.ComposeProgression();
        for (const CChord& c : core.m_progression)
            composed.insert(Kind(c));
    }
    std::set<std::string> missing, foreign;
    for (const std::string& k : admitted)
        if (!composed.count(k))
            missing.insert(k);
    for (const std::string& k : composed)
        if (!admitted.count(k))
            foreign.insert(k);
    EXPECT_EQ(missing, StrictExclusions(topic, mode));
    EXPECT_TRUE(foreign.empty()) << "a kind the topic does not admit: " << *foreign.begin();
}

INSTANTIATE_TEST_SUITE_P(TopicMode, StrictVariety,
                         testing::Combine(testing::Range(0, kTopicCount), testing::Values(0, 1)));

} // namespace
} // namespace varto
