// The composer: random settings, the loop until an attempt succeeds and the topic's chord is
// there, what every composed progression must be, and long progressions.
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "generator/VoiceLeading.h"
#include "model/Random.h"
#include "support/ChordFixtures.h"
#include "support/ScriptedDraws.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace varto {
namespace {

using test::CScriptedDraws;

struct CSettingsCase {
    const char* name;
    int topic;
    std::vector<int> draws;
    int length, key, mode, meter;
};
void PrintTo(const CSettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class RandomSettings : public testing::TestWithParam<CSettingsCase> {};

TEST_P(RandomSettings, DrawnInOrder) {
    const CSettingsCase& c = GetParam();
    CScriptedDraws script(c.draws);
    CDrawSourceScope scope(script);
    CHarmonyCore core;
    core.m_nTopic = c.topic;
    core.m_nMode = 1; // whatever it was before
    core.DrawRandomSettings();
    EXPECT_EQ(core.m_nLength, c.length);
    EXPECT_EQ(core.m_nKey, c.key);
    EXPECT_EQ(core.m_nMode, c.mode);
    EXPECT_EQ(core.m_nMeter, c.meter);
    EXPECT_TRUE(script.Exhausted());
}

// The settings as one value: set and read back whole, and composed from the same seed they
// give the same progression in a composer of their own.
TEST(ExerciseSettings, OneValueComposesTheSameProgression) {
    const CExerciseSettings exercise{4, 9, 1, 1, 9, false, kStyleRulebook, 1234, {.gesDur = true}};
    CHarmonyCore first, second;
    first.SetExercise(exercise);
    EXPECT_EQ(first.Exercise(exercise.seed), exercise);
    second.SetExercise(first.Exercise());
    Srand(exercise.seed);
    first.ComposeProgression();
    Srand(exercise.seed);
    second.ComposeProgression();
    ASSERT_EQ(first.m_progression.size(), 9u);
    ASSERT_EQ(second.m_progression.size(), first.m_progression.size());
    for (std::size_t i = 0; i < first.m_progression.size(); ++i)
        for (std::int16_t v = 0; v < 4; ++v)
            EXPECT_EQ(second.m_progression[i].GetNote(v), first.m_progression[i].GetNote(v));
    EXPECT_EQ(CExerciseSettings{}.topic, kTopicSetting.initial);
    EXPECT_EQ(CExerciseSettings{}.length, kLengthSetting.initial);
}

const CSettingsCase kSettings[] = {
    {"LengthKeyModeMeter", 11, {17, 30, 5, 3}, 11, 6, 1, 1},
    {"Smallest", 0, {0, 0, 0, 0}, 5, 0, 0, 0},
    {"Largest", 3, {10, 11, 1, 1}, 15, 11, 1, 1},
    {"HighDraws", 11, {32767, 32767, 32766, 32767}, 14, 7, 0, 1},
    // Harmonic major is composed in major: three draws, the mode is dur.
    {"HarmonicMajorDrawsNoMode", 6, {10, 11, 1}, 15, 11, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Generate, RandomSettings, testing::ValuesIn(kSettings),
                         [](const auto& c) { return std::string(c.param.name); });

// Everything a composed progression must be.
void ExpectWellFormed(const CHarmonyCore& core) {
    const auto& p = core.m_progression;
    ASSERT_EQ(p.size(), static_cast<std::size_t>(core.m_nLength));
    const CChord& first = p[0];
    EXPECT_EQ(first.m_root, 0);
    EXPECT_LE(first.m_size, 3);
    EXPECT_LE(first.m_inversion, core.m_nTopic == 0 ? 0 : 1);
    for (std::int16_t v = 0; v < 3; ++v)
        EXPECT_LE(first.GetNote(v), first.GetNote(static_cast<std::int16_t>(v + 1)))
            << "voice " << v << " of the first chord lies above the voice over it";
    const CLeadingContext context{p.data(), static_cast<int>(p.size()), core.m_nMode,
                                  core.m_nMeter};
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "chord " << i);
        EXPECT_EQ(p[i].m_tonic, core.m_nKey);
        EXPECT_EQ(p[i].m_minor, core.m_nMode);
        EXPECT_TRUE(IsAllowedInTopic(p[i], static_cast<std::int16_t>(core.m_nTopic)));
        const EVoiceRule fault = FindVoiceLeadingFault(context, static_cast<int>(i));
        EXPECT_EQ(fault, EVoiceRule::kNone) << RuleName(fault);
    }
    if (p.size() > 1) {
        EXPECT_TRUE(core.HasTopicFeature());
    }
}

class EveryTopic : public testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(EveryTopic, ComposedProgressionsAreWellFormed) {
    const auto [topic, mode, meter] = GetParam();
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Srand(seed * 7919u + static_cast<std::uint32_t>(topic));
        CHarmonyCore core;
        core.m_nTopic = topic;
        core.m_nMode = mode;
        core.m_nMeter = meter;
        core.m_nKey = static_cast<int>(seed % 12);
        core.m_nLength = static_cast<std::int16_t>(2 + (seed * 5) % 15);
        const CComposeResult result = core.ComposeProgression();
        EXPECT_FALSE(result.aborted);
        EXPECT_GE(result.attempts, 1);
        ExpectWellFormed(core);
    }
}

