/*
 * Declares the options that describe an exercise, converts their texts into the core's numbers and
 * composes from them. AddGenerateOptions binds a CGenerateOptions to a command; after parsing,
 * FirstSeed settles the starting seed and Compose turns the options and one seed into a
 * CComposition. RequireDecimalNumbers walks the finished tree of commands and puts
 * NormalizeDecimal in front of the integer options. The key table serves both directions, and the
 * order of its rows decides which name a pitch class gets.
 */
#include "Options.h"

#include "model/Random.h"
#include "output/Spelling.h"

#include <array>
#include <cstdlib>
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

std::optional<std::string> NormalizeDecimal(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    // Refuses the empty text and a lone sign.
    if (i == text.size())
        return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    // Stops before the last digit, so "000" becomes "0" and not an empty text.
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    std::string digits = text.substr(i);
    // A negative zero loses its sign: "-0" gives "0".
    if (negative && digits != "0")
        digits.insert(digits.begin(), '-');
    return digits;
}

void RequireDecimalNumbers(CLI::App& app) {
    // Runs before the option's own checks and its conversion, both of which read numbers the
    // way strtol does with base 0. A text that is no number at all is left to them, so that
    // their messages stay; one that they would take for another number is refused here.
    const CLI::Validator decimal(
        [](std::string& text) -> std::string {
            // The text is rewritten in place, so the later conversion of "010" sees "10" and reads
            // ten, not eight.
            if (auto digits = NormalizeDecimal(text)) {
                text = *digits;
                return {};
            }
            char* end = nullptr;
            (void)std::strtoll(text.c_str(), &end, 0);
            // strtoll consuming the whole text means it is a number in another notation: "0x10" is
            // refused here, while "abc" stops at its start and passes on. The empty text would
            // also compare equal, hence the first test.
            if (!text.empty() && end == text.c_str() + text.size())
                return "Value " + text + " is not a decimal number";
            return {};
        },
        "");
    for (CLI::Option* option : app.get_options()) {
        const std::string type = option->get_type_name();
        // Flags take no value and are left out. The type is compared by its beginning because
        // CLI11 appends the descriptions of an option's checks to it.
        if (option->get_items_expected_max() > 0 &&
            (type.rfind("INT", 0) == 0 || type.rfind("UINT", 0) == 0))
            option->transform(decimal);
    }
    // The empty filter makes CLI11 return all subcommands; without an argument it would give just
    // those already parsed.
    for (CLI::App* command : app.get_subcommands({}))
        RequireDecimalNumbers(*command);
}

int KeyPitchClass(const std::string& name) {
    for (const auto& [n, pc] : kKeyNames)
        if (name == n)
            return pc;
    return -1;
}

// The first row wins where two names share a pitch class: 6 gives "Fis" and 10 gives "Ais".
std::string KeyName(int pitchClass) {
    for (const auto& [n, pc] : kKeyNames)
        if (pc == pitchClass)
            return n;
    return "?";
}

CLI::Range RangeOf(const CSettingRange& range) {
    return CLI::Range(range.low, range.high);
}

std::vector<std::string> KeyNames() {
    std::vector<std::string> keys;
    for (const auto& k : kKeyNames)
        keys.emplace_back(k.first);
    return keys;
}

// CLI11 keeps references to the fields of `o`, so `o` must outlive the parsing of `command`.
void AddGenerateOptions(CLI::App& command, CGenerateOptions& o) {
    const std::vector<std::string> keys = KeyNames();
    command.add_option("--topic", o.topic, "Topic as the topic list numbers it")
        ->check(CLI::Range(kTopicSetting.low + 1, kTopicSetting.high + 1))
        ->capture_default_str();
    command.add_option("--key", o.key, "Tonic")->check(CLI::IsMember(keys))->capture_default_str();
    command.add_option("--mode", o.mode, "Mode")
        ->check(CLI::IsMember({"dur", "moll"}))
        ->capture_default_str();
    command.add_option("--meter", o.meter, "Meter")
        ->check(CLI::IsMember({"2/4", "3/4", "4/4"}))
        ->capture_default_str();
    command.add_option("--length", o.length, "Number of chords")
        ->check(RangeOf(kLengthSetting))
        ->capture_default_str();
    command.add_flag("--random", o.random,
                     "Draw the length, key, mode and meter as the Generate command does");
    command
        .add_option("--style", o.style, "Style: rulebook, or strict (as a harmony teacher writes)")
        ->check(CLI::IsMember({StyleName(kStyleRulebook), StyleName(kStyleStrict)}))
        ->capture_default_str();
    command.add_option("--seed", o.seed, "Seed of the random draws (default: the clock)")
        ->check(CLI::Range(std::uint32_t{0}, UINT32_MAX))
        ->each([&o](const std::string&) { o.seedGiven = true; });
    command.add_option("--count", o.count, "Number of exercises; the i-th uses seed + i - 1")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
}

// The clock counts whole seconds, so two runs within the same second start from the same seed.
std::uint32_t FirstSeed(const CGenerateOptions& options) {
    return options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr));
}

// Expects options that passed the checks of AddGenerateOptions: an unknown key would become pitch
// class -1 and an unknown meter would count as 2/4.
CComposition Compose(const CGenerateOptions& options, std::uint32_t seed) {
    CComposition c;
    c.seed = seed;
    CHarmonyCore& core = c.core;
    core.SetExercise({options.topic - 1,
                      KeyPitchClass(options.key),
                      options.mode == "moll" ? 1 : 0,
                      options.meter == "4/4"   ? 2
                      : options.meter == "3/4" ? 1
                                               : 0,
                      options.length,
                      options.random,
                      StyleNamed(options.style),
                      seed,
                      {}});

    // Seeding comes before the drawing of settings as well as the composing, so one seed repeats
    // both.
    Srand(seed);
    if (core.m_bRandom)
        core.DrawRandomSettings();
    // Drawn keys are written with the fewer accidentals (Des dur, cis moll); a key given by
    // name is written as named (Ges in flats, Fis in sharps).
    c.keyName = core.m_bRandom ? SpellKey(core.m_nKey, core.m_nMode != 0).TonicName() : options.key;
    c.key = KeyNamed(c.keyName, core.m_nMode != 0);
    if (c.key)
        core.m_spelling = ChoiceOf(*c.key);
    // Taken after the draws and the choice of spelling, so that it records the settings in force
    // when composing starts.
    c.exercise = core.Exercise(seed);
    c.result = core.ComposeProgression();
    return c;
}

void AddLanguageOption(CLI::App& command, std::string& language, const std::string& what) {
    command.add_option("--lang", language, what + ": en or ru (default: the locale's)")
        ->check(CLI::IsMember({"en", "ru"}));
}

ELanguage ChosenLanguage(const std::string& language) {
    // The check on --lang admits only en and ru, so the fallback serves a command line without
    // that option.
    if (const std::optional<ELanguage> named = LanguageNamed(language))
        return *named;
    return LanguageOfProcess();
}

} // namespace varto::cli
