// The options that choose an exercise, shared by every command that composes one.
#pragma once

#include "generator/HarmonyCore.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "output/Spelling.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varto::cli {

struct CGenerateOptions {
    int topic = kTopicSetting.initial + 1; // as the topic list numbers it, 1..12
    std::string key = "C";
    std::string mode = "dur";
    std::string meter = "2/4";
    int length = kLengthSetting.initial;
    bool random = false;
    std::string style = StyleName(kStyleSetting.initial); // rulebook or strict
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int count = 1;
};

// The check of an option that takes a setting's range.
CLI::Range RangeOf(const CSettingRange& range);

// --topic, --key, --mode, --meter, --length, --random, --style, --seed, --count.
void AddGenerateOptions(CLI::App& command, CGenerateOptions& options);

// --lang en|ru: the language of the texts written into files and onto paper (titles, part
// names, a worksheet's tasks and page numbers); by default the locale's, as the window takes it.
void AddLanguageOption(CLI::App& command, std::string& language, const std::string& what);
ELanguage ChosenLanguage(const std::string& language);

// Every number on the command line is decimal: an optional sign, then digits, leading zeros
// allowed ("0042" is 42). NormalizeDecimal gives the same number without its zeros and a '+'
// ("-007" is "-7"), or nothing for any other text.
std::optional<std::string> NormalizeDecimal(const std::string& text);
// Makes every integer option of `app` and of its commands decimal: a number the C library would
// read as octal ("010") or hexadecimal ("0x10") is read as decimal or refused. Called once all
// the options are there.
void RequireDecimalNumbers(CLI::App& app);

// The tonic names of the key list, and their pitch classes.
std::vector<std::string> KeyNames();        // in the order of their pitch classes
int KeyPitchClass(const std::string& name); // -1 for an unknown name
std::string KeyName(int pitchClass);        // the first name of the pitch class

// One composed exercise: the settings actually used (drawn ones with --random) and its seed.
struct CComposition {
    CHarmonyCore core;
    // The settings as one value, as the window and the history pass them: those composed with,
    // the seed, and the spelling of the key as named.
    CExerciseSettings exercise;
    std::uint32_t seed = 0;
    std::string keyName;               // as given, or as the drawn key is written
    const CKeySpelling* key = nullptr; // how it is written
    CComposeResult result;
};

// The seed of the first exercise: --seed, or else the clock.
std::uint32_t FirstSeed(const CGenerateOptions& options);

// Seeds the draw source with `seed` and composes as the Generate command does.
CComposition Compose(const CGenerateOptions& options, std::uint32_t seed);

} // namespace varto::cli
