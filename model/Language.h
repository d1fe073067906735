// The language of the texts Varto writes for the user: the window's, and what it puts into files
// and onto paper (titles, part names, page numbers, a worksheet's tasks). Russian, as the harmony
// course is written, where the user's locale is Russian or not set (the C locale); English for
// every other locale. The degree marks н, м, г are the same in both.
#pragma once

#include <optional>
#include <string_view>

namespace varto {

enum class ELanguage { Russian, English };

// "ru" or "en"; nothing for any other text.
std::optional<ELanguage> LanguageNamed(std::string_view name);

// The language for the locale of messages that the environment sets: the first of LC_ALL,
// LC_MESSAGES and LANG that is not empty, as POSIX takes it (a null pointer is not set).
ELanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
ELanguage LanguageOfProcess();

} // namespace varto
