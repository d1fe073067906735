// varto-screenshot FILE.png [seed [topic key mode length [chord]]]: draws the window as a user
// sees it after Generate and Show (and, given a chord number from 1, with that chord's symbol
// selected and the chord highlighted on the staff, as during Play), into a PNG file, in the
// language the locale chooses (LANG=en_US.UTF-8: English). topic is
// 1..12, key 0..11 (0 = C), mode 0 dur or 1 moll. varto-screenshot FILE.png about: draws the
// About box. With VARTO_SCREENSHOT_ANSWER set, the window after that answer was checked
// (VARTO_SCREENSHOT_GIVE_UP=1: and given up).
// varto-screenshot FILE.png statistics: the statistics window of the history.
// VARTO_SCREENSHOT_ROOM=exercise|dictation|check: the window in that room (without a progression
// shown in the dictation); VARTO_SCREENSHOT_MAXIMISED=1: the window as large as the screen's free
// area; VARTO_SCREENSHOT_POINT_SIZE=11: an 11-point desktop face;
// VARTO_SCREENSHOT_FIRST_START=1: the window as it first opens, nothing generated;
// VARTO_SCREENSHOT_STYLE=rulebook: composed by the rulebook instead of in the strict style.
// VARTO_SCREENSHOT_SOLVE=bass|soprano: the exercise solved again from that voice, as the context
// menu's "Решить по басу" does. VARTO_SCREENSHOT_CHECK=FILE: that file checked in the checking
// room (VARTO_SCREENSHOT_CORRECTIONS=1: with its corrections shown).
#include "AboutBox.h"
#ifdef VARTO_HAVE_CHECK_PANEL
#include "CheckPanel.h"
#endif
#include "DialogTemplate.h"
#include "Language.h"
#include "MainDlg.h"
#include "SolveAction.h"
#ifdef VARTO_HAVE_DICTATION
#include "DictationPanel.h"
#ifdef VARTO_HAVE_HISTORY
#include "StatisticsDialog.h"
#include "dictation/History.h"
#endif

#include <QLineEdit>
#endif
#include "model/Random.h"
#include "output/Notation.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // VARTO_SCREENSHOT_POINT_SIZE=11: a desktop with a larger face.
    if (const double points = qEnvironmentVariable("VARTO_SCREENSHOT_POINT_SIZE").toDouble();
        points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    // The window's language as the program chooses it: LANG=en_US.UTF-8 for English.
    varto::InstallLanguage(app, varto::LanguageOfEnvironment());
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: varto-screenshot FILE.png [seed [topic key mode length [chord]]]\n"
                     "       varto-screenshot FILE.png about\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    if (argc > 2 && std::strcmp(argv[2], "about") == 0) {
        varto::CAboutBox about;
        about.show();
        QApplication::processEvents();
        return about.grab().save(file) ? 0 : 1;
    }
#if defined(VARTO_HAVE_DICTATION) && defined(VARTO_HAVE_HISTORY)
    if (argc > 2 && std::strcmp(argv[2], "statistics") == 0) {
        varto::CHistory::COpened opened = varto::CHistory::Open(varto::CHistory::DefaultPath());
        varto::CStatisticsDialog statistics(*opened.history);
        // VARTO_SCREENSHOT_FIRST_START=1: at the size it first opens with.
        if (qEnvironmentVariable("VARTO_SCREENSHOT_FIRST_START") != QLatin1String("1"))
            statistics.resize(statistics.sizeHint().expandedTo(QSize(720, 640)));
        statistics.show();
        QApplication::processEvents();
        return statistics.grab().save(file) ? 0 : 1;
    }
