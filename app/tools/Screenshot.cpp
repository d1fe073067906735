// varto-screenshot FILE.png [seed [topic key mode length]]: draws the window as a user sees it
// after Generate and Show, into a PNG file. topic is 1..12, key 0..11 (0 = C), mode 0 dur or
// 1 moll.
#include "MainDlg.h"
#include "model/Random.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varto-screenshot FILE.png [seed [topic key mode length]]\n");
        return 2;
    }
    auto number = [&](int i, long fallback) { return argc > i ? std::strtol(argv[i], nullptr, 10) : fallback; };
    varto::Srand(static_cast<std::uint32_t>(number(2, 7)));
    varto::CMainDlg dlg;
    dlg.m_nTopic = static_cast<int>(number(3, 12)) - 1;
    dlg.m_nKey = static_cast<int>(number(4, 0));
    dlg.m_nMode = static_cast<int>(number(5, 0));
    dlg.m_nLength = static_cast<std::int16_t>(number(6, 7));
    dlg.show();
    dlg.OnOK();
    dlg.OnShowClicked();
    QApplication::processEvents();
    return dlg.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
