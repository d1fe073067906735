// The window's settings between runs: every setting comes back as it was left, a first start
// shows the defaults, a device that is gone falls back to the first, a damaged file is ignored
// value by value, and the context menu's "Настройки по умолчанию" restores the defaults.
#include "DialogTemplate.h"
#include "StaffPanel.h"
#include "WindowSettings.h"
#include "WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// What a user sees of the settings: the controls' values.
struct CShown {
    int topic, key, mode, meter;
    QString length;
    bool random;
    int style;
    QString device;
    int programs[4], volumes[4]; // soprano first
    QString tempo;

    bool operator==(const CShown& o) const {
        return topic == o.topic && key == o.key && mode == o.mode && meter == o.meter &&
               length == o.length && random == o.random && style == o.style && device == o.device &&
               std::equal(programs, programs + 4, o.programs) &&
               std::equal(volumes, volumes + 4, o.volumes) && tempo == o.tempo;
    }
};

constexpr int kProgramIds[4] = {IDC_SOPRANO_PROGRAM, IDC_ALTO_PROGRAM, IDC_TENOR_PROGRAM,
                                IDC_BASS_PROGRAM};
constexpr int kVolumeIds[4] = {IDC_SOPRANO_VOLUME, IDC_ALTO_VOLUME, IDC_TENOR_VOLUME,
                               IDC_BASS_VOLUME};

CShown Shown(const CTestDlg& d) {
    CShown s{};
    s.topic = d.Item<QComboBox>(IDC_TOPIC)->currentIndex();
    s.key = d.Item<QComboBox>(IDC_KEY)->currentIndex();
    s.mode = d.Item<QComboBox>(IDC_MODE)->currentIndex();
    s.meter = d.Item<QComboBox>(IDC_METER)->currentIndex();
    s.length = d.Item<QLineEdit>(IDC_LENGTH)->text();
    s.random = d.Item<QCheckBox>(IDC_RANDOM)->isChecked();
    s.style = d.m_exercise.style;
    s.device = d.Item<QComboBox>(IDC_DEVICE)->currentText();
    for (int v = 0; v < 4; ++v) {
        s.programs[v] = d.Item<QComboBox>(kProgramIds[v])->currentIndex();
        s.volumes[v] = d.Item<QSlider>(kVolumeIds[v])->value();
    }
    s.tempo = d.Item<QLineEdit>(IDC_TEMPO)->text();
    return s;
}

const CShown kDefaults = {11,
                          0,
                          0,
                          0,
                          QStringLiteral("7"),
                          false,
                          kStyleStrict, // a first start is in the strict style
                          QStringLiteral("Test synthesizer"),
                          {56, 56, 56, 56},
                          {127, 127, 127, 127},
                          QStringLiteral("30")};

// What `run` writes on standard error, caught through a pipe.
QString StandardErrorOf(const std::function<void()>& run) {
    std::fflush(stderr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const int saved = dup(2);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[1]);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(pipeEnds[0]);
    return QString::fromLocal8Bit(text);
}

} // namespace

