// A chord held on a MIDI keyboard, named in the window: the input chooser lists the inputs when
// it is opened, keys arrive from the port's own thread, and the label shows the chord read in the
// window's key and mode.
#include "KeyboardPanel.h"
#include "DialogTemplate.h"
#include "WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// The ports as a test sets them: a list of names, and the hook of every input opened.
struct CFakePorts {
    std::vector<std::string> names;
    std::vector<std::string> refused; // these cannot be opened
    int listed = 0;
    std::vector<MidiKeyHook> hooks;
    int open = 0;

    struct CInput : CMidiIn {
        explicit CInput(int& count) : m_count(count) { ++m_count; }
        ~CInput() override { --m_count; }
        int& m_count;
    };

    void Install(CKeyboardPanel& panel) {
        panel.SetInputs(
            [this] {
                ++listed;
                return names;
            },
            [this](const std::string& name, MidiKeyHook hook,
                   std::string& reason) -> std::unique_ptr<CMidiIn> {
                for (const std::string& r : refused)
                    if (r == name) {
                        reason = "the input port " + name + " is gone";
                        return nullptr;
                    }
                hooks.push_back(std::move(hook));
                return std::make_unique<CInput>(open);
            });
    }
};

// Plays the keys on a thread of its own, as the port library does, and lets the window take
// them.
void Play(const MidiKeyHook& hook, const std::vector<int>& notesOn) {
    std::thread port([&] {
        for (const int n : notesOn)
            hook({0, n < 0 ? -n : n, n > 0});
    });
    port.join();
    QCoreApplication::sendPostedEvents();
}

} // namespace

class CKeyboardPanelTest : public test::CWindowTest {
    Q_OBJECT

    CFakePorts m_ports;

    CKeyboardPanel& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
        m_dlg->SelectRoom(ERoom::Check); // the keyboard's room
        CKeyboardPanel* panel = CKeyboardPanel::Of(*m_dlg);
        Q_ASSERT(panel);
        m_ports.Install(*panel);
        return *panel;
    }
    void Choose(CKeyboardPanel& panel, const QString& name) {
        panel.RefreshInputs();
        const int row = panel.InputList()->findText(name);
        QVERIFY(row > 0);
        panel.InputList()->setCurrentIndex(row);
        panel.ChooseInput(row);
    }

private Q_SLOTS:
    void initTestCase() {
        CWindowTest::initTestCase();
        QStandardPaths::setTestModeEnabled(true);
    }
    void cleanup() {
        CWindowTest::cleanup();
        QCOMPARE(m_ports.open, 0); // the window closed its input
        m_ports = {};
    }

    // The chooser and the label stand below the sequence box, overlapping nothing; nothing is
    // listed before the chooser is opened.
    void theBandBelowTheSequenceBox() {
        CKeyboardPanel& panel = Open();
        const QRect sequence = m_dlg->GetDlgItem(IDC_SEQUENCE)->geometry();
        QVERIFY(panel.InputList()->geometry().top() >= sequence.bottom());
        QVERIFY(!panel.InputList()->geometry().intersects(panel.ChordLabel()->geometry()));
        for (QWidget* other : m_dlg->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (other != panel.InputList() && other->isVisible() &&
                other->geometry().intersects(panel.InputList()->geometry()) &&
                !other->isAncestorOf(panel.InputList()) && qobject_cast<QLabel*>(other) == nullptr)
                QFAIL(qPrintable(QStringLiteral("overlaps ") + other->objectName()));
        QCOMPARE(panel.InputList()->count(), 1);
        QCOMPARE(panel.InputList()->itemText(0), QStringLiteral("(нет)"));
        QVERIFY(panel.ChordLabel()->text().isEmpty());
        QCOMPARE(m_ports.listed, 0);
    }

    // No inputs at all: the list holds "(нет)" alone, and nobody is told anything.
    void noInputsIsNoError() {
        CKeyboardPanel& panel = Open();
        panel.InputList()->showPopup();
        panel.InputList()->hidePopup();
        QCOMPARE(m_ports.listed, 1);
        QCOMPARE(panel.InputList()->count(), 1);
        QVERIFY(m_dlg->messages.isEmpty());
    }

    // Four keys from the port's thread: the chord's symbol in the window's key; a new key or
    // mode names it again; no chord and too many notes are said so.
    void theHeldChordIsNamed() {
        m_ports.names = {"Keyboard:port 0", "Other:port 0"};
        CKeyboardPanel& panel = Open();
        Choose(panel, QStringLiteral("Keyboard:port 0"));
        QCOMPARE(m_ports.hooks.size(), std::size_t{1});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("Сыграйте аккорд из четырёх звуков"));
        auto* key = m_dlg->Item<QComboBox>(IDC_KEY);
        auto* mode = m_dlg->Item<QComboBox>(IDC_MODE);
        key->setCurrentIndex(0);
        mode->setCurrentIndex(0);
        Play(m_ports.hooks[0], {43, 59, 62, 65});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("Аккорд: V7"));
        Play(m_ports.hooks[0], {-43, -59, -62, -65, 45, 52, 60, 69});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("Аккорд: VI"));
        key->setCurrentIndex(9);
        mode->setCurrentIndex(1);
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("Аккорд: I"));
        Play(m_ports.hooks[0], {-45, -52, -60, -69, 48, 50, 52, 53});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("не аккорд курса"));
        Play(m_ports.hooks[0], {55});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("больше четырёх звуков"));
    }

    // Another input closes the first; keys still on their way from it count no more. "(нет)"
    // closes the input.
    void changingTheInput() {
        m_ports.names = {"A", "B"};
        CKeyboardPanel& panel = Open();
        Choose(panel, QStringLiteral("A"));
        Play(m_ports.hooks[0], {48, 55, 64});
        Choose(panel, QStringLiteral("B"));
        QCOMPARE(m_ports.open, 1);
        Play(m_ports.hooks[0], {72});
        QCOMPARE(panel.Chord().HeldCount(), 0);
        Play(m_ports.hooks[1], {48, 55, 64, 72});
        QCOMPARE(panel.ChordLabel()->text(), QStringLiteral("Аккорд: I"));
        panel.InputList()->setCurrentIndex(0);
        panel.ChooseInput(0);
        QCOMPARE(m_ports.open, 0);
        QVERIFY(panel.ChordLabel()->text().isEmpty());
    }

    // An input that cannot be opened says why in the label; one that went away stays listed
    // while it is chosen.
    void anInputThatCannotBeOpened() {
        m_ports.names = {"Gone"};
        m_ports.refused = {"Gone"};
        CKeyboardPanel& panel = Open();
        Choose(panel, QStringLiteral("Gone"));
        QCOMPARE(panel.ChordLabel()->text(),
                 QStringLiteral("Вход не открывается: the input port Gone is gone"));
        QVERIFY(m_dlg->messages.isEmpty());
        m_ports.names.clear();
        panel.RefreshInputs();
        QCOMPARE(panel.InputList()->currentText(), QStringLiteral("Gone"));
    }
};

QTEST_MAIN(CKeyboardPanelTest)
#include "KeyboardPanelTest.moc"
