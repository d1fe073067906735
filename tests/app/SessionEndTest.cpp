// The window when the world around it fails: the session ends or the program is killed during a
// playback, the device stops taking messages, listing the devices takes its time.
#include "DialogTemplate.h"
#include "TestDialog.h"
#include "TestMidiSystem.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <vector>

using namespace varto;
using varto::test::CTestDlg;
using varto::test::MakeChord;

namespace {

std::vector<CChord> Cadence() {
    return {
        MakeChord(0, 3, 0, {48, 55, 64, 72}), MakeChord(3, 3, 1, {45, 53, 65, 72}),
        MakeChord(1, 4, 1, {41, 50, 62, 69}), MakeChord(4, 3, 0, {43, 55, 59, 67}),
        MakeChord(0, 3, 0, {48, 55, 64, 72}),
    };
}

void SetTempo(CTestDlg& dlg, const char* tempo) {
    QLineEdit* edit = dlg.Item<QLineEdit>(IDC_TEMPO);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(tempo));
}

// One device that takes messages until its second reset (the end of the second chord), then
// says it has stopped taking them, as a JACK port does whose server went away.
class CFailingSystem final : public CMidiSystem {
public:
    std::vector<std::string> List() override { return {"Port that goes away"}; }
    std::unique_ptr<CMidiOut> Open(int, std::string&) override { return std::make_unique<COut>(); }

private:
    class COut final : public CMidiOut {
    public:
        void Send(std::uint32_t) override {}
        void Reset() override { ++m_resets; }
        bool Lost() override { return m_resets >= 2; }

    private:
        int m_resets = 0;
    };
};

// Devices whose list is held up until the test lets it go (as by a JACK server that does not
// answer), at most ten seconds.
class CSlowListSystem final : public CMidiSystem {
public:
    std::promise<void> release;
    std::vector<std::string> List() override {
        (void)m_released.wait_for(std::chrono::seconds(10));
        return {"Slow synthesizer", "Slow port"};
    }
    bool ListMayWait() const override { return true; }
    std::unique_ptr<CMidiOut> Open(int, std::string& reason) override {
        reason = "not for playing";
        return nullptr;
    }

private:
    std::shared_future<void> m_released = release.get_future().share();
};

// The window with its real message boxes, which the other tests only record.
class CRealBoxDlg : public CTestDlg {
public:
    void ShowMessage(const QString& text, const QString& detail) override {
        CMainDlg::ShowMessage(text, detail);
    }
};

} // namespace

class CSessionEndTest : public QObject {
    Q_OBJECT

    static void Click(CTestDlg& dlg, int id) {
        QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C in the terminal (SIGINT) during a Play end
    // the window as its close button does: the device reset, then closed, then the end.
    void signalEndsTheWindowAsClosingDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalEndsTheWindowAsClosingDoes() {
        QFETCH(int, signal);
        test::CTestMidiSystem system;
        const test::CMidiSystemScope scope(system);
        CTestDlg dlg;
        dlg.UseClock(test::FakeClock());
        dlg.show();
        dlg.SetProgression(Cadence());
        SetTempo(dlg, "1");
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index == 0) // the signal comes while the first chord sounds
                QTimer::singleShot(0, &dlg, [signal] { std::raise(signal); });
        });
        QTimer::singleShot(0, &dlg, [&] { Click(dlg, IDC_PLAY); });
        QElapsedTimer clock;
        clock.start();
        const int result = dlg.DoModal();

        QCOMPARE(result, static_cast<int>(QDialog::Rejected));
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(!dlg.IsPlaying());
        QCOMPARE(system.Words().size(), std::size_t{8}); // programs, the first chord
        QVERIFY(system.events.back().reset);             // nothing left sounding
        QVERIFY(!system.deviceOpen);
    }

    // The same signals while a message box is open over the window: the box closes as its Esc
    // would, and the window ends as its close button does; the process is not left waiting for
    // OK behind a hidden window.
    void signalClosesAnOpenMessageBox_data() { signalEndsTheWindowAsClosingDoes_data(); }
    void signalClosesAnOpenMessageBox() {
        QFETCH(int, signal);
        test::CTestMidiSystem system;
        const test::CMidiSystemScope scope(system);
        CRealBoxDlg dlg;
        dlg.show();
        bool boxShown = false, boxStillOpen = false;
        QTimer::singleShot(0, &dlg, [&] {
            QTimer::singleShot(100, &dlg, [&] {
                boxShown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                std::raise(signal);
            });
            // Should the box stay, the test ends it rather than wait for ever.
            QTimer::singleShot(5000, &dlg, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxStillOpen = true;
                    box->reject();
                }
            });
            dlg.ShowMessage(QStringLiteral("Сообщение"), QString());
        });
        QElapsedTimer clock;
        clock.start();
        const int result = dlg.DoModal();
        QVERIFY(boxShown);
        QVERIFY(!boxStillOpen);
        QCOMPARE(result, static_cast<int>(QDialog::Rejected));
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(!dlg.isVisible());
    }

    // After the playback, the status line says where the device stopped taking messages.
    void statusLineTellsWhereTheDeviceStopped() {
        CFailingSystem system;
        const test::CMidiSystemScope scope(system);
        CTestDlg dlg;
        dlg.UseClock(test::FakeClock());
        dlg.show();
        dlg.SetProgression(Cadence());
        SetTempo(dlg, "999");
        Click(dlg, IDC_PLAY);
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(),
                 QStringLiteral("Устройство вывода перестало принимать сообщения (аккорд 3 из 5)"));
        // A playback that reached its device throughout ends ready, as ever.
        test::CTestMidiSystem good;
        const test::CMidiSystemScope goodScope(good);
        CTestDlg other;
        other.UseClock(test::FakeClock());
        other.show();
        other.SetProgression(Cadence());
        SetTempo(other, "999");
        Click(other, IDC_PLAY);
        QCOMPARE(other.Item<QLabel>(IDC_STATUS)->text(), QStringLiteral("Готовность"));
    }

    // The window opens while the devices are still being listed, and fills the list after.
    void windowOpensBeforeTheDeviceListIsThere() {
        CSlowListSystem system;
        const test::CMidiSystemScope scope(system);
        {
            CTestDlg dlg;
            dlg.show();
            QVERIFY(dlg.isVisible());
            QComboBox* devices = dlg.Item<QComboBox>(IDC_DEVICE);
            QCOMPARE(devices->count(), 0);
            system.release.set_value();
            QTRY_COMPARE(devices->count(), 2);
            QCOMPARE(devices->currentIndex(), 0);
            QCOMPARE(devices->itemText(1), QStringLiteral("Slow port"));
        }
    }
};

QTEST_MAIN(CSessionEndTest)
#include "SessionEndTest.moc"