class CSettingsTest : public test::CWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString File() const { return m_dir->filePath(QStringLiteral("varto.conf")); }

    // A dialog that keeps its settings in the test's file, opened.
    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->UseSettings(std::make_unique<QSettings>(File(), QSettings::IniFormat));
        // The closing window's last events take no real time.
        m_dlg->UseClock(test::FakeClock());
        m_dlg->show();
        return *m_dlg;
    }
    // Ends it as the user does, by its close button, through the modal loop.
    void CloseByUser() {
        m_dlg->hide();
        QTimer::singleShot(0, m_dlg.get(), [this] { m_dlg->close(); });
        m_dlg->DoModal();
        m_dlg.reset();
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void firstStartShowsTheDefaults() {
        QVERIFY(Shown(Open()) == kDefaults);
        QCOMPARE(m_dlg->m_nDevice, 0);
    }

    // Every setting, changed in the controls, is there again at the next start; so is the
    // window's size.
    void everySettingComesBack() {
        CTestDlg& d = Open();
        d.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(3);
        d.Item<QComboBox>(IDC_KEY)->setCurrentIndex(5);
        d.Item<QComboBox>(IDC_MODE)->setCurrentIndex(1);
        d.Item<QComboBox>(IDC_METER)->setCurrentIndex(1);
        d.Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral("12"));
        d.Item<QCheckBox>(IDC_RANDOM)->click();
        // The strict style of a first start turned off: the rulebook is kept as saved.
        if (auto* strict = d.findChild<QCheckBox*>(QStringLiteral("strictStyleBox")))
            strict->click();
        else
            d.m_exercise.style = kStyleRulebook;
        d.Item<QComboBox>(IDC_DEVICE)->setCurrentIndex(2);
        for (int v = 0; v < 4; ++v) {
            d.Item<QComboBox>(kProgramIds[v])->setCurrentIndex(10 * (v + 1));
            d.Item<QSlider>(kVolumeIds[v])->setValue(50 + 10 * v);
        }
        d.Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("90"));
        d.findChild<CStaffPanel*>()->SetKeyChoice(CKeyChoice{true, false}); // Ges dur, es moll
        d.resize(d.NaturalSize() + QSize(40, 30));
        const CShown before = Shown(d);
        const QSize size = d.size();
        CloseByUser();

        CTestDlg& again = Open();
        QVERIFY(Shown(again) == before);
        QCOMPARE(Shown(again).device, QStringLiteral("Test port B"));
        QCOMPARE(again.m_nDevice, 2);
        QCOMPARE(again.m_nTempo, 90);
        QCOMPARE(again.m_exercise.length, 12);
        QCOMPARE(again.m_nBassProgram, 40);
        QCOMPARE(again.size(), size);
        QCOMPARE(again.m_exercise.style, kStyleRulebook);
        QVERIFY(again.findChild<CStaffPanel*>()->KeyChoice() == (CKeyChoice{true, false}));
        QVERIFY(again.m_exercise.spelling == (CKeyChoice{true, false})); // one value with the rest
        if (auto* strict = again.findChild<QCheckBox*>(QStringLiteral("strictStyleBox")))
            QVERIFY(!strict->isChecked());
        // Random settings are on: the settings they draw are disabled, as after a click.
        QVERIFY(!again.GetDlgItem(IDC_KEY)->isEnabled());
    }

    // The spelling is a field of the exercise settings, kept under "generate/"; a file that
    // kept it beside the staff is still read.
    void theSpellingOfAnEarlierFileIsRead() {
        {
            QSettings file(File(), QSettings::IniFormat);
            file.setValue(QStringLiteral("staff/dis_moll"), 1);
        }
        CTestDlg& d = Open();
        QVERIFY(d.m_exercise.spelling == (CKeyChoice{false, true}));
        QVERIFY(d.findChild<CStaffPanel*>()->KeyChoice() == (CKeyChoice{false, true}));
        CloseByUser();
        QSettings file(File(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("generate/dis_moll")).toInt(), 1);
        QVERIFY(!file.contains(QStringLiteral("staff/dis_moll")));
    }

    // The device is kept by name: the list may have changed meanwhile.
    void aDeviceIsFoundByItsNameAndAGoneOneFallsBack() {
        {
            QSettings file(File(), QSettings::IniFormat);
            file.setValue(QStringLiteral("play/device"), QStringLiteral("Test port A"));
        }
        m_system.names = {"Test synthesizer", "New port", "Test port A"};
        QCOMPARE(Open().m_nDevice, 2);
        m_dlg.reset();
        m_system.names = {"Test synthesizer", "Test port B"};
        QCOMPARE(Open().m_nDevice, 0);
        QCOMPARE(Shown(*m_dlg).device, QStringLiteral("Test synthesizer"));
        m_system.names = {"Test synthesizer", "Test port A", "Test port B"};
        m_dlg.reset();
        // A list that comes later, from another thread: the device is chosen when it is there.
        m_system.listMayWait = true;
        CTestDlg& later = Open();
        QTRY_COMPARE(later.Item<QComboBox>(IDC_DEVICE)->count(), 3);
        QCOMPARE(later.m_nDevice, 1);
        QCOMPARE(Shown(later).device, QStringLiteral("Test port A"));
    }

    // Bytes that are no settings file, and values out of range or of the wrong kind: each value
    // that cannot be used keeps its default, those that can are used.
    void aDamagedFileIsIgnored_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("tempo"); // the tempo that shows, where the file has one
        static const char binary[] = "\x00\xff\xfe[[\x01=\x02\n\x00garbage";
        QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1) << 30;
        QTest::newRow("out of range") << QByteArray("[generate]\ntopic=99\nkey=-1\nmode=7\n"
                                                    "length=0\nrandom=2\nstyle=9\n[play]\n"
                                                    "tempo=1000\nsoprano_velocity=0\n"
                                                    "bass_program=128\n[window]\n"
                                                    "geometry=@ByteArray(nonsense)\n")
                                      << 30;
        QTest::newRow("wrong kinds") << QByteArray("[generate]\ntopic=twelve\nlength=7.5\n"
                                                   "[play]\ntempo=@Variant(\\0\\0\\0\\x7f)\n"
                                                   "device=@ByteArray(\\xff)\n")
                                     << 30;
        QTest::newRow("some good values") << QByteArray("[generate]\ntopic=abc\n[play]\n"
                                                        "tempo=120\n")
                                          << 120;
    }
    void aDamagedFileIsIgnored() {
        QFETCH(QByteArray, contents);
        QFETCH(int, tempo);
        {
            QFile file(File());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        CShown expected = kDefaults;
        expected.tempo = QString::number(tempo);
        CTestDlg& d = Open();
        QVERIFY(Shown(d) == expected);
        QVERIFY(d.size().width() >= d.minimumWidth());
        CloseByUser(); // and writing it anew works
        QVERIFY(Shown(Open()) == expected);
    }

    void anUnreadableFileIsIgnored() {
        QVERIFY(QDir().mkpath(File())); // a folder where the file should be
        QVERIFY(Shown(Open()) == kDefaults);
        // Settings that cannot be saved are said on standard error, once a run.
        const QString said = StandardErrorOf([this] {
            CloseByUser();
            Open();
            CloseByUser();
        });
        QCOMPARE(said.count(QStringLiteral("cannot save the settings to ")), 1);
        QVERIFY(said.contains(File()));
    }

    // A geometry cut short, or one smaller than the window can be, is no size the user chose:
    // the window opens at its own size, and saves that.
    void aGeometryBelowTheLeastSizeIsIgnored() {
        CTestDlg& first = Open();
        first.resize(first.minimumSize());
        const QByteArray small = first.saveGeometry();
        m_dlg.reset();
        for (const QByteArray& geometry : {small.left(small.size() - 8), small}) {
            {
                QSettings settings(File(), QSettings::IniFormat);
                settings.setValue(QStringLiteral("window/geometry"), geometry);
            }
            CTestDlg& d = Open();
            QVERIFY(d.width() >= d.minimumWidth());
            QVERIFY(d.height() >= d.minimumHeight());
            QVERIFY(d.width() > 300);
            CloseByUser();
        }
    }

    void theContextMenuRestoresTheDefaults() {
        CTestDlg& d = Open();
        d.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(6); // harmonic major: the mode disabled
        d.OnTopicChanged();
        d.Item<QCheckBox>(IDC_RANDOM)->click();
        d.Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("200"));
        d.Item<QSlider>(IDC_ALTO_VOLUME)->setValue(3);
        d.Item<QComboBox>(IDC_DEVICE)->setCurrentIndex(1);
        d.findChild<CStaffPanel*>()->SetKeyChoice(CKeyChoice{true, true});
        d.resize(d.NaturalSize() + QSize(50, 50));

        QMenu* menu = d.CreateContextMenu();
        QAction* defaults = menu->findChild<QAction*>(QStringLiteral("defaultSettings"));
        QVERIFY(defaults);
        QCOMPARE(defaults->text(), QStringLiteral("Настройки по умолчанию"));
        defaults->trigger();
        delete menu;
        QVERIFY(Shown(d) == kDefaults);
        QCOMPARE(d.m_nTempo, 30);
        QCOMPARE(d.m_nAltoVolume, 127);
        QVERIFY(d.findChild<CStaffPanel*>()->KeyChoice() == CKeyChoice{});
        QVERIFY(d.GetDlgItem(IDC_KEY)->isEnabled());
        QVERIFY(d.GetDlgItem(IDC_MODE)->isEnabled());
        QCOMPARE(d.size(), d.NaturalSize());
    }
};

QTEST_MAIN(CSettingsTest)
#include "SettingsTest.moc"
