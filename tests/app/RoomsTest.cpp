// The window's rooms and their keys: each room shows its own controls only, and the settings,
// the playback, the sequence box, the staff and the status line in all of them; Ctrl+1..3 and
// Ctrl+Tab choose a room, whose first control takes the focus and whose own controls come first
// on the Tab key's way. Enter in the answer line checks the answer (and composes nothing),
// elsewhere in the composing room it generates; Esc empties the answer line, and closing with an
// answer typed and not checked asks first. The dictation's buttons have keys, named in their
// tooltips.
#include "DialogTemplate.h"
#include "DictationPanel.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "TestDialog.h"
#include "TestMidiSystem.h"
#include "WindowKeys.h"
#include "model/Random.h"
#ifdef VARTO_HAVE_CHECK_PANEL
#include "CheckPanel.h"
#endif
#ifdef VARTO_HAVE_KEYBOARD_PANEL
#include "KeyboardPanel.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// The focus's way from `first` on, as Tab takes it, `count` stops long.
QList<QWidget*> TabWay(QWidget* first, int count) {
    QList<QWidget*> way{first};
    first->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        way << QApplication::focusWidget();
    }
    return way;
}

} // namespace

class CRoomsTest : public QObject {
    Q_OBJECT

    test::CTestMidiSystem m_system;
    std::unique_ptr<test::CMidiSystemScope> m_scope;
    std::unique_ptr<CTestDlg> m_dlg;
    std::unique_ptr<QTemporaryDir> m_data;

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->UseClock(test::FakeClock()); // playing and closing take no real time
        m_dlg->show();
        QApplication::setActiveWindow(m_dlg.get());
        (void)QTest::qWaitForWindowActive(m_dlg.get());
        // The fastest tempo: a chord lasts 60 ms.
        m_dlg->Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("999"));
        Srand(5);
        return *m_dlg;
    }
    // Esc where the focus is, as the keyboard sends it.
    static void EscapeOn(QWidget* control) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
    }
    static CDictationPanel& Panel(const CTestDlg& dlg) { return *CDictationPanel::Of(dlg); }
    // Generates in the dictation's room and types an answer.
    static void StartDictation(CTestDlg& dlg, const QString& answer) {
        dlg.SelectRoom(ERoom::Dictation);
        QTest::keySequence(&dlg, kGenerateKey);
        QVERIFY(!dlg.Progression().empty());
        QLineEdit* line = Panel(dlg).AnswerLine();
        line->setFocus();
        QTest::keyClicks(line, answer);
    }

