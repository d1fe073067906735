// The strict composer: what every progression it composes obeys, at every topic, mode and meter,
// and that the chords a topic admits do occur.
#include "generator/HarmonyCore.h"
#include "generator/StrictComposer.h"
#include "generator/StrictRules.h"
#include "generator/TopicRules.h"
#include "generator/VoiceLeading.h"
#include "model/Random.h"

#include "support/StrictExercise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace varto {
namespace {

using test::StrictCore;

int Mod7(int x) {
    return ((x % 7) + 7) % 7;
}

// The offsets above the root that the symbol of a chord names, and those it may leave out,
// worked out here from the degree notation itself: triads need root and third, V7 may leave
// out its fifth, a ninth chord leaves out its fifth, an added tone replaces its neighbour.
std::string SymbolFault(const CChord& c) {
    std::set<int> named, optional;
    switch (c.m_size) {
    case 2:
    case 3:
        named = {0, 2, 4}, optional = {4};
        break;
    case 4:
        named = {0, 2, 4, 6};
        if (c.m_extra == 3)
            named = {0, 3, 4, 6};
        else if (c.m_extra == 5)
            named = {0, 2, 5, 6};
        else if (c.m_root == 4 && c.m_inversion == 0)
            optional = {4};
        break;
    case 5:
        named = c.m_extra < 0 ? std::set<int>{0, 1, 2, 6} : std::set<int>{0, 1, 6, c.m_extra};
        break;
    default:
        return "no kind";
    }
    std::set<int> sung;
    std::multiset<int> voiceDegrees, tones;
    for (int v = 0; v < 4; ++v) {
        sung.insert(Mod7(c.m_voiceDegree[v] - c.m_root));
        voiceDegrees.insert(c.m_voiceDegree[v]);
        tones.insert(c.m_tones[v]);
        if (c.m_voices[v].m_pitch != c.m_scale[c.m_voiceDegree[v]])
            return "a voice off its scale";
    }
    for (int o : sung)
        if (!named.count(o))
            return "sings a tone the symbol does not name";
    for (int o : named)
        if (!sung.count(o) && !optional.count(o))
            return "leaves out a named tone";
    if (Mod7(c.m_voiceDegree[0] - c.m_root) != Mod7(2 * c.m_inversion))
        return "the bass is not the inversion's";
    if (voiceDegrees != tones)
        return "the chord's tones are not the voices'";
    return {};
}

// The cadential six-four stands on the strong beat, where the rulebook keeps none: I6/4 after a
// subdominant, entered without a leap, before V or V7 over the same bass. The rulebook refuses
// it for its beat alone.
bool IsCadentialSixFour(const std::vector<CChord>& prog, int i, int meter,
                        const CLeadingContext& leading) {
    if (i < 1 || i + 1 >= static_cast<int>(prog.size()))
        return false;
    const CChord& a = prog[static_cast<std::size_t>(i - 1)];
    const CChord& c = prog[static_cast<std::size_t>(i)];
    const CChord& b = prog[static_cast<std::size_t>(i + 1)];
    if (!(c.m_root == 0 && c.m_size == 3 && c.m_inversion == 2 && (i % (meter + 2)) % 2 == 0 &&
          (a.m_root == 1 || a.m_root == 3) && b.m_root == 4 && b.m_inversion == 0 &&
          b.GetNote(0) % 12 == c.GetNote(0) % 12))
        return false;
    for (std::int16_t v = 0; v < 4; ++v) {
        const int move = std::abs(c.GetNote(v) - a.GetNote(v));
        if (move != 12 && move >= (v == 0 ? 3 : 5))
            return false;
    }
    return FindAllVoiceLeadingFaults(leading, i) == RuleBit(EVoiceRule::kSixFourApproachAndBeat);
}

// Everything a strict progression must be. Empty when it is.
std::string StrictFault(const CHarmonyCore& core) {
    const auto& prog = core.m_progression;
    const int n = static_cast<int>(prog.size());
    if (n != core.m_nLength)
        return "length " + std::to_string(n);
    const CLeadingContext leading{prog.data(), n, core.m_nMode, core.m_nMeter};
    const CLeadingContext strict{prog.data(), n, core.m_nMode, core.m_nMeter};
    for (int i = 0; i < n; ++i) {
        const CChord& c = prog[static_cast<std::size_t>(i)];
        const std::string at = " at chord " + std::to_string(i);
        if (!IsAllowedInTopic(c, static_cast<std::int16_t>(core.m_nTopic)))
            return "not admitted" + at;
        if (const EVoiceRule r = FindVoiceLeadingFault(leading, i);
            r != EVoiceRule::kNone && !IsCadentialSixFour(prog, i, core.m_nMeter, leading))
            return std::string("rulebook: ") + RuleName(r) + at;
        std::vector<CStrictFinding> found;
        FindStrictFaults(strict, i, found);
        if (!found.empty())
            return std::string("strict: ") + StrictRuleName(found.front().rule) + at;
        if (const std::string s = SymbolFault(c); !s.empty())
            return s + at;
    }
    const CChord& first = prog.front();
    if (first.m_root != 0 || first.m_inversion != 0)
        return "does not open with I";
    const CChord& last = prog.back();
    if (n >= 3 && !(IsClosingTonic(last) && IsAuthenticCadenceChord(prog[prog.size() - 2])))
        return "no authentic cadence";
    if (last.m_root != 0)
        return "does not end on I";
    if (n >= StrictTopicChordLength(core.m_nTopic, core.m_nMode, core.m_nMeter) &&
        !core.HasTopicFeature())
        return "without the topic's chord";
    return {};
}

// topic, mode, meter
using CSetting = std::tuple<int, int, int>;

class StrictEverySetting : public testing::TestWithParam<CSetting> {};

TEST_P(StrictEverySetting, ProgressionsKeepEveryRule) {
    const auto [topic, mode, meter] = GetParam();
    const int lengths[] = {1, 2, 3, 4, 5, 7, 16, 50, 200, 999};
    for (int length : lengths)
        for (std::uint32_t seed = 1; seed <= (length >= 200 ? 2u : 6u); ++seed) {
            CHarmonyCore core =
                StrictCore(topic, static_cast<int>(seed * 5 + length) % 12, mode, meter, length);
            Srand(seed);
            const CComposeResult result = core.ComposeProgression();
            ASSERT_FALSE(result.aborted);
            const std::string fault = StrictFault(core);
            ASSERT_TRUE(fault.empty()) << fault << " (length " << length << ", seed " << seed
                                       << ", key " << core.m_nKey << ")";
        }
}

std::string SettingName(const testing::TestParamInfo<CSetting>& param) {
    const int topic = std::get<0>(param.param), mode = std::get<1>(param.param);
    static const char* kMeters[] = {"TwoFour", "ThreeFour", "FourFour"};
    return "Topic" + std::to_string(topic + 1) + (mode ? "Moll" : "Dur") +
           kMeters[std::get<2>(param.param)];
}

INSTANTIATE_TEST_SUITE_P(TopicModeMeter, StrictEverySetting,
                         testing::Combine(testing::Range(0, kTopicCount), testing::Values(0, 1),
                                          testing::Values(0, 1, 2)),
                         SettingName);

} // namespace
} // namespace varto
