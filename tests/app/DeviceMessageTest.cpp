// When the built-in synthesizer cannot open, Play says so with the audio drivers it tried and
// what the user can do; the synthesizer's own reason comes with it as details. Other devices
// keep the plain message with their reason.
#include "DeviceMessage.h"
#include "DialogTemplate.h"
#include "WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

// Checks what the user is told when Play cannot open an output device. One part feeds failure
// reasons straight to AudioDriversTried and compares the driver names it extracts. The other makes
// the recorded system refuse to open, clicks Play in a real dialog and compares the message, the
// details and the advice, first for the built-in synthesizer and then for a port.
class CDeviceMessageTest : public test::CWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void driversTried_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("drivers");
        // The list ends at its own closing bracket, so the bracketed text that follows adds no
        // driver.
        QTest::newRow("three") << "no audio output can be opened (audio drivers tried: alsa, "
                                  "pulseaudio, sdl2) (fluidsynth: error: Couldn't open the device)"
                               << QStringList{"alsa", "pulseaudio", "sdl2"};
        QTest::newRow("the one chosen")
            << "no audio output can be opened (audio drivers tried: jack)" << QStringList{"jack"};
        // A reason without a driver list gives an empty result, not an error.
        QTest::newRow("none named") << "no SoundFont found (set VARTO_SOUNDFONT)" << QStringList{};
        // Without a closing bracket the names run to the end of the text.
        QTest::newRow("cut short")
            << "audio drivers tried: alsa, oss" << QStringList{"alsa", "oss"};
    }
    void driversTried() {
        QFETCH(QString, reason);
        QFETCH(QStringList, drivers);
        QCOMPARE(AudioDriversTried(reason.toStdString()), drivers);
    }

    void theBuiltInSynthesizerSaysWhatToDo() {
        CTestDlg dlg;
        dlg.show();
        dlg.SetProgression({test::MakeChord(0, 3, 0, {48, 55, 64, 72})});
        m_system.failOpen = true;
        m_system.failReason = "no audio output can be opened (audio drivers tried: alsa, "
                              "pulseaudio) (fluidsynth: error: Couldn't open the audio device)";
        QCOMPARE(dlg.Item<QComboBox>(IDC_DEVICE)->currentIndex(), 0);
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Невозможно открыть устройство вывода")});
        QCOMPARE(dlg.details, QStringList{QString::fromStdString(m_system.failReason)});
        QCOMPARE(dlg.advices.size(), 1);
        const QString advice = dlg.advices.front();
        // The driver names are looked for as one joined string, so their order and separator
        // matter too.
        for (const char* part : {"alsa, pulseaudio", "другое устройство", "VARTO_AUDIO_DRIVER",
                                 "fluid-soundfont-gm", "VARTO_SOUNDFONT"})
            QVERIFY2(advice.contains(QString::fromUtf8(part)), qPrintable(advice));
        QVERIFY(!advice.contains(QStringLiteral("Couldn't"))); // the details stay details

        // A port that cannot open keeps the plain message.
        dlg.Item<QComboBox>(IDC_DEVICE)->setCurrentIndex(1);
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        // The second failure adds a message but no advice: the advice belongs to the synthesizer
        // at index 0, and the port at index 1 gets none.
        QCOMPARE(dlg.messages.size(), 2);
        QCOMPARE(dlg.advices.size(), 1);
        m_system.Clear();
    }
};

QTEST_MAIN(CDeviceMessageTest)
#include "DeviceMessageTest.moc"