#endif
    auto number = [&](int i, long fallback) {
        return argc > i ? std::strtol(argv[i], nullptr, 10) : fallback;
    };
    varto::Srand(static_cast<std::uint32_t>(number(2, 7)));
    varto::CMainDlg dlg;
    dlg.m_exercise.topic = static_cast<int>(number(3, 12)) - 1;
    dlg.m_exercise.key = static_cast<int>(number(4, 0));
    dlg.m_exercise.mode = static_cast<int>(number(5, 0));
    dlg.m_exercise.length = static_cast<std::int16_t>(number(6, 7));
    // The style of a first start (strict), or VARTO_SCREENSHOT_STYLE=rulebook.
    dlg.m_exercise.style = qgetenv("VARTO_SCREENSHOT_STYLE") == "rulebook"
                               ? varto::kStyleRulebook
                               : varto::kStyleSetting.initial;
    dlg.show();
    const QByteArray room = qgetenv("VARTO_SCREENSHOT_ROOM");
    if (room == "dictation")
        dlg.SelectRoom(varto::ERoom::Dictation);
    else if (room == "check")
        dlg.SelectRoom(varto::ERoom::Check);
    if (qEnvironmentVariableIntValue("VARTO_SCREENSHOT_MAXIMISED"))
        dlg.setGeometry(dlg.screen()->availableGeometry());
    const bool firstStart = qEnvironmentVariableIntValue("VARTO_SCREENSHOT_FIRST_START") != 0;
    if (!firstStart)
        dlg.OnOK();
#ifdef VARTO_HAVE_DICTATION
    // VARTO_SCREENSHOT_ANSWER="I - IV - ...": the window after that answer was checked (the
    // result goes into the history of XDG_DATA_HOME); VARTO_SCREENSHOT_GIVE_UP=1: given up after
    // it.
    if (const char* answer = std::getenv("VARTO_SCREENSHOT_ANSWER")) {
        varto::CDictationPanel* panel = varto::CDictationPanel::Of(dlg);
        panel->AnswerLine()->setText(QString::fromUtf8(answer));
        panel->OnCheckClicked();
        // VARTO_SCREENSHOT_GIVE_UP=1: and then "Сдаюсь", the progression shown.
        if (qEnvironmentVariable("VARTO_SCREENSHOT_GIVE_UP") == QLatin1String("1"))
            panel->OnGiveUpClicked();
    } else
#endif
        if (!firstStart && dlg.Room() != varto::ERoom::Dictation)
        dlg.OnShowClicked();
    if (const QByteArray solve = qgetenv("VARTO_SCREENSHOT_SOLVE"); !solve.isEmpty()) {
        const int voice = solve == "soprano" ? 3 : 0;
        std::vector<int> notes;
        for (const varto::CChord& c : dlg.Progression())
            notes.push_back(c.GetNote(static_cast<std::int16_t>(voice)));
        varto::SolveGivenLine(dlg, voice, notes);
    }
#ifdef VARTO_HAVE_CHECK_PANEL
    if (const QString path = qEnvironmentVariable("VARTO_SCREENSHOT_CHECK"); !path.isEmpty()) {
        varto::CCheckPanel* panel = varto::CCheckPanel::Of(dlg);
        panel->CheckFile(path);
        if (qEnvironmentVariableIntValue("VARTO_SCREENSHOT_CORRECTIONS"))
            panel->ShowCorrections(true);
    }
#endif
    if (const long chord = number(7, 0); chord > 0) {
        const std::u32string text = varto::DecodeUtf8(dlg.m_strSequence);
        varto::CCharRange range{0, 0};
        int pos = 0;
        for (long i = 0; i < chord; ++i) {
            range = varto::SymbolRangeAt(text, pos);
            pos = range.last + 3;
        }
        dlg.GetDlgItem(varto::IDC_STOP)->setFocus();
        dlg.SetSel(range.first, range.last);
        emit dlg.chordSounding(static_cast<int>(chord - 1));
    }
    // The device list may come a little later, from another thread.
    QElapsedTimer waited;
    waited.start();
    const auto* devices = qobject_cast<QComboBox*>(dlg.GetDlgItem(varto::IDC_DEVICE));
    while (devices->count() == 0 && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return dlg.grab().save(file) ? 0 : 1;
}