std::string TopicModeMeterName(const testing::TestParamInfo<std::tuple<int, int, int>>& c) {
    static const char* const kMeters[] = {"TwoFour", "ThreeFour", "FourFour"};
    return "Topic" + std::to_string(std::get<0>(c.param)) +
           (std::get<1>(c.param) ? "Moll" : "Dur") + kMeters[std::get<2>(c.param)];
}

INSTANTIATE_TEST_SUITE_P(TopicModeMeter, EveryTopic,
                         testing::Combine(testing::Range(0, kTopicCount), testing::Values(0, 1),
                                          testing::Values(0, 1, 2)),
                         TopicModeMeterName);

TEST(Compose, OneChordEndsAfterTheFirstAttempt) {
    Srand(21);
    CHarmonyCore core;
    core.m_nTopic = 3; // its chord, the dominant seventh, never opens a progression
    core.m_nLength = 1;
    const CComposeResult result = core.ComposeProgression();
    EXPECT_EQ(result.attempts, 1);
    EXPECT_FALSE(core.HasTopicFeature());
}

// The composer as the Generate command has it, without the builder that steps back; stops
// when `limit` attempts in a row have failed. Returns the longest run of failed attempts.
int PlainCompose(CHarmonyCore& core, int limit, int& attempts) {
    int longest = 0;
    attempts = 0;
    for (;;) {
        int run = 0;
        for (;;) {
            ++attempts;
            if (core.BuildProgression())
                break;
            longest = std::max(longest, ++run);
            if (run >= limit)
                return longest;
        }
        if (core.HasTopicFeature() || core.m_nLength <= 1)
            return longest;
    }
}

bool SameChords(const std::vector<CChord>& a, const std::vector<CChord>& b);

// What the plain loop composes after fewer than kFailedAttemptsBeforeStepBack failed attempts
// in a row is exactly what ComposeProgression composes.
TEST(Compose, UnchangedWhereThePlainLoopSucceeds) {
    const int k = CHarmonyCore::kFailedAttemptsBeforeStepBack;
    int withFailures = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CHarmonyCore plain, composed;
        for (CHarmonyCore* core : {&plain, &composed}) {
            core->m_nTopic = 11;
            core->m_nLength = 250; // about half the attempts run out of budget
        }
        Srand(seed);
        int plainAttempts = 0;
        const int longest = PlainCompose(plain, k, plainAttempts);
        Srand(seed);
        const CComposeResult result = composed.ComposeProgression();
        if (longest >= k) {
            EXPECT_GT(result.fallbackBuilds, 0);
            continue;
        }
        withFailures += longest > 0;
        EXPECT_EQ(result.attempts, plainAttempts);
        EXPECT_EQ(result.fallbackBuilds, 0);
        EXPECT_TRUE(SameChords(plain.m_progression, composed.m_progression));
    }
    EXPECT_GT(withFailures, 2); // the comparison saw failed attempts
}

