// The window's language: Russian, as the harmony course is written, where the user's locale is
// Russian or not set (the C locale); English for every other locale. `--lang ru|en` chooses.
// Qt's own dialogs and buttons follow it.
#pragma once

#include "model/Language.h"

#include <QString>

#include <optional>

class QCoreApplication;

namespace varto {

// "ru" or "en"; nothing for any other text.
std::optional<ELanguage> ParseLanguage(const QString& name);

// The language for the locale of messages that the environment sets: the first of LC_ALL,
// LC_MESSAGES and LANG that is not empty, as POSIX takes it.
ELanguage LanguageForLocale(const QString& lcAll, const QString& lcMessages, const QString& lang);
// The same for this process's environment.
ELanguage LanguageOfEnvironment();

// Installs the translations of the window and of Qt's own dialogs for the language. False when
// one of them cannot be loaded (the window then speaks Russian, or Qt's dialogs English).
bool InstallLanguage(QCoreApplication& app, ELanguage language);
// The language installed last (Russian until one is): what the window puts into the files it
// exports and onto the pages it prints.
ELanguage WindowLanguage();

} // namespace varto
