#include "output/Worksheet.h"

#include "output/Module.h"

#include <array>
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