// Attempts whose answers are scripted: some fail (every chord refused), some succeed without
// the topic's chord (the dominant seventh at topic index 3), some with it.
enum class EAttempt { kFails, kWithoutSeventh, kWithSeventh };

class CScriptedAttempts : public CHarmonyCore {
public:
    std::vector<EAttempt> plan; // attempts after the plan succeed with the seventh
    int attempt = 0;

    CScriptedAttempts() {
        m_nTopic = 3;
        m_nLength = 2;
        // The first chord is in the reset state only at the first draw of an attempt.
        m_onDraw = [this] {
            if (m_progression[0].m_root == -1)
                ++attempt;
        };
    }
    bool CheckVoiceLeading(int index) const override {
        const auto a = static_cast<std::size_t>(attempt - 1);
        const EAttempt kind = a < plan.size() ? plan[a] : EAttempt::kWithSeventh;
        const bool seventh = m_progression[static_cast<std::size_t>(index)].m_size == 4;
        return kind == EAttempt::kWithSeventh ? seventh
                                              : kind == EAttempt::kWithoutSeventh && !seventh;
    }
};

struct CAttemptsCase {
    const char* name;
    std::vector<EAttempt> plan;
    int attempts, fallbackBuilds;
};
void PrintTo(const CAttemptsCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposeLoop : public testing::TestWithParam<CAttemptsCase> {};

// The builder that steps back comes in after exactly kFailedAttemptsBeforeStepBack attempts in a
// row have failed; a success in between, even one without the topic's chord, breaks the row.
TEST_P(ComposeLoop, StepsBackAfterAttemptsFailedInARow) {
    const CAttemptsCase& c = GetParam();
    CScriptedAttempts core;
    core.plan = c.plan;
    Srand(4);
    const CComposeResult result = core.ComposeProgression();
    EXPECT_EQ(result.attempts, c.attempts);
    EXPECT_EQ(result.fallbackBuilds, c.fallbackBuilds);
    EXPECT_TRUE(core.HasTopicFeature());
}

std::vector<EAttempt> Plan(std::initializer_list<std::pair<int, EAttempt>> runs) {
    std::vector<EAttempt> plan;
    for (auto [count, kind] : runs)
        plan.insert(plan.end(), static_cast<std::size_t>(count), kind);
    return plan;
}

constexpr int kK = CHarmonyCore::kFailedAttemptsBeforeStepBack;
const CAttemptsCase kAttempts[] = {
    {"FirstAttemptSucceeds", {}, 1, 0},
    {"OneFailureTooFew", Plan({{kK - 1, EAttempt::kFails}}), kK, 0},
    {"EnoughFailures", Plan({{kK, EAttempt::kFails}}), kK + 1, 1},
    {"RowBrokenBySuccessWithoutTheChord",
     Plan({{kK - 1, EAttempt::kFails}, {1, EAttempt::kWithoutSeventh}, {kK - 1, EAttempt::kFails}}),
     2 * kK, 0},
    {"StepsBackForTheRestOfTheComposition",
     Plan({{kK, EAttempt::kFails}, {1, EAttempt::kWithoutSeventh}}), kK + 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Attempts, ComposeLoop, testing::ValuesIn(kAttempts),
                         [](const auto& c) { return std::string(c.param.name); });

// The longest progressions the window allows are finished at every topic.
class LongestProgression : public testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(LongestProgression, IsFinished) {
    const auto [topic, mode, meter] = GetParam();
    Srand(static_cast<std::uint32_t>(100 + topic));
    CHarmonyCore core;
    core.m_nTopic = topic;
    core.m_nMode = mode;
    core.m_nMeter = meter;
    core.m_nKey = 5;
    core.m_nLength = 999;
    const CComposeResult result = core.ComposeProgression();
    EXPECT_GT(result.fallbackBuilds, 0);
    ExpectWellFormed(core);
}

INSTANTIATE_TEST_SUITE_P(SomeTopics, LongestProgression,
                         testing::Values(std::make_tuple(0, 0, 0), std::make_tuple(4, 1, 1),
                                         std::make_tuple(6, 0, 1), std::make_tuple(11, 1, 0)));

// FNV-1a over every field of every chord.
class CHash {
public:
    void Add(int v) {
        for (int b = 0; b < 2; ++b) {
            m_h ^= static_cast<std::uint64_t>((v >> (8 * b)) & 0xFF);
            m_h *= 1099511628211ull;
        }
    }
    void Add(const CChord& c) {
        for (auto x : c.m_scale)
            Add(x);
        for (auto x : c.m_omit)
            Add(x);
        Add(c.m_spacing);
        Add(c.m_melody);
        for (const CVoiceNote& n : c.m_voices) {
            Add(n.m_octave);
            Add(n.m_pitch);
        }
        for (auto x : c.m_tones)
            Add(x);
        for (auto x : c.m_voiceDegree)
            Add(x);
        Add(c.m_root);
        Add(c.m_size);
        Add(c.m_extra);
        Add(c.m_inversion);
        for (auto x : c.m_doubled)
            Add(x);
        Add(c.m_tonic);
        Add(c.m_minor);
    }
    std::uint64_t Value() const { return m_h; }

private:
    std::uint64_t m_h = 14695981039346656037ull;
};

bool SameChords(const std::vector<CChord>& a, const std::vector<CChord>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        CHash x, y;
        x.Add(a[i]);
        y.Add(b[i]);
        if (x.Value() != y.Value())
            return false;
    }
    return true;
}

// Seeded compositions whose every chord is pinned: any change in the order of the draws, in a
// rule or in the builder changes this number.
TEST(Compose, PinnedSignature) {
    struct CRun {
        std::uint32_t seed;
        int topic, key, mode, meter, length;
        bool random;
    };
    const CRun runs[] = {
        {1, 11, 0, 0, 0, 7, false},    {2, 0, 2, 0, 0, 8, false},   {3, 3, 9, 1, 1, 12, false},
        {4, 6, 5, 0, 1, 15, false},    {5, 10, 7, 1, 0, 20, false}, {6, 4, 3, 0, 0, 1, false},
        {7, 8, 0, 0, 0, 7, true},      {8, 1, 11, 1, 1, 60, false}, {9, 7, 4, 0, 0, 3, true},
        {10, 11, 0, 0, 0, 400, false}, // long enough for the builder that steps back
    };
    CHash hash;
    for (const CRun& r : runs) {
        CHarmonyCore core;
        core.m_nTopic = r.topic;
        core.m_nKey = r.key;
        core.m_nMode = r.mode;
        core.m_nMeter = r.meter;
        core.m_nLength = static_cast<std::int16_t>(r.length);
        Srand(r.seed);
        if (r.random)
            core.DrawRandomSettings();
        const CComposeResult result = core.ComposeProgression();
        EXPECT_EQ(result.fallbackBuilds > 0, r.length == 400) << "seed " << r.seed;
        hash.Add(result.attempts);
        hash.Add(result.fallbackBuilds);
        for (const CChord& c : core.m_progression)
            hash.Add(c);
    }
    EXPECT_EQ(hash.Value(), 0x82e46ec92e1d0e5aull);
}

// Each field of the settings' table reads and sets its own field of the value and no other, and
// its range holds its first-start value.
TEST(ExerciseSettings, EachFieldOfTheTableIsItsOwn) {
    for (const CExerciseField& field : kExerciseFields) {
        SCOPED_TRACE(field.name);
        EXPECT_TRUE(field.range.Holds(field.range.initial));
        CExerciseSettings e;
        const int before = field.get(e);
        const int other = before == field.range.high ? field.range.low : field.range.high;
        field.set(e, other);
        EXPECT_EQ(field.get(e), other);
        for (const CExerciseField& rest : kExerciseFields) {
            if (&rest != &field) {
                EXPECT_EQ(rest.get(e), rest.get(CExerciseSettings{})) << rest.name;
            }
        }
    }
}

} // namespace
} // namespace varto
