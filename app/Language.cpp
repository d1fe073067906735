/*
 * Chooses between Russian and English, from a short name or from locale variables, and installs
 * the Qt translator that the choice needs. The choice is kept in one variable, which
 * InstallLanguage writes and WindowLanguage reads.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace varto {

// The match is exact and case-sensitive: "RU" and "ru_RU" both give nullopt.
std::optional<ELanguage> ParseLanguage(const QString& name) {
    if (name == QLatin1String("ru"))
        return ELanguage::Russian;
    if (name == QLatin1String("en"))
        return ELanguage::English;
    return std::nullopt;
}

ELanguage LanguageForLocale(const QString& lcAll, const QString& lcMessages, const QString& lang) {
    QString locale = lcAll;
    if (locale.isEmpty())
        locale = lcMessages;
    if (locale.isEmpty())
        locale = lang;
    // "C", "C.UTF-8", "POSIX": no language chosen.
    const QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return ELanguage::Russian;
    // "ru_RU.UTF-8" arrives here as "ru_RU" and gives Russian; "de_DE@euro" arrives as "de_DE" and
    // gives English.
    return QLocale(name).language() == QLocale::Russian ? ELanguage::Russian : ELanguage::English;
}

ELanguage LanguageOfEnvironment() {
    return LanguageForLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                             qEnvironmentVariable("LANG"));
}

namespace {
ELanguage g_windowLanguage = ELanguage::Russian;
} // namespace

ELanguage WindowLanguage() {
    return g_windowLanguage;
}

bool InstallLanguage(QCoreApplication& app, ELanguage language) {
    // Stored before any loading, so WindowLanguage reports the requested language even when this
    // function returns false.
    g_windowLanguage = language;
    bool loaded = true;
    if (language == ELanguage::English) {
        // The window's texts are written in Russian; English comes from the translation.
        auto* window = new QTranslator(&app);
        // Only a loaded translator is installed; either way the application, as its parent,
        // deletes it.
        if (window->load(QStringLiteral(":/i18n/varto_en.qm")))
            QCoreApplication::installTranslator(window);
        else
            loaded = false;
        return loaded;
    }
    // Qt speaks English by itself; in Russian its dialogs need their translation.
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        loaded = false;
    return loaded;
}

} // namespace varto
