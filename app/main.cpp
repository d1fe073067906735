// varto: the window.
#include "HarmonyApp.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

#ifndef VARTO_VERSION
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
}

// --help and --version answer without a display.
bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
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
    app.InitInstance();
    return 0;
}
