// The window's small parts: reading numbers from edit boxes, dialog units, the About box.
#include "AboutBox.h"
#include "DataExchange.h"
#include "DialogTemplate.h"
#include "DialogUnits.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace varto;

class CPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Closing the About box closes the last window. Without this, Qt would ask the application to
    // quit, which could disturb the boxes opened after it.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The accepted range is that of a signed 16-bit number, with blanks allowed around it but not
    // inside. In the refused rows the value column is a filler that the test does not look at.
    void parseDialogShort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "7" << true << 7;
        QTest::newRow("blanks around") << " \t12  " << true << 12;
        QTest::newRow("minus") << "-5" << true << -5;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("largest") << "32767" << true << 32767;
        QTest::newRow("smallest") << "-32768" << true << -32768;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blank") << "  " << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("letters after") << "12abc" << false << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0;
        // One past the largest value must be refused, not wrapped round to -32768. The next row is
        // too long even for a 64-bit integer.
        QTest::newRow("too large") << "32768" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
        QTest::newRow("too small") << "-32769" << false << 0;
    }
    void parseDialogShort() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        // 42 is no row's value, so it shows whether a refused text has left the member alone.
        std::int16_t member = 42;
        QCOMPARE(ParseDialogShort(text.toStdString(), member), accepted);
        QCOMPARE(static_cast<int>(member), accepted ? value : 42);
    }

    void dialogUnits() {
        QCOMPARE(MulDiv(7, 3, 4), 5);   // 5.25
        QCOMPARE(MulDiv(5, 3, 2), 8);   // 7.5 rounds up
        QCOMPARE(MulDiv(-5, 3, 2), -8); // and away from zero below it
        const CDialogBaseUnits units{7, 15};
        // Horizontal units are quarters of the base width and vertical ones eighths of the base
        // height: 517 * 7 / 4 = 904.75 gives 905, and 237 * 15 / 8 = 444.375 gives 444.
        QCOMPARE(MapDialogRect(units, 0, 0, 517, 237), QRect(0, 0, 905, 444));
        // Controls that meet in the template meet on the screen: the length edit (75, 33 wide)
        // and its arrows at 109 leave the one unit of gap they have there, no more.
        const QRect edit = MapDialogRect(units, 75, 65, 33, 12);
        const QRect spin = MapDialogRect(units, 109, 65, 11, 12);
        // QRect::right() is the last pixel inside, hence the + 1. The edit box ends at 108 * 7 / 4
        // = 189 and the arrows start at 190.75, rounded to 191, which leaves 2 pixels.
        QCOMPARE(spin.left() - (edit.right() + 1),
                 DialogUnitsToPixelsX(units, 109) - DialogUnitsToPixelsX(units, 108));
        // Edges are converted, not widths. The right edge 255 gives 446.25, so 446; the left edge
        // 9 plus a separately rounded width of 438 would end at 447, one pixel too far.
        const QRect show = MapDialogRect(units, 5, 200, 250, 12);
        QCOMPARE(show.right() + 1, DialogUnitsToPixelsX(units, 255));
    }

    void templateHasEveryControlOnce() {
        QList<int> ids;
        for (const CDlgItem& item : MainDialogItems())
            if (item.id != IDC_STATIC) {
                QVERIFY2(!ids.contains(item.id), qPrintable(QString::number(item.id)));
                ids << item.id;
            }
        QCOMPARE(ids.size(), 40);
        QCOMPARE(RelabelOrder().size(), std::size_t{17});
        // A relabelled id must belong to a template item that is shown; the first half of the
        // condition guards the pointer used in the second.
        for (int id : RelabelOrder())
            QVERIFY(FindMainDialogItem(id) && FindMainDialogItem(id)->shown);
    }

    // The About box opens with its four lines, and any number of times; OK, Esc and the close
    // button each end it.
    void aboutBox_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("OK") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close button") << 2;
    }
    void aboutBox() {
        QFETCH(int, how);
        for (int round = 0; round < 2; ++round) {
            CAboutBox about;
            // Queued before exec(), because exec() does not return until the box is closed. The
            // timer fires inside its event loop and ends the box from there.
            QTimer::singleShot(0, &about, [&] {
                QCOMPARE(about.Line(0), QStringLiteral("Varto, версия " VARTO_VERSION));
                for (int line = 1; line < 4; ++line)
                    QVERIFY(!about.Line(line).isEmpty());
                if (how == 0)
                    QTest::mouseClick(about.findChild<QPushButton*>(), Qt::LeftButton);
                else if (how == 1)
                    QTest::keyClick(&about, Qt::Key_Escape);
                else
                    about.close();
            });
            // Esc and the close button both count as rejection; the OK button alone accepts.
            QCOMPARE(about.exec(), how == 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
            for (QLabel* label : about.findChildren<QLabel*>())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
        }
    }
};

QTEST_MAIN(CPartsTest)
#include "PartsTest.moc"