private Q_SLOTS:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        m_scope = std::make_unique<test::CMidiSystemScope>(m_system);
    }
    void cleanupTestCase() { m_scope.reset(); }
    void init() {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup() {
        m_dlg.reset();
        m_system.Clear();
        m_data.reset();
    }

    // Each room shows its own controls and those every room has; the window opens in the
    // composing room, which is the window's template with the staff.
    void eachRoomShowsItsOwnControls() {
        CTestDlg& dlg = Open();
        QCOMPARE(dlg.Room(), ERoom::Exercise);
        auto* bar = dlg.findChild<QTabBar*>(QStringLiteral("roomBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->count(), 3);
        QCOMPARE(bar->tabText(0), QStringLiteral("Упражнение"));
        QCOMPARE(bar->tabText(1), QStringLiteral("Диктант"));
        QCOMPARE(bar->tabText(2), QStringLiteral("Проверка"));
        QVERIFY(bar->tabToolTip(1).contains(
            RoomKey(ERoom::Dictation).toString(QKeySequence::NativeText)));

        QWidget* answer = Panel(dlg).AnswerLine();
        QWidget* show = dlg.GetDlgItem(IDC_SHOW);
        QWidget* exportButton = CStaffPanel::Of(dlg)->ExportButton();
        QWidget* findings = dlg.findChild<QWidget*>(QStringLiteral("findingsList"));
        QWidget* input = dlg.findChild<QWidget*>(QStringLiteral("midiInputList"));
        const QList<QWidget*> everywhere = {
            dlg.GetDlgItem(IDC_TOPIC),    dlg.GetDlgItem(IDOK),       dlg.GetDlgItem(IDC_PLAY),
            dlg.GetDlgItem(IDC_SEQUENCE), dlg.GetDlgItem(IDC_STATUS), dlg.GetDlgItem(IDC_ABOUT),
            CStaffPanel::Of(dlg)->View()};
        struct CCase {
            ERoom room;
            QList<QWidget*> shown, hidden;
        };
        const CCase cases[] = {
            {ERoom::Exercise, {show, exportButton}, {answer, findings, input}},
            {ERoom::Dictation, {answer, Panel(dlg).NextButton()}, {show, exportButton, findings}},
            {ERoom::Check, {findings, input}, {answer, show, exportButton}},
        };
        for (const CCase& c : cases) {
            bar->setCurrentIndex(static_cast<int>(c.room)); // a click on its tab
            QCOMPARE(dlg.Room(), c.room);
            const int bottom = dlg.GetDlgItem(IDC_STATUS)->geometry().top();
            for (QWidget* w : everywhere + c.shown) {
                if (!w)
                    continue;
                QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
                QVERIFY2(w == dlg.GetDlgItem(IDC_STATUS) || w == dlg.GetDlgItem(IDC_ABOUT) ||
                             w->geometry().top() < bottom,
                         qPrintable(w->objectName()));
            }
            for (QWidget* w : c.hidden)
                if (w)
                    QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        }
        // The composing room at its natural size is the template's with the staff: nothing of
        // the other rooms takes room in it.
        dlg.SelectRoom(ERoom::Exercise);
        QVERIFY(dlg.NaturalSize(ERoom::Exercise).height() <
                dlg.NaturalSize(ERoom::Dictation).height());
        dlg.resize(dlg.NaturalSize());
        QCoreApplication::processEvents();
        QCOMPARE(dlg.GetDlgItem(IDC_SEQUENCE)->geometry(), dlg.MapDialogRect(5, 135, 505, 60));
        QCOMPARE(CStaffPanel::Of(dlg)->View()->y(), dlg.MapDialogRect(0, 198, 0, 0).y());
    }

    // A part that shows or hides one of its controls while another room is shown has its way
    // once its room comes.
    void aPartsOwnHidingOutlastsTheRooms() {
        CTestDlg& dlg = Open();
        QWidget* next = Panel(dlg).NextButton();
        QWidget* answer = Panel(dlg).AnswerLine();
        next->hide(); // in the composing room, where it is not shown anyway
        dlg.SelectRoom(ERoom::Dictation);
        QVERIFY(!next->isVisible());
        QVERIFY(answer->isVisible());
        dlg.SelectRoom(ERoom::Exercise);
        next->show();
        QVERIFY(!next->isVisible());
        answer->hide();
        dlg.SelectRoom(ERoom::Dictation);
        QVERIFY(next->isVisible());
        QVERIFY(!answer->isVisible());
        answer->show();
        QVERIFY(answer->isVisible());
        dlg.SelectRoom(ERoom::Check);
        QVERIFY(!answer->isVisible());
    }

    // Ctrl+1, Ctrl+2, Ctrl+3 and Ctrl+Tab choose the rooms, from whichever control; the room's
    // first control takes the focus, and Tab goes through its own controls first.
    void roomKeysAndTabOrder() {
        CTestDlg& dlg = Open();
        QSignalSpy changed(&dlg, &CMainDlg::roomChanged);
        QTest::keySequence(dlg.GetDlgItem(IDC_TEMPO), RoomKey(ERoom::Dictation));
        QCOMPARE(dlg.Room(), ERoom::Dictation);
        QCOMPARE(changed.count(), 1);
        CDictationPanel& panel = Panel(dlg);
        QCOMPARE(QApplication::focusWidget(), panel.AnswerLine());
        const QList<QWidget*> way = TabWay(panel.AnswerLine(), 4);

        QCOMPARE(way[1], static_cast<QWidget*>(panel.CheckButton()));
        QVERIFY(way.contains(static_cast<QWidget*>(panel.TonicButton())));
        QVERIFY(!way.contains(dlg.GetDlgItem(IDC_TOPIC)));

        QTest::keySequence(QApplication::focusWidget(), RoomKey(ERoom::Check));
        QCOMPARE(dlg.Room(), ERoom::Check);
        // Open a file, solve a file, its corrections and its findings (not before a file is
        // checked), the MIDI keyboard.
        QWidget* open = CCheckPanel::Of(dlg)->CheckButton();
        QCOMPARE(QApplication::focusWidget(), open);
        const QList<QWidget*> checkWay = TabWay(open, 3);
        QCOMPARE(checkWay[1], static_cast<QWidget*>(CCheckPanel::Of(dlg)->SolveButton()));
        QCOMPARE(checkWay[2]->objectName(), QStringLiteral("midiInputList"));

        QTest::keySequence(QApplication::focusWidget(), RoomKey(ERoom::Exercise));
        QCOMPARE(dlg.Room(), ERoom::Exercise);
        QCOMPARE(QApplication::focusWidget(), dlg.GetDlgItem(IDC_TOPIC));
        // The template's order in its own room: the topic, Random, the mode, ...
        const QList<QWidget*> exerciseWay = TabWay(dlg.GetDlgItem(IDC_TOPIC), 4);
        QCOMPARE(exerciseWay[1], dlg.GetDlgItem(IDC_RANDOM));

        QTest::keySequence(QApplication::focusWidget(), kNextRoomKey);
        QCOMPARE(dlg.Room(), ERoom::Dictation);
        QTest::keySequence(QApplication::focusWidget(), kNextRoomKey);
        QTest::keySequence(QApplication::focusWidget(), kNextRoomKey);
        QCOMPARE(dlg.Room(), ERoom::Exercise);
    }

    // Enter in the answer line marks the answer and keeps the exercise; Enter on a control of
    // the composing room generates, as the window always did.
    void enterChecksInTheAnswerLineAndGeneratesElsewhere() {
        CTestDlg& dlg = Open();
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        QTest::keyClick(dlg.GetDlgItem(IDC_TOPIC), Qt::Key_Return);
        QCOMPARE(generated.count(), 1);

        StartDictation(dlg, QStringLiteral("I - V - I"));
        QCOMPARE(generated.count(), 2);
        const auto composed = dlg.Progression();
        QTest::keyClick(Panel(dlg).AnswerLine(), Qt::Key_Return);
        QCOMPARE(Panel(dlg).Tries(), 1); // marked
        QCOMPARE(generated.count(), 2);  // nothing composed
        QCOMPARE(dlg.Progression().size(), composed.size());
        for (std::size_t i = 0; i < composed.size(); ++i)
            QCOMPARE(dlg.Progression()[i].m_root, composed[i].m_root);
        QCOMPARE(Panel(dlg).AnswerLine()->text(), QStringLiteral("I - V - I"));
        // Enter on a settings control of the dictation's room composes nothing either.
        QTest::keyClick(dlg.GetDlgItem(IDC_TOPIC), Qt::Key_Return);
        QCOMPARE(generated.count(), 2);
    }

    // Esc in the answer line empties it and leaves the window open; Esc elsewhere, the close
    // button or the window's end with an answer typed and not checked ask once: No keeps the
    // window and the answer, Yes closes it.
    void escapeAndClosingKeepTypedWork() {
        CTestDlg& dlg = Open();
        StartDictation(dlg, QStringLiteral("I - IV"));
        QLineEdit* line = Panel(dlg).AnswerLine();
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QVERIFY(line->text().isEmpty());
        QVERIFY(dlg.questions.isEmpty());

        QTest::keyClicks(line, QStringLiteral("I - IV - V"));
        QTest::keyClick(line, Qt::Key_Escape); // empties the line; a second Esc would close
        QTest::keyClicks(line, QStringLiteral("I - IV - V"));
        EscapeOn(dlg.GetDlgItem(IDOK));
        QCOMPARE(dlg.questions.size(), 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(line->text(), QStringLiteral("I - IV - V"));

        dlg.close(); // the close button
        QCOMPARE(dlg.questions.size(), 2);
        QVERIFY(dlg.isVisible());
        QCOMPARE(line->text(), QStringLiteral("I - IV - V"));

        dlg.answerYes = true;
        EscapeOn(dlg.GetDlgItem(IDOK));
        QCOMPARE(dlg.questions.size(), 3); // asked once, not again as the window ends
        QTRY_VERIFY(!dlg.isVisible());
    }

    // A marked answer, or none, closes without a question; one typed anew after a wrong answer
    // was marked asks again.
    void closingWithoutTypedWorkAsksNothing() {
        CTestDlg& dlg = Open();
        StartDictation(dlg, QStringLiteral("I - V - I"));
        QLineEdit* line = Panel(dlg).AnswerLine();
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(!dlg.m_hasTypedWork());
        if (!line->isReadOnly()) { // a wrong answer may be answered again
            QTest::keyClicks(line, QStringLiteral(" - I"));
            QVERIFY(dlg.m_hasTypedWork());
            line->setText(QStringLiteral("I - V - I"));
        }
        EscapeOn(dlg.GetDlgItem(IDOK));
        QVERIFY(dlg.questions.isEmpty());
        QTRY_VERIFY(!dlg.isVisible());
    }

    // Ended by the system, the window asks nothing and keeps the typed answer; the next start
    // composes the same exercise again, in the dictation's room, with the answer in its line.
    void anAnswerTheSystemInterruptedComesBack() {
        const QString file = m_data->filePath(QStringLiteral("varto.conf"));
        std::vector<int> notes;
        const auto notesOf = [](const CTestDlg& dlg) {
            std::vector<int> all;
            for (const CChord& chord : dlg.Progression())
                for (std::int16_t v = 0; v < 4; ++v)
                    all.push_back(chord.GetNote(v));
            return all;
        };
        {
            CTestDlg& dlg = Open();
            dlg.UseSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
            dlg.Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral("5"));
            StartDictation(dlg, QStringLiteral("I - IV - V"));
            notes = notesOf(dlg);
            dlg.OnSystemClose();
            QVERIFY(dlg.questions.isEmpty());
            QTRY_VERIFY(!dlg.isVisible());
            dlg.SaveSettings();
            m_dlg.reset();
        }
        Srand(99); // the draws stand elsewhere now
        m_dlg = std::make_unique<CTestDlg>();
        CTestDlg& again = *m_dlg;
        again.UseSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
        again.show();
        QTRY_COMPARE(Panel(again).AnswerLine()->text(), QStringLiteral("I - IV - V"));
        QCOMPARE(again.Room(), ERoom::Dictation);
        QCOMPARE(again.Progression().size(), 5u);
        QVERIFY(notesOf(again) == notes);
        QVERIFY(again.m_hasTypedWork());
        // Kept once: the start after it begins afresh.
        QSettings settings(file, QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("dictation/keptAnswer")));
    }

    // The dictation's keys press its buttons where its room is shown, and only there; the
    // tooltips name them.
    void dictationKeys() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        QSignalSpy played(&dlg, &CMainDlg::playbackStarted);
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        StartDictation(dlg, QStringLiteral("I - V"));
        QWidget* focus = panel.AnswerLine();

        QTest::keySequence(focus, kTonicKey);
        QCOMPARE(played.count(), 1);
        QCOMPARE(played.last().at(0).toInt(), -1); // other chords than the progression's
        QTest::keySequence(focus, kReplayKey);
        QCOMPARE(played.count(), 2);
        QCOMPARE(played.last().at(0).toInt(), 0);
        QTest::keySequence(focus, kCheckAnswerKey);
        QCOMPARE(panel.Tries(), 1);
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - V"));
        QCOMPARE(generated.count(), 1);
        // The wrong answer may be given up.
        auto* giveUp = dlg.findChild<QPushButton*>(QStringLiteral("giveUpButton"));
        QVERIFY(giveUp && giveUp->isVisible());
        QVERIFY(giveUp->toolTip().contains(kGiveUpKey.toString(QKeySequence::NativeText)));
        QTest::keySequence(focus, kGiveUpKey);
        QVERIFY(panel.GaveUp());
        QTest::keySequence(focus, kNextExerciseKey);
        QCOMPARE(generated.count(), 2);
        QCOMPARE(panel.Tries(), 0);
        QVERIFY(!panel.Checked());

        // Not in another room.
        dlg.SelectRoom(ERoom::Exercise);
        const auto plays = played.count();
        QTest::keySequence(dlg.GetDlgItem(IDC_TOPIC), kTonicKey);
        QTest::keySequence(dlg.GetDlgItem(IDC_TOPIC), kNextExerciseKey);
        QCOMPARE(played.count(), plays);
        QCOMPARE(generated.count(), 2);

        const auto names = [](QWidget* button, const QKeySequence& key) {
            return button->toolTip().contains(key.toString(QKeySequence::NativeText));
        };
        QVERIFY(names(panel.CheckButton(), kCheckAnswerKey));
        QVERIFY(names(panel.TonicButton(), kTonicKey));
        QVERIFY(names(panel.ReplayButton(), kReplayKey));
        QVERIFY(names(panel.NextButton(), kNextExerciseKey));
    }

    // Maximised, each row stays together: the answer line, the palette, the marks and the
    // findings widen with the window and the buttons at their right move with them; the rows
    // without one keep their place at the left.
    void aWideWindowKeepsEachRowTogether() {
        CTestDlg& dlg = Open();
        dlg.SelectRoom(ERoom::Dictation);
        dlg.resize(dlg.NaturalSize());
        QCoreApplication::processEvents();
        CDictationPanel& panel = Panel(dlg);
        const QRect line = panel.AnswerLine()->geometry();
        const QRect check = panel.CheckButton()->geometry();
        const QRect next = panel.NextButton()->geometry();
        const QRect statistics = panel.StatisticsButton()->geometry();
        const int more = 400;
        dlg.resize(dlg.width() + more, dlg.height());
        QCoreApplication::processEvents();
        QCOMPARE(panel.AnswerLine()->width(), line.width() + more);
        QCOMPARE(panel.CheckButton()->geometry(), check.translated(more, 0));
        QCOMPARE(check.left() - line.right(),
                 panel.CheckButton()->geometry().left() - panel.AnswerLine()->geometry().right());
        // "Ещё раз" and "Сдаюсь", where they stand beside the answer line, move with it too.
        for (const char* name : {"againButton", "giveUpButton"})
            if (auto* beside = dlg.findChild<QWidget*>(QString::fromLatin1(name)))
                QVERIFY(beside->x() > panel.AnswerLine()->geometry().right());
        QCOMPARE(panel.NextButton()->geometry(), next);
        QCOMPARE(panel.StatisticsButton()->geometry(), statistics);
        // The palette takes the width: it needs fewer rows, none beyond the window.
        const QWidget* palette = dlg.findChild<QWidget*>(QStringLiteral("palette"));
        QCOMPARE(palette->width(), dlg.MapDialogRect(0, 0, 505, 0).width() + more);
        for (QPushButton* b : panel.PaletteButtons())
            QVERIFY(b->geometry().right() < palette->width());
    }
};

QTEST_MAIN(CRoomsTest)
#include "RoomsTest.moc"
