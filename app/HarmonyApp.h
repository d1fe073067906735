// The application: starts the main dialog and ends when it ends.
#pragma once

#include <QApplication>

namespace varto {

class CMainDlg;

class CHarmonyApp : public QApplication {
    Q_OBJECT
public:
    CHarmonyApp(int& argc, char** argv);

    // Runs the main dialog until it ends. Returns false: the program then ends, without a
    // message loop of its own.
    bool InitInstance();

    CMainDlg* m_pMainWnd = nullptr;
};

} // namespace varto
