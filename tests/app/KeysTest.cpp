// The window's keys, which work on every keyboard layout: Space plays and stops (and still ticks
// a check box that has the focus), Ctrl+N generates, Ctrl+H shows and hides the sequence, Ctrl+E
// exports, F1 opens the About box; the buttons' tooltips name them.
#include "DialogTemplate.h"
#include "WindowKeys.h"
#include "WindowTest.h"
#include "model/Random.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

class CKeysTest : public test::CWindowTest {
    Q_OBJECT

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
        QApplication::setActiveWindow(m_dlg.get());
        (void)QTest::qWaitForWindowActive(m_dlg.get());
        Srand(11);
        m_dlg->SetProgression({});
        return *m_dlg;
    }
    static void Key(QWidget* focus, const QKeySequence& key) {
        focus->setFocus();
        QTest::keySequence(focus, key);
    }

private Q_SLOTS:
    // Generate, show and hide from the keyboard, whichever control has the focus.
    void generateAndShowHide() {
        CTestDlg& dlg = Open();
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        Key(dlg.GetDlgItem(IDC_TOPIC), kGenerateKey);
        QCOMPARE(generated.count(), 1);
        QVERIFY(!dlg.Progression().empty());
        Key(dlg.GetDlgItem(IDOK), kShowHideKey);
        QVERIFY(!dlg.m_strSequence.empty());
        Key(dlg.GetDlgItem(IDC_TEMPO), kShowHideKey);
        QVERIFY(dlg.m_strSequence.empty());
        Key(dlg.GetDlgItem(IDC_DEVICE), kAboutKey);
        QCOMPARE(dlg.aboutBoxes, 1);
    }

    // Space after Generate (its button has the focus) plays rather than generating again, and
    // Space while it plays stops it.
    void spacePlaysAndStops() {
        CTestDlg& dlg = Open();
        Key(dlg.GetDlgItem(IDOK), kGenerateKey);
        const std::size_t composed = dlg.Progression().size();
        const std::int16_t root = dlg.Progression().back().m_root;
        int sounded = 0;
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index < 0)
                return;
            ++sounded;
            QTest::keySequence(dlg.GetDlgItem(IDC_STOP), kPlayStopKey); // stops at once
        });
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        Key(dlg.GetDlgItem(IDOK), kPlayStopKey);
        QCOMPARE(sounded, 1);
        QCOMPARE(generated.count(), 0);
        QCOMPARE(dlg.Progression().size(), composed);
        QCOMPARE(dlg.Progression().back().m_root, root);
        QVERIFY(!dlg.IsPlaying());
        QCOMPARE(m_system.opens, 1);
    }

    void spaceStillTicksACheckBox() {
        CTestDlg& dlg = Open();
        auto* random = qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_RANDOM));
        Key(random, kPlayStopKey);
        QVERIFY(random->isChecked());
        QVERIFY(!dlg.GetDlgItem(IDC_KEY)->isEnabled()); // as a click does
        QCOMPARE(m_system.opens, 0);
    }

#ifdef VARTO_HAVE_STAFF_VIEW
    void ctrlEExports() {
        CTestDlg& dlg = Open();
        Key(dlg.GetDlgItem(IDOK), kGenerateKey);
        int asked = 0;
        CStaffPanel::Of(dlg)->SetFileChooser([&](const QStringList&, QString&) {
            ++asked;
            return QString();
        });
        Key(dlg.GetDlgItem(IDC_TOPIC), kExportKey);
        QCOMPARE(asked, 1);
    }
#endif

    void tooltipsNameTheKeys() {
        CTestDlg& dlg = Open();
        const std::pair<QWidget*, QKeySequence> tips[] = {
            {dlg.GetDlgItem(IDOK), kGenerateKey},
            {dlg.GetDlgItem(IDC_PLAY), kPlayStopKey},
            {dlg.GetDlgItem(IDC_STOP), kPlayStopKey},
            {dlg.GetDlgItem(IDC_SHOW), kShowHideKey},
            {dlg.GetDlgItem(IDC_HIDE), kShowHideKey},
            {dlg.GetDlgItem(IDC_ABOUT), kAboutKey},
#ifdef VARTO_HAVE_STAFF_VIEW
            {CStaffPanel::Of(dlg)->ExportButton(), kExportKey},
#endif
        };
        for (const auto& [control, key] : tips)
            QVERIFY2(control->toolTip().contains(key.toString(QKeySequence::NativeText)),
                     qPrintable(control->toolTip()));
    }
};

QTEST_MAIN(CKeysTest)
#include "KeysTest.moc"
