#include "HarmonyApp.h"

#include "MainDlg.h"

namespace varto {

CHarmonyApp::CHarmonyApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CHarmonyApp::InitInstance() {
    CMainDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

} // namespace varto
