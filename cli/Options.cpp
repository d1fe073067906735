#include "Options.h"

#include "model/Random.h"
#include "output/Spelling.h"

#include <array>
#include <ctime>
#include <utility>

namespace varto::cli {

namespace {

// Tonic names as the key list shows them ("Cis (Des)" is both Cis and Des).
constexpr std::array<std::pair<const char*, int>, 17> kKeyNames = {{
    {"C", 0},
    {"Cis", 1},
    {"Des", 1},
    {"D", 2},
    {"Dis", 3},
    {"Es", 3},
    {"E", 4},
    {"F", 5},
    {"Fis", 6},
    {"Ges", 6},
    {"G", 7},
    {"Gis", 8},
    {"As", 8},
    {"A", 9},
    {"Ais", 10},
    {"B", 10},
    {"H", 11},
}};

} // namespace

int KeyPitchClass(const std::string& name) {
    for (const auto& [n, pc] : kKeyNames)
        if (name == n)
            return pc;
    return -1;
}

std::string KeyName(int pitchClass) {
    for (const auto& [n, pc] : kKeyNames)
        if (pc == pitchClass)
            return n;
    return "?";
}

CLI::Range RangeOf(const CSettingRange& range) {
    return CLI::Range(range.low, range.high);
}

void AddGenerateOptions(CLI::App& command, CGenerateOptions& o) {
    std::vector<std::string> keys;
    for (const auto& k : kKeyNames)
        keys.emplace_back(k.first);
    command.add_option("--topic", o.topic, "Topic as the topic list numbers it")
        ->check(CLI::Range(kTopicSetting.low + 1, kTopicSetting.high + 1))
        ->capture_default_str();
    command.add_option("--key", o.key, "Tonic")->check(CLI::IsMember(keys))->capture_default_str();
    command.add_option("--mode", o.mode, "Mode")
        ->check(CLI::IsMember({"dur", "moll"}))
        ->capture_default_str();
    command.add_option("--meter", o.meter, "Meter")
        ->check(CLI::IsMember({"2/4", "3/4"}))
        ->capture_default_str();
    command.add_option("--length", o.length, "Number of chords")
        ->check(RangeOf(kLengthSetting))
        ->capture_default_str();
    command.add_flag("--random", o.random,
                     "Draw the length, key, mode and meter as the Generate command does");
    command
        .add_option("--style", o.style,
                    "Style: spec (the rulebook) or strict (as a harmony teacher writes)")
        ->check(CLI::IsMember({"spec", "strict"}))
        ->capture_default_str();
    command.add_option("--seed", o.seed, "Seed of the random draws (default: the clock)")
        ->check(CLI::Range(std::uint32_t{0}, UINT32_MAX))
        ->each([&o](const std::string&) { o.seedGiven = true; });
    command.add_option("--count", o.count, "Number of exercises; the i-th uses seed + i - 1")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
}

std::uint32_t FirstSeed(const CGenerateOptions& options) {
    return options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr));
}

CComposition Compose(const CGenerateOptions& options, std::uint32_t seed) {
    CComposition c;
    c.seed = seed;
    CHarmonyCore& core = c.core;
    core.m_nTopic = options.topic - 1;
    core.m_nKey = KeyPitchClass(options.key);
    core.m_nMode = options.mode == "moll" ? 1 : 0;
    core.m_nMeter = options.meter == "3/4" ? 1 : 0;
    core.m_nLength = static_cast<std::int16_t>(options.length);
    core.m_bRandom = options.random;
    core.m_nStyle = options.style == "strict" ? kStyleStrict : kStyleSpec;

    Srand(seed);
    if (core.m_bRandom)
        core.DrawRandomSettings();
    // Drawn keys are written with the fewer accidentals (Des dur, cis moll); a key given by
    // name is written as named (Ges in flats, Fis in sharps).
    c.keyName = core.m_bRandom ? SpellKey(core.m_nKey, core.m_nMode != 0).TonicName() : options.key;
    c.key = KeyNamed(c.keyName, core.m_nMode != 0);
    c.result = core.ComposeProgression();
    return c;
}

} // namespace varto::cli
