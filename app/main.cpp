// varto: the window.
#include "HarmonyApp.h"
#include "Language.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#ifndef VARTO_VERSION
// Must stay a string literal, whoever defines it: main passes it to QStringLiteral, which accepts
// nothing else.
#define VARTO_VERSION "unknown"
#endif

namespace {

void SetUpParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Varto composes four-part harmony exercises: chord progressions for soprano, alto, tenor\n"
        "and bass on a topic of the harmony course, shown in degree notation and played through\n"
        "a MIDI output. The window has every setting; the program takes no other options.\n"
        "For the command line, see varto-cli --help."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The last argument makes the option take a value. It is only the placeholder that the help
    // shows, so the parser accepts any word here and main checks it.
    parser.addOption(QCommandLineOption(
        QStringLiteral("lang"),
        QStringLiteral("Language of the window: ru or en (default: Russian for a Russian or\n"
                       "unset locale, English otherwise)."),
        QStringLiteral("ru|en")));
}

// --help and --version answer without a display.
bool AsksForHelpOrVersion(int argc, char** argv) {
    // Scans the raw arguments, since no application object exists yet; whole words match at any
    // position, so "--lang en --help" gives true at i = 3.
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Name and version are static and set before either application object, because --version
    // prints them.
    QCoreApplication::setApplicationName(QStringLiteral("varto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARTO_VERSION));
    QCommandLineParser parser;
    SetUpParser(parser);
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        parser.process(core); // prints and exits
        return 0;
    }
    varto::CHarmonyApp app(argc, argv);
    parser.process(app); // an unknown option: a message and exit code 1
    varto::ELanguage language = varto::LanguageOfEnvironment();
    if (parser.isSet(QStringLiteral("lang"))) {
        const auto chosen = varto::ParseLanguage(parser.value(QStringLiteral("lang")));
        // With "--lang de" the parser is content but ParseLanguage gives nothing, so the program
        // ends with code 1 before InitInstance.
        if (!chosen) {
            std::fputs("varto: --lang takes ru or en\n", stderr);
            return 1;
        }
        language = *chosen;
    }
    varto::InstallLanguage(app, language);
    app.InitInstance();
    return 0;
}
