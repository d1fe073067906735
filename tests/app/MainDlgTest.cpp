// The main window once it has opened: labels, lists, ranges, layout, the exchange of values
// between controls and settings, the clamped edit boxes, the settings switches and the status
// timer.
#include "DialogTemplate.h"
#include "StrictStyleBox.h"
#include "WindowTest.h"
#include "generator/StrictRules.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// Returns the text as stored, with any "&" mnemonic mark still in it. QAbstractButton takes in
// push buttons and check boxes alike. A control of another kind, such as a line edit or a combo
// box, gives an empty string, and so does a null pointer, since qobject_cast passes null through.
// noTextIsCutOff() relies on the empty string to skip controls without a caption.
QString TextOf(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    return {};
}

// Row order is kept, so position i in the result is the combo box's index i. An empty combo box
// gives an empty list.
QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Types into an edit box as a user does: select all, then key by key.
void Retype(QLineEdit* edit, const QString& text) {
    // Deleting first brings the box through the empty state, and then each character sends its own
    // change notification. Typing "1500" thus shows the dialog "", "1", "15", "150" and "1500",
    // and the range is exceeded at the last key. With an empty text no key follows the deletion,
    // and the box stays empty.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Open(), m_dlg and m_system come from the base class. Qt Test runs the private slots as separate
// tests and feeds clamping() once per row of clamping_data(). A failed QVERIFY or QCOMPARE returns
// from the function it stands in, so whatever a test must restore has to be restored before its
// first check.
class CMainDlgTest : public test::CWindowTest {
    Q_OBJECT

private Q_SLOTS:
    // The dialog is built but not shown, so these are the values its construction leaves. Device
    // and program stand at -1 here; listsAfterOpening() finds them at 0 and 56, so opening the
    // window is what chooses them.
    void defaultsBeforeOpening() {
        CTestDlg dlg;
        QCOMPARE(dlg.m_exercise.topic, 11);
        QCOMPARE(dlg.m_exercise.key, 0);
        QCOMPARE(dlg.m_exercise.mode, 0);
        QCOMPARE(dlg.m_exercise.meter, 0);
        QCOMPARE(dlg.m_exercise.length, 7);
        QCOMPARE(dlg.m_nTempo, 30);
        QCOMPARE(dlg.m_exercise.random, 0);
        QCOMPARE(dlg.m_nDevice, -1);
        QCOMPARE(dlg.m_nSopranoProgram, -1);
        for (int volume :
             {dlg.m_nSopranoVolume, dlg.m_nAltoVolume, dlg.m_nTenorVolume, dlg.m_nBassVolume})
            QCOMPARE(volume, 127);
        // The lists of the dialog's resources are there before it opens; the template's
        // English labels are still on.
        QCOMPARE(dlg.Item<QComboBox>(IDC_TOPIC)->count(), 12);
        // The program lists are still empty at this point and hold 128 entries once the window has
        // opened.
        QCOMPARE(dlg.Item<QComboBox>(IDC_SOPRANO_PROGRAM)->count(), 0);
        QCOMPARE(TextOf(dlg.GetDlgItem(IDC_TOPIC_LABEL)), QStringLiteral("Topic:"));
    }

    void labelsAfterOpening() {
        CTestDlg& dlg = Open();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Varto"));
        const struct {
            int id;
            const char* text;
        } labels[] = {
            {IDC_GENERATION_GROUP, "Генерация:"},
            {IDC_TOPIC_LABEL, "Трудность:"},
            {IDC_KEY_LABEL, "Тональность:"},
            {IDC_METER_LABEL, "Метр:"},
            {IDC_LENGTH_LABEL, "Число аккордов:"},
            {IDC_RANDOM, "С&лучайно:"},
            {IDOK, "&Генерация"},
            {IDC_PLAYBACK_GROUP, "Воспроизведение:"},
            {IDC_DEVICE_LABEL, "Устройство:"},
            {IDC_TEMPO_LABEL, "Темп:"},
            {IDC_PLAY, "&Воспр."},
            {IDC_STOP, "&Стоп"},
            {IDC_SHOW, "&Показать последовательность"},
            {IDC_ABOUT, "&О приложении..."},
            {IDC_HIDE, "С&крыть последовательность"},
            {IDC_SEQUENCE_LABEL, "Последовательность:"},
            {IDC_STATUS_LABEL, "Состояние:"},
            // The voices keep their names.
            {IDC_SOPRANO_LABEL, "Soprano:"},
            {IDC_ALTO_LABEL, "Alto:"},
            {IDC_TENOR_LABEL, "Tenor:"},
            {IDC_BASS_LABEL, "Basso:"},
            {IDC_STATUS, "Готовность"},
        };
        // The texts are compared with their "&" marks, so a moved or lost keyboard mnemonic fails
        // here as well. The id in the message tells which row has no control.
        for (const auto& label : labels) {
            QWidget* control = dlg.GetDlgItem(label.id);
            QVERIFY2(control, qPrintable(QString::number(label.id)));
            QCOMPARE(TextOf(control), QString::fromUtf8(label.text));
        }
        // The menu text stays English although the button for the same box is relabelled in
        // Russian.
        QCOMPARE(CMainDlg::AboutMenuText(), QStringLiteral("&About Varto..."));
    }

    void listsAfterOpening() {
        CTestDlg& dlg = Open();
        // Entries are numbered from 1 while indexes start at 0: index 6 reads "7 - ...". The topic
        // member holds the index, which is why harmonicMajorForcesDur() expects 6 for that entry.
        const QStringList topics = Items(dlg.Item<QComboBox>(IDC_TOPIC));
        QCOMPARE(topics.size(), 12);
        QCOMPARE(topics.first(), QStringLiteral("1 - Главные трезвучия"));
        QCOMPARE(topics.at(6), QStringLiteral("7 - Гармонический мажор"));
        QCOMPARE(topics.last(), QStringLiteral("12 - Полная диатоника"));
        QCOMPARE(Items(dlg.Item<QComboBox>(IDC_KEY)),
                 QStringList({"C", "Cis (Des)", "D", "Dis (Es)", "E", "F", "Fis (Ges)", "G",
                              "Gis (As)", "A", "Ais (B)", "H"}));
        QCOMPARE(Items(dlg.Item<QComboBox>(IDC_MODE)), QStringList({"dur", "moll"}));
        QCOMPARE(Items(dlg.Item<QComboBox>(IDC_METER)), QStringList({"2/4", "3/4", "4/4"}));
        // Devices in device-number order.
        QCOMPARE(Items(dlg.Item<QComboBox>(IDC_DEVICE)),
                 QStringList({"Test synthesizer", "Test port A", "Test port B"}));
        QCOMPARE(dlg.Item<QComboBox>(IDC_DEVICE)->currentIndex(), 0);
        // Opening moves the member from -1 to the first device, in step with the list's current
        // index.
        QCOMPARE(dlg.m_nDevice, 0);

        for (int id :
             {IDC_SOPRANO_PROGRAM, IDC_ALTO_PROGRAM, IDC_TENOR_PROGRAM, IDC_BASS_PROGRAM}) {
            // Here too the number in the text is one more than the index: the chosen index 56
            // shows as "57 - Trumpet", and 127, the last index, as "128 - Gunshot".
            auto* list = dlg.Item<QComboBox>(id);
            QCOMPARE(list->count(), 128);
            QCOMPARE(list->itemText(0), QStringLiteral("1 - Acoustic Grand Piano"));
            QCOMPARE(list->itemText(56), QStringLiteral("57 - Trumpet"));
            QCOMPARE(list->itemText(127), QStringLiteral("128 - Gunshot"));
            QCOMPARE(list->currentIndex(), 56);
        }
        QCOMPARE(dlg.m_nBassProgram, 56);

        // From here on the controls are held against the defaults of defaultsBeforeOpening():
        // topic 11 is the last of 12 entries, length 7 and tempo 30 appear as text. It shows that
        // opening writes the members out to the controls.
        QCOMPARE(dlg.Item<QComboBox>(IDC_TOPIC)->currentIndex(), 11);
        QCOMPARE(dlg.Item<QComboBox>(IDC_KEY)->currentIndex(), 0);
        QCOMPARE(dlg.Item<QComboBox>(IDC_MODE)->currentIndex(), 0);
        QCOMPARE(dlg.Item<QComboBox>(IDC_METER)->currentIndex(), 0);
        QCOMPARE(dlg.Item<QLineEdit>(IDC_LENGTH)->text(), QStringLiteral("7"));
        QCOMPARE(dlg.Item<QLineEdit>(IDC_TEMPO)->text(), QStringLiteral("30"));
        QVERIFY(!dlg.Item<QCheckBox>(IDC_RANDOM)->isChecked());
        for (int id : {IDC_SOPRANO_VOLUME, IDC_ALTO_VOLUME, IDC_TENOR_VOLUME, IDC_BASS_VOLUME}) {
            auto* slider = dlg.Item<QSlider>(id);
            // The slider's range starts at 1, so a volume of 0 cannot be set with it.
            QCOMPARE(slider->minimum(), 1);
            QCOMPARE(slider->maximum(), 127);
            QCOMPARE(slider->value(), 127);
        }
    }

    void noDevices() {
        // The names must be gone before Open(), which is when the device list is filled. They are
        // put back ahead of the first check, because a failing QCOMPARE would leave the function
        // and the following tests would find no devices.
        m_system.names.clear();
        CTestDlg& dlg = Open();
        m_system.names = {"Test synthesizer", "Test port A", "Test port B"};
        QCOMPARE(dlg.Item<QComboBox>(IDC_DEVICE)->count(), 0);
        // Opening sets device 0 even with an empty list. Reading the controls back then yields -1,
        // the current index of a QComboBox without entries.
        QCOMPARE(dlg.m_nDevice, 0);
        dlg.UpdateData(true);
        QCOMPARE(dlg.m_nDevice, -1); // no item chosen
    }

    void layoutFollowsTheTemplate() {
#ifdef VARTO_HAVE_STAFF_VIEW
        // Has to stand before Open(), so that it is in force while the window is being built.
        const CPlainDialogScope plain; // without the staff below the sequence box
#endif
        CTestDlg& dlg = Open();
        // Expected sizes go through the dialog's own unit conversion instead of fixed pixels, so
        // the test holds whatever font the desktop supplies.
        QCOMPARE(dlg.size(), dlg.MapDialogRect(0, 0, kMainDialogWidth, kMainDialogHeight).size());
        // The font is the desktop's, at 8 points or more, and the units come from it.
        QVERIFY(dlg.font().pointSizeF() >= 8.0);
        QCOMPARE(dlg.BaseUnits().cy, QFontMetrics(dlg.font()).height());

        for (const CDlgItem& item : MainDialogItems()) {
            // This id is not unique to one item (templateHasEveryControlOnce() exempts it too), so
            // looking up a control by it would not tell which item is meant.
            if (item.id == IDC_STATIC)
                continue;
            QWidget* control = dlg.GetDlgItem(item.id);
            // Generate makes room for the strict-style box above it.
            const int y = item.id == IDOK ? kGenerateButtonY : item.y;
            const QRect place = dlg.MapDialogRect(item.x, y, item.cx, item.cy);
            const QString what = QString::number(item.id);
            // The corner must match exactly for each kind of control; the tolerance further down
            // concerns the width alone.
            QCOMPARE(control->pos(), place.topLeft());
            if (item.kind == EItemKind::ComboBox) {
                QCOMPARE(control->width(), place.width()); // its height is the closed box's
                continue;
            }
            QCOMPARE(control->height(), place.height());
            // Labels may be wider than the template where a Russian text needs it, never
            // narrower.
            if (item.kind == EItemKind::Static || item.kind == EItemKind::CheckBox)
                QVERIFY2(control->width() >= place.width(), qPrintable(what));
            else
                QCOMPARE(control->width(), place.width());
        }
    }

    // A later addition gets a band below the sequence box: what lies below moves down, the
    // window grows, the template's layout above stays.
    void aBandBelowTheSequenceBox() {
#ifdef VARTO_HAVE_STAFF_VIEW
        const CPlainDialogScope plain;
#endif
        CTestDlg& dlg = Open();
        const QRect topic = dlg.GetDlgItem(IDC_TOPIC)->geometry();
        const QRect box = dlg.GetDlgItem(IDC_SEQUENCE)->geometry();
        // The argument is the full height in dialog units by which the things below move. The
        // sequence box ends at 135 + 60 = 195; the returned band starts 3 units lower, at 198, and
        // is 100 - 3 = 97 high, which keeps a gap between box and band.
        const QRect band = dlg.InsertBandBelowSequence(100);
        QCOMPARE(band, QRect(5, 198, 505, 97));
        // The window grows by the whole 100 units, not by the 97 usable ones.
        QCOMPARE(dlg.size(),
                 dlg.MapDialogRect(0, 0, kMainDialogWidth, kMainDialogHeight + 100).size());
        QCOMPARE(dlg.GetDlgItem(IDC_TOPIC)->geometry(), topic);
        QCOMPARE(dlg.GetDlgItem(IDC_SEQUENCE)->geometry(), box);
        // The button stood at 200 and is now at 300; the status text has moved by the same 100, to
        // 323.
        QCOMPARE(dlg.GetDlgItem(IDC_SHOW)->pos(), dlg.MapDialogRect(5, 300, 250, 12).topLeft());
        QCOMPARE(dlg.GetDlgItem(IDC_STATUS)->pos(), dlg.MapDialogRect(50, 323, 280, 8).topLeft());

        auto* added = new QLabel(QStringLiteral("staff"));
        // PlaceControl() takes dialog units and makes the dialog the label's parent. Qt deletes
        // children with their parent, so the bare new needs no matching delete.
        dlg.PlaceControl(added, band.x(), band.y(), band.width(), band.height());
        QCOMPARE(added->parentWidget(), &dlg);
        QCOMPARE(added->geometry(), dlg.MapDialogRect(5, 198, 505, 97));
        // The coordinates are places in the layout as it is now, so y is 300 and not the
        // template's 200.
        dlg.MoveControl(IDC_SHOW, 5, 300, 160, 12);
        QCOMPARE(dlg.GetDlgItem(IDC_SHOW)->geometry(), dlg.MapDialogRect(5, 300, 160, 12));
        // A second band goes below the first addition's: it lies below the sequence box too.
        dlg.InsertBandBelowSequence(20);
        // The label moves from 198 to 198 + 20 = 218 and frees the space directly under the box
        // for the new band.
        QCOMPARE(added->pos(), dlg.MapDialogRect(5, 218, 505, 97).topLeft());
    }

    // In every room: no text is cut off, and no control reaches into another.
    void noTextIsCutOff() {
        CTestDlg& dlg = Open();
        // Direct children share the dialog's coordinate system, so their geometries can be
        // compared with one another; a nested widget's geometry is relative to its own parent. The
        // list is gathered once, and visibility decides in each room which of its controls count.
        const QList<QWidget*> controls =
            dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (int room = 0; room < kRoomCount; ++room) {
            if (!dlg.HasRoom(static_cast<ERoom>(room)))
                continue;
            dlg.SelectRoom(static_cast<ERoom>(room));
            const QString in = QStringLiteral(" (room %1)").arg(room);
            for (QWidget* control : controls) {
                const QString text = TextOf(control);
                // Controls of different rooms may occupy the same place, so hidden ones have to be
                // left out here and in the overlap check.
                if (text.isEmpty() || !control->isVisible())
                    continue;
                const QFontMetrics metrics(control->font());
                // The "&" marks a mnemonic and is not drawn as a character. Counting its width
                // would fail captions that do fit.
                const int textWidth =
                    metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
                QVERIFY2(textWidth <= control->width(), qPrintable(text + in));
                QVERIFY2(metrics.height() <= control->height(), qPrintable(text + in));
            }
            // Where a label grew, it still does not reach into a neighbour.
            for (QWidget* a : controls) {
                // Group boxes are frames around other controls and overlap them by design.
                if (qobject_cast<QGroupBox*>(a) || !a->isVisible())
                    continue;
                for (QWidget* b : controls) {
                    if (a == b || qobject_cast<QGroupBox*>(b) || !b->isVisible())
                        continue;
                    // QRect::intersects() needs a shared pixel, so controls that merely touch
                    // pass.
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + QLatin1Char(' ') + b->objectName() + in));
                }
            }
        }
        dlg.SelectRoom(ERoom::Exercise);
        // The widest topic shows whole in the opened list.
        auto* topics = dlg.Item<QComboBox>(IDC_TOPIC);
        const QFontMetrics metrics(topics->font());
        int widest = 0;
        for (const QString& topic : Items(topics))
            widest = std::max(widest, metrics.horizontalAdvance(topic));
        // The list's view may be wider than the closed box, so its own minimum width is what
        // counts here, not the width of the combo box.
        QVERIFY2(
            topics->view()->minimumWidth() >= widest,
            qPrintable(QStringLiteral("%1 < %2").arg(topics->view()->minimumWidth()).arg(widest)));
    }

    // Reading stops at an edit box that holds no integer; what was read before it stays.
    void exchangeStopsAtANonNumericEdit() {
        CTestDlg& dlg = Open();
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(3);
        dlg.Item<QSlider>(IDC_ALTO_VOLUME)->setValue(40);
        {
            // Without the blocker the change notification would report the bad text at once, as
            // clampingANonNumericText() shows, and the single message expected below could not be
            // put down to UpdateData().
            const QSignalBlocker quiet(dlg.GetDlgItem(IDC_TEMPO));
            dlg.Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("fast"));
        }
        {
            // Blocked as well, so that 12 can reach the member through UpdateData() alone. The
            // blanks around the number are accepted.
            const QSignalBlocker quiet(dlg.GetDlgItem(IDC_LENGTH));
            dlg.Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral(" 12 "));
        }
        // Differs from what the label shows, so reading the label back into the member would be
        // noticed.
        dlg.m_strStatus = "not read back";
        QVERIFY(!dlg.UpdateData(true));
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Введите целое число.")});
        // Topic, alto volume and length carry the new values, so they are read before the tempo.
        // The tempo keeps 30, since a failed read does not touch its member. Moving the tempo
        // earlier in the exchange would change this result.
        QCOMPARE(dlg.m_exercise.topic, 3);
        QCOMPARE(dlg.m_nAltoVolume, 40);
        QCOMPARE(dlg.m_exercise.length, 12);
        QCOMPARE(dlg.m_nTempo, 30);
        QCOMPARE(dlg.m_strStatus, std::string("not read back"));
        // The focus goes to the offending box, where the user can correct it straight away.
        QCOMPARE(dlg.focusWidget(), dlg.GetDlgItem(IDC_TEMPO));
    }

    // Writing back sets a text only where it differs, so the sequence box keeps its formats.
    void writeBackLeavesUnchangedTextsAlone() {
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        dlg.m_strSequence = "I - V7 - I";
        dlg.UpdateData(false);
        // Counting from 0, the text "I - V7 - I" has "V" at 4 and "7" at 5. The cursor from 5 to 6
        // therefore takes in just the "7", and SetSel(4, 6) below selects "V7".
        QTextCursor cursor(box->document());
        cursor.setPosition(5);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        QTextCharFormat lowered;
        lowered.setBaselineOffset(-20);
        cursor.mergeCharFormat(lowered);
        dlg.SetSel(4, 6);

        // The status alone changes now. If the sequence were set again as plain text, the lowered
        // "7" and the selection would both be lost.
        dlg.m_strStatus = "Генерация (прошло 3 сек.)";
        dlg.UpdateData(false);
        QCOMPARE(box->textCursor().selectionStart(), 4);
        QCOMPARE(box->textCursor().selectionEnd(), 6);
        // QTextCursor::charFormat() describes the character before the cursor, so position 6 is
        // the one that reads the format of the "7" at 5.
        cursor.setPosition(6);
        QCOMPARE(cursor.charFormat().baselineOffset(), -20.0);
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(), QStringLiteral("Генерация (прошло 3 сек.)"));
    }

    // The rows give the text typed, the text the box then shows and the value the member then has.
    // Both boxes share the range 1 to 999, so one set of rows serves them, told apart by the
    // control's id.
    void clamping_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("member");
        for (int edit : {IDC_LENGTH, IDC_TEMPO}) {
            const char* name = edit == IDC_LENGTH ? "length" : "tempo";
            // The default of the member in question, which it must still have after the box has
            // been emptied.
            const int before = edit == IDC_LENGTH ? 7 : 30;
            QTest::addRow("%s 1500", name) << edit << "1500"
                                           << "999" << 999;
            QTest::addRow("%s 0", name) << edit << "0"
                                        << "1" << 1;
            QTest::addRow("%s 12", name) << edit << "12"
                                         << "12" << 12;
            QTest::addRow("%s 999", name) << edit << "999"
                                          << "999" << 999;
            // An empty box is left empty instead of being filled with 1. Otherwise a user who
            // clears the box to type a new number would find a digit already there.
            QTest::addRow("%s empty", name) << edit << ""
                                            << "" << before;
        }
    }
    void clamping() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, member);
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QLineEdit>(edit);
        Retype(box, typed);
        QCOMPARE(box->text(), shown);
        QCOMPARE(edit == IDC_LENGTH ? dlg.m_exercise.length : dlg.m_nTempo, member);
        // Clamping is silent; a message is reserved for text that is not a number.
        QVERIFY(dlg.messages.isEmpty());
    }

    // "-" on its way to "-5" is no integer yet: the user is told, and the box goes back to the
    // last good number.
    void clampingANonNumericText() {
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QLineEdit>(IDC_LENGTH);
        Retype(box, QStringLiteral("x"));
        // Exactly one message: neither the emptied box before the "x" nor the write-back of "7"
        // after it adds another.
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Введите целое число.")});
        QCOMPARE(dlg.m_exercise.length, 7);
        QCOMPARE(box->text(), QStringLiteral("7"));
    }

    // The first change notification of each edit box comes while the dialog opens and is not
    // clamped, even out of range; the next one is.
    void firstNotificationIsIgnored() {
        // Built by hand because the two members have to be set between construction and show(). It
        // is kept in m_dlg like a dialog from Open().
        m_dlg = std::make_unique<CTestDlg>();
        CTestDlg& dlg = *m_dlg;
        dlg.m_exercise.length = 1500;
        dlg.m_nTempo = 0;
        dlg.show();
        QCOMPARE(dlg.Item<QLineEdit>(IDC_LENGTH)->text(), QStringLiteral("1500"));
        QCOMPARE(dlg.m_exercise.length, 1500);
        QCOMPARE(dlg.Item<QLineEdit>(IDC_TEMPO)->text(), QStringLiteral("0"));
        QCOMPARE(dlg.m_nTempo, 0);

        // End drops a possible selection and puts the caret last, so the next key appends: "1500"
        // becomes "15001". That still fits a 16-bit number, so it is read as an integer and
        // clamped to 999 instead of being refused.
        QTest::keyClick(dlg.GetDlgItem(IDC_LENGTH), Qt::Key_End);
        QTest::keyClick(dlg.GetDlgItem(IDC_LENGTH), Qt::Key_1);
        QCOMPARE(dlg.Item<QLineEdit>(IDC_LENGTH)->text(), QStringLiteral("999"));
        QCOMPARE(dlg.m_exercise.length, 999);
    }

    void spinButtonsStepWithinTheRange() {
        CTestDlg& dlg = Open();
        auto* spin = dlg.GetDlgItem(IDC_LENGTH_SPIN);
        auto* edit = dlg.Item<QLineEdit>(IDC_LENGTH);
        // Finds the upper arrow by position, two pixels below the top edge at half the width.
        // childAt() returns null where no child lies, hence the check before the click.
        QWidget* up = spin->childAt(spin->width() / 2, 2);
        QVERIFY(up);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("8"));
        QCOMPARE(dlg.m_exercise.length, 8);
        // The arrow keys in the edit box step the same value as the buttons: from 8 down twice
        // gives 6.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(dlg.m_exercise.length, 6);
        // At both ends a step changes nothing: 999 does not wrap round to 1, nor 1 to 999.
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999"));
        QTest::keyClick(dlg.GetDlgItem(IDC_TEMPO), Qt::Key_Up);
        QCOMPARE(dlg.Item<QLineEdit>(IDC_TEMPO)->text(), QStringLiteral("999"));
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("1"));
        QTest::keyClick(dlg.GetDlgItem(IDC_TEMPO), Qt::Key_Down);
        QCOMPARE(dlg.m_nTempo, 1);
    }

    void randomSettingsSwitch() {
        CTestDlg& dlg = Open();
        auto* random = dlg.Item<QCheckBox>(IDC_RANDOM);
        // The settings that the random box locks. The topic stays open to choice, and so do the
        // length's arrows, although the edit box they belong to is disabled.
        const int four[] = {IDC_KEY, IDC_MODE, IDC_METER, IDC_LENGTH};
        QTest::mouseClick(random, Qt::LeftButton);
        QCOMPARE(dlg.m_exercise.random, 1);
        for (int id : four)
            QVERIFY2(!dlg.GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(dlg.GetDlgItem(IDC_LENGTH_SPIN)->isEnabled());
        QVERIFY(dlg.GetDlgItem(IDC_TOPIC)->isEnabled());
        QTest::mouseClick(random, Qt::LeftButton);
        QCOMPARE(dlg.m_exercise.random, 0);
        for (int id : four)
            QVERIFY(dlg.GetDlgItem(id)->isEnabled());
    }

    // "Строгий стиль" stands below "Случайно", starts cleared, and while checked Generate
    // composes in the strict style; random settings leave it as it is.
    void strictStyleBox() {
        CTestDlg& dlg = Open();
        // The box is no template item and has no control id, so it is found by its object name.
        auto* strict = dlg.findChild<QCheckBox*>(QStringLiteral("strictStyleBox"));
        QVERIFY(strict);
        QCOMPARE(strict->text(), QString::fromUtf8("Строгий стиль"));
        QVERIFY(!strict->isChecked());
        QCOMPARE(dlg.m_exercise.style, kStyleRulebook);
        auto* random = dlg.Item<QCheckBox>(IDC_RANDOM);
        // Just the corner of the mapped rectangle is used; the 1 by 1 size is a filler.
        QCOMPARE(strict->pos(),
                 dlg.MapDialogRect(kStrictStyleBoxX, kStrictStyleBoxY, 1, 1).topLeft());
        QCOMPARE(strict->x(), random->x());
        QVERIFY(strict->y() >= random->geometry().bottom());
        QVERIFY(dlg.GetDlgItem(IDOK)->y() >= strict->geometry().bottom());
        // Generate was moved down to make room for the box and must still lie inside the group's
        // frame.
        const QRect group = dlg.GetDlgItem(IDC_GENERATION_GROUP)->geometry();
        QVERIFY(group.contains(dlg.GetDlgItem(IDOK)->geometry()));

        QTest::mouseClick(strict, Qt::LeftButton);
        QCOMPARE(dlg.m_exercise.style, kStyleStrict);
        // With random settings on, the runs below can come out with different settings. Mode,
        // meter and length are therefore read from m_exercise after each OnOK(), not remembered
        // from before the loop.
        QTest::mouseClick(random, Qt::LeftButton);
        for (int run = 0; run < 3; ++run) {
            dlg.OnOK();
            QVERIFY(strict->isChecked());
            const auto& prog = dlg.Progression();
            QCOMPARE(static_cast<int>(prog.size()), static_cast<int>(dlg.m_exercise.length));
            // Holds a pointer into the dialog's progression. It is built anew in each round
            // because the next OnOK() may replace the chords it points to.
            const CLeadingContext context{prog.data(), static_cast<int>(prog.size()),
                                          dlg.m_exercise.mode, dlg.m_exercise.meter};
            // Each chord is tested within the whole progression; a mask of 0 means that no strict
            // rule is broken there.
            for (int i = 0; i < context.count; ++i)
                QCOMPARE(FindStrictFaultMask(context, i), CStrictMask{0});
        }
        QTest::mouseClick(strict, Qt::LeftButton);
        QCOMPARE(dlg.m_exercise.style, kStyleRulebook);
        // The dialog's exchange of values covers the box both ways.
        dlg.m_exercise.style = kStyleStrict;
        dlg.UpdateData(false);
        QVERIFY(strict->isChecked());
        // Clearing the box may already reach the member by its own signal. The member is set back
        // to strict afterwards, so that the last check can succeed through UpdateData(true) alone.
        strict->setChecked(false);
        dlg.m_exercise.style = kStyleStrict;
        QVERIFY(dlg.UpdateData(true));
        QCOMPARE(dlg.m_exercise.style, kStyleRulebook);
    }

    // Harmonic major is a topic of major keys: choosing it sets "dur" and locks the mode list;
    // any other topic unlocks it.
    void harmonicMajorForcesDur() {
        CTestDlg& dlg = Open();
        auto* topic = dlg.Item<QComboBox>(IDC_TOPIC);
        auto* mode = dlg.Item<QComboBox>(IDC_MODE);
        // Starts from the other mode, so that the change to "dur" can be seen.
        mode->setCurrentIndex(1); // moll
        topic->setFocus();
        // Stops one entry short and leaves the last step to the keyboard. QComboBox sends
        // activated() for a user's choice but not for setCurrentIndex(), so the key press reaches
        // a handler of either signal.
        topic->setCurrentIndex(5);
        QTest::keyClick(topic, Qt::Key_Down); // to "7 - Гармонический мажор", as a user does
        QCOMPARE(topic->currentIndex(), 6);
        QCOMPARE(dlg.m_exercise.topic, 6);
        // The member has to follow along with the list, since the exercise is composed from the
        // members.
        QCOMPARE(dlg.m_exercise.mode, 0);
        QCOMPARE(mode->currentText(), QStringLiteral("dur"));
        QVERIFY(!mode->isEnabled());
        QTest::keyClick(topic, Qt::Key_Down);
        QCOMPARE(dlg.m_exercise.topic, 7);
        QVERIFY(mode->isEnabled());

        // Each switch decides by its own condition: the random box unlocks the mode list even
        // at harmonic major.
        topic->setCurrentIndex(5);
        QTest::keyClick(topic, Qt::Key_Down);
        QVERIFY(!mode->isEnabled());
        auto* random = dlg.Item<QCheckBox>(IDC_RANDOM);
        // The first click disables the mode list with the other three settings, the second enables
        // them again without asking for the topic. Random ends cleared, with harmonic major still
        // chosen.
        QTest::mouseClick(random, Qt::LeftButton);
        QTest::mouseClick(random, Qt::LeftButton);
        QVERIFY(mode->isEnabled());
    }

    // Calls OnTimer() directly, so no real seconds pass. Timer 1 shows generating and timer 2
    // playing, and both advance the same counter: the first tick of timer 2 shows 2 seconds
    // because timer 1 has already counted one.
    void statusTimer() {
        CTestDlg& dlg = Open();
        auto* status = dlg.Item<QLabel>(IDC_STATUS);
        dlg.OnTimer(1);
        QCOMPARE(status->text(), QStringLiteral("Генерация (прошло 1 сек.)"));
        dlg.OnTimer(2);
        QCOMPARE(status->text(), QStringLiteral("Проигрывание (прошло 2 сек.)"));
        dlg.OnTimer(7); // not ours: nothing counts
        QCOMPARE(dlg.m_nSeconds, 2);
        // A very long playback stops at the largest count instead of turning negative.
        dlg.m_nSeconds = 32766;
        dlg.OnTimer(2);
        dlg.OnTimer(2);
        QCOMPARE(dlg.m_nSeconds, 32767);
        QCOMPARE(status->text(), QStringLiteral("Проигрывание (прошло 32767 сек.)"));
    }

    void aboutFromButtonAndMenu() {
        CTestDlg& dlg = Open();
        QTest::mouseClick(dlg.GetDlgItem(IDC_ABOUT), Qt::LeftButton);
        // The command is compared without its low four bits: 0x0013 becomes 0x0010 and opens the
        // box too, while 0xF060 stays different. With the button's click that makes three boxes.
        dlg.OnSysCommand(0x0010);
        dlg.OnSysCommand(0x0013); // the low four bits are the system's
        dlg.OnSysCommand(0xF060); // another command of the menu
        QCOMPARE(dlg.aboutBoxes, 3);
    }
};

// A class with Q_OBJECT that is defined in a .cpp file needs its moc file included after it, or
// its meta-object is missing when the program is linked.
QTEST_MAIN(CMainDlgTest)
#include "MainDlgTest.moc"
