/*
 * Runs the main dialog modally from the stack, exposing its pointer just for the time the dialog
 * runs.
 */
#include "HarmonyApp.h"

#include "MainDlg.h"
#include "WindowSettings.h"

#include <QSettings>

namespace varto {

CHarmonyApp::CHarmonyApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CHarmonyApp::InitInstance() {
    CMainDlg dlg;
    dlg.UseSettings(OpenUserSettings());
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

} // namespace varto
