/*
 * Translates worksheet kinds to and from their names, derives a sheet's code and fetches the
 * function table of the print module. Both name functions read one table, so its order is the
 * order of the listed names.
 */
#include "output/Worksheet.h"

#include "output/Module.h"

#include <array>
#include <string_view>
#include <utility>

namespace varto {

namespace {

constexpr std::array<std::pair<const char*, EWorksheetKind>, 4> kKindNames = {{
    {"dictation", EWorksheetKind::Dictation},
    {"bass", EWorksheetKind::Bass},
    {"soprano", EWorksheetKind::Soprano},
    {"degrees", EWorksheetKind::Degrees},
}};

} // namespace

// The match is exact, case included; `kind` is left untouched when no name fits.
bool WorksheetKindNamed(const std::string& name, EWorksheetKind& kind) {
    for (const auto& [n, k] : kKindNames)
        if (name == n) {
            kind = k;
            return true;
        }
    return false;
}

std::vector<std::string> WorksheetKindNames() {
    std::vector<std::string> names;
    for (const auto& [n, k] : kKindNames)
        names.emplace_back(n);
    return names;
}

std::string WorksheetCode(const std::vector<std::uint32_t>& seeds, EWorksheetKind kind) {
    // FNV-1a over the kind and the seeds' bytes, then mixed, so that neighbouring seeds give
    // codes far apart.
    std::uint32_t h = 2166136261u;
    // Takes the low byte first by shifts, so a code is the same on every machine. The order of the
    // seeds counts, and so do the enumerators' numbers: renumbering the kinds changes the codes.
    auto add = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    };
    add(static_cast<std::uint32_t>(kind));
    for (const std::uint32_t seed : seeds)
        add(seed);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    // Letters and digits that cannot be taken for one another when written by hand.
    constexpr std::string_view kDigits = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string code;
    for (int i = 0; i < 6; ++i) {
        // With 32 digits each step uses up five bits, lowest first: h = 33 gives "332222". Six
        // steps use 30 bits, so different sheets can share a code.
        code.push_back(kDigits[h % kDigits.size()]);
        h /= static_cast<std::uint32_t>(kDigits.size());
    }
    return code;
}

const CPrintApi* PrintModule(std::string& reason) {
    const CModule* m = CModule::Load("varto-print", reason);
    if (!m)
        return nullptr;
    auto* api = m->Function<const CPrintApi*()>("varto_print_api");
    if (!api) {
        reason = "the module " + m->Path() + " has no varto_print_api";
        return nullptr;
    }
    return api();
}

} // namespace varto
