// The fixture of the window's Qt tests: the recording MIDI system installed for the whole test
// case, a window opened by the test (`Open`) and closed after each test with the system's
// recordings cleared. A test case derives from it; one that needs more set-up or clean-up
// defines the slot again and calls the fixture's first.
#pragma once

#include "TestDialog.h"
#include "TestMidiSystem.h"

#include <QApplication>
#include <QObject>
#include <QTest>

#include <memory>

namespace varto::test {

class CWindowTest : public QObject {
    Q_OBJECT

protected:
    CTestMidiSystem m_system;
    std::unique_ptr<CMidiSystemScope> m_scope;
    std::unique_ptr<CTestDlg> m_dlg;

    // A new window, shown.
    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
        return *m_dlg;
    }
    static void Click(CTestDlg& dlg, int id) {
        QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton);
    }

protected Q_SLOTS:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        m_scope = std::make_unique<CMidiSystemScope>(m_system);
    }
    void cleanupTestCase() { m_scope.reset(); }
    void cleanup() {
        m_dlg.reset();
        m_system.Clear();
    }
};

} // namespace varto::test
