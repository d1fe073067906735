/*
 * Picks the language of the program's texts, either from an explicit name or from the locale
 * variables, where the first non-empty one decides alone.
 */
#include "model/Language.h"

#include <cstdlib>
#include <string>

namespace varto {

std::optional<ELanguage> LanguageNamed(std::string_view name) {
    if (name == "ru")
        return ELanguage::Russian;
    if (name == "en")
        return ELanguage::English;
    return std::nullopt;
}

ELanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    std::string_view locale;
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) {
            // Later variables no longer count: LC_ALL en_US with LANG ru_RU gives English.
            locale = value;
            break;
        }
    // "ru_RU.UTF-8@..." -> "ru_RU"; "C", "C.UTF-8", "POSIX": no language chosen.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return ELanguage::Russian;
    // Without a separator the whole text is kept, so plain ru matches as ru_RU does.
    const std::string_view language = locale.substr(0, locale.find_first_of("_-"));
    return language == "ru" ? ELanguage::Russian : ELanguage::English;
}

ELanguage LanguageOfProcess() {
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

} // namespace varto
