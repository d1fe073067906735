// varto-screenshot FILE.png [seed]: draws the window with a freshly generated progression shown,
// as a user sees it after Generate and Show, into a PNG file.
#include "MainDlg.h"
#include "model/Random.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varto-screenshot FILE.png [seed]\n");
        return 2;
    }
    varto::Srand(argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 7u);
    varto::CMainDlg dlg;
    dlg.show();
    dlg.OnOK();
    dlg.OnShowClicked();
    QApplication::processEvents();
    const bool saved = dlg.grab().save(QString::fromLocal8Bit(argv[1]));
    return saved ? 0 : 1;
}
