// The module `varto-print`: worksheets drawn with Qt for a program that does not link Qt
// itself (varto-cli). Loaded at the first worksheet, so that the other commands map none of
// Qt's libraries.
#include "engrave/ScoreImage.h"
#include "engrave/Worksheet.h"
#include "output/Module.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

VARTO_MODULE_DEFINE_VERSION()

namespace {

// Qt draws text only inside an application object; a program without one gets one here, on
// the offscreen platform unless the environment names another, so no display is needed.
void EnsureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "varto";
    static char* argv[] = {name, nullptr};
    // Qt's remarks about the desktop it does not have (no runtime folder, no session) are not
    // the user's concern when a PDF file is all that is made.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "varto-cli: %s\n", qPrintable(text));
    });
    // Kept to the end of the process, as the module is: never torn down while exiting.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

bool WriteSheet(const varto::CWorksheet& sheet, const std::string& path, bool answers,
                std::string& error) {
    EnsureGuiApplication();
    return varto::WriteWorksheetPdf(path, sheet, answers, error);
}

bool WriteImage(const varto::CScore& score, const std::string& path, std::string& error) {
    EnsureGuiApplication();
    return varto::WriteScoreImage(score, path, error);
}

const varto::CPrintApi kApi = {&WriteSheet, &WriteImage};

} // namespace

VARTO_MODULE_EXPORT const varto::CPrintApi* varto_print_api() {
    return &kApi;
}
