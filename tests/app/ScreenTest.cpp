// The window on screens of every size: it opens within the screen's free area, every control
// can be reached (scrolled to where the window is smaller than its controls), and the room the
// window has beyond its natural size goes to the sequence box and the staff. Run on several
// offscreen screens (tests/app/screens), at twice the scale and with a larger desktop font.
#include "DialogTemplate.h"
#include "WindowTest.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#include "StaffView.h"
#endif

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// Every control a user works with: the template's and those added below the sequence box.
QList<QWidget*> Controls(const CTestDlg& dlg) {
    QList<QWidget*> controls;
    for (const CDlgItem& item : MainDialogItems())
        if (item.id != IDC_STATIC)
            controls << dlg.GetDlgItem(item.id);
#ifdef VARTO_HAVE_STAFF_VIEW
    controls << CStaffPanel::Of(dlg)->View() << CStaffPanel::Of(dlg)->ExportButton();
#endif
    return controls;
}

// The part of the window that shows its controls (without its own scroll bars).
QRect ViewOf(const CTestDlg& dlg) {
    QRect view = dlg.rect();
    if (auto* bar = dlg.findChild<QScrollBar*>(QStringLiteral("windowVScroll")); bar->isVisible())
        view.setRight(bar->geometry().left() - 1);
    if (auto* bar = dlg.findChild<QScrollBar*>(QStringLiteral("windowHScroll")); bar->isVisible())
        view.setBottom(bar->geometry().top() - 1);
    return view;
}

QRect InWindow(const CTestDlg& dlg, const QWidget* control) {
    return QRect(control->mapTo(&dlg, QPoint(0, 0)), control->size());
}

void Grab(QWidget& widget, const QString& name) {
    // For a look at what the tests saw: VARTO_TEST_GRAB_DIR=folder.
    const QString dir = qEnvironmentVariable("VARTO_TEST_GRAB_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class CScreenTest : public test::CWindowTest {
    Q_OBJECT

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
        (void)QTest::qWaitForWindowExposed(m_dlg.get());
        QCoreApplication::processEvents();
        return *m_dlg;
    }

private Q_SLOTS:
    // However large the desktop's face and scale, the window fits the screen's free area, and
    // every control comes into view when it takes the focus.
    void everyControlCanBeReached() {
        CTestDlg& dlg = Open();
        const QRect area = dlg.screen()->availableGeometry();
        QVERIFY2(area.contains(dlg.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(dlg.frameGeometry().width())
                                .arg(dlg.frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        Grab(dlg, QStringLiteral("opened"));
        const bool fits = dlg.size() == dlg.NaturalSize();
        for (QWidget* control : Controls(dlg)) {
            QVERIFY(control->isVisible());
            dlg.EnsureVisible(control);
            const QRect place = InWindow(dlg, control);
            const QRect view = ViewOf(dlg);
            const QString what = control->objectName();
            // A control larger than the view shows its beginning at least.
            if (place.width() <= view.width() && place.height() <= view.height()) {
                QVERIFY2(view.contains(place), qPrintable(what));
            } else
                QVERIFY2(view.contains(place.topLeft()), qPrintable(what));
            if (fits)
                QVERIFY2(dlg.rect().contains(place), qPrintable(what));
        }
        // Tabbing to the last control scrolls it into view too.
        QWidget* about = dlg.GetDlgItem(IDC_ABOUT);
        about->setFocus(Qt::TabFocusReason);
        QVERIFY(ViewOf(dlg).contains(InWindow(dlg, about)));
    }

    // A larger window: the template's layout stays as it was at the top, the sequence box and
    // the staff take the room, what lies below them moves down, About stays at the right edge.
    void extraRoomGoesToTheSequenceAndTheStaff() {
        CTestDlg& dlg = Open();
        const QSize natural = dlg.NaturalSize();
        dlg.resize(natural);
        QCoreApplication::processEvents();
        QWidget* sequence = dlg.GetDlgItem(IDC_SEQUENCE);
        const QRect topic = dlg.GetDlgItem(IDC_TOPIC)->geometry();
        const QRect playing = dlg.GetDlgItem(IDC_PLAYBACK_GROUP)->geometry();
        const QRect box = sequence->geometry();
        const QRect show = dlg.GetDlgItem(IDC_SHOW)->geometry();
        const QRect about = dlg.GetDlgItem(IDC_ABOUT)->geometry();
        QCOMPARE(box, dlg.MapDialogRect(5, 135, 505, 60));
#ifdef VARTO_HAVE_STAFF_VIEW
        CStaffView* staff = CStaffPanel::Of(dlg)->View();
        const QRect band = staff->geometry();
        QCOMPARE(band.height(), staff->sizeHint().height());
        const double space = staff->Canvas()->Layout().space;
#endif

        const QSize more(240, 180);
        dlg.resize(natural + more);
        QCoreApplication::processEvents();
        Grab(dlg, QStringLiteral("larger"));
        QCOMPARE(dlg.GetDlgItem(IDC_TOPIC)->geometry(), topic);
        QCOMPARE(dlg.GetDlgItem(IDC_PLAYBACK_GROUP)->geometry(), playing);
        QCOMPARE(sequence->geometry().topLeft(), box.topLeft());
        QCOMPARE(sequence->width(), box.width() + more.width());
        QVERIFY(sequence->height() > box.height());
        int grown = sequence->height() - box.height();
#ifdef VARTO_HAVE_STAFF_VIEW
        QCOMPARE(staff->width(), band.width() + more.width());
        QVERIFY(staff->height() > band.height());
        QVERIFY(staff->Canvas()->Layout().space > space); // the staff itself is larger
        QCOMPARE(staff->y(), band.y() + grown);
        grown += staff->height() - band.height();
#endif
        QCOMPARE(grown, more.height());
        QCOMPARE(dlg.GetDlgItem(IDC_SHOW)->geometry(), show.translated(0, grown));
        QCOMPARE(dlg.GetDlgItem(IDC_ABOUT)->geometry(), about.translated(more.width(), grown));
        QVERIFY(ViewOf(dlg) == dlg.rect()); // no scroll bars
    }

    // A shorter window: the sequence box gives up its height first, down to one line; then the
    // staff, down to the height at which its figures can still be read; below that the window
    // scrolls, and the status row stays at its bottom.
    void aShortWindowShrinksTheSequenceAndTheStaffThenScrolls() {
        CTestDlg& dlg = Open();
        const QSize natural = dlg.NaturalSize();
        dlg.resize(natural);
        QCoreApplication::processEvents();
        QWidget* sequence = dlg.GetDlgItem(IDC_SEQUENCE);
        const QRect box = sequence->geometry();
        auto* vertical = dlg.findChild<QScrollBar*>(QStringLiteral("windowVScroll"));
        dlg.resize(natural.width(), natural.height() - 20);
        QCoreApplication::processEvents();
        QCOMPARE(sequence->height(), box.height() - 20);
        QVERIFY(!vertical->isVisible());
#ifdef VARTO_HAVE_STAFF_VIEW
        CStaffView* staff = CStaffPanel::Of(dlg)->View();
        const int tall = staff->height();
        dlg.resize(natural.width(), natural.height() - box.height());
        QCoreApplication::processEvents();
        QVERIFY(sequence->height() >= QFontMetrics(sequence->font()).lineSpacing());
        QVERIFY(staff->height() < tall);
#endif
        dlg.resize(natural.width(), natural.height() / 2);
        QCoreApplication::processEvents();
        Grab(dlg, QStringLiteral("short"));
        QVERIFY(vertical->isVisible());
        QVERIFY(vertical->maximum() > 0);
        const int seqShortest = sequence->height();
#ifdef VARTO_HAVE_STAFF_VIEW
        const int legible = staff->height();
        QVERIFY(legible > staff->HeightAtScale(CStaffView::kMinScale));
        QVERIFY(staff->Canvas()->Layout().space >= 0.8 * staff->Canvas()->NaturalSpace() - 0.5);
#endif
        // A wheel turn that no control takes (over a label, say) scrolls the window; the status
        // row stays where it was.
        QWidget* status = dlg.GetDlgItem(IDC_STATUS);
        const QRect statusPlace = status->geometry();
        QVERIFY(ViewOf(dlg).contains(statusPlace));
        const QPoint at = dlg.GetDlgItem(IDC_TOPIC_LABEL)->geometry().center();
        QWheelEvent wheel(at, dlg.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&dlg, &wheel);
        QVERIFY(vertical->value() > 0);
        QCOMPARE(dlg.GetDlgItem(IDC_TOPIC)->y(),
                 dlg.MapDialogRect(75, 15, 200, 14).y() - vertical->value());
        QCOMPARE(status->geometry(), statusPlace);
        QCOMPARE(sequence->height(), seqShortest);
        // Tabbing to the last control above the status row, out of view below it, scrolls it
        // into view above the status row.
        vertical->setValue(0);
        QWidget* show = dlg.GetDlgItem(IDC_SHOW);
        QVERIFY(InWindow(dlg, show).top() >= statusPlace.top());
        show->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(vertical->value() > 0);
        QVERIFY(InWindow(dlg, show).top() >= 0);
        QVERIFY(InWindow(dlg, show).bottom() < statusPlace.top());
    }

    // The window as it first opens, in every room it has: within the screen's free area, the
    // status line in view without scrolling, the staff no smaller than legible.
    void theFirstStartFitsTheScreen() {
        CTestDlg& dlg = Open();
        const QRect area = dlg.screen()->availableGeometry();
        const QRect opened = dlg.frameGeometry();
        qInfo("screen %dx%d, window %dx%d (natural %dx%d)", area.width(), area.height(),
              opened.width(), opened.height(), dlg.NaturalSize().width(),
              dlg.NaturalSize().height());
        QVERIFY(area.contains(opened));
        for (int room = 0; room < kRoomCount; ++room) {
            if (!dlg.HasRoom(static_cast<ERoom>(room)))
                continue;
            dlg.SelectRoom(static_cast<ERoom>(room));
            QCoreApplication::processEvents();
            const QString in = QStringLiteral("room %1").arg(room);
            const auto* vertical = dlg.findChild<QScrollBar*>(QStringLiteral("windowVScroll"));
            qInfo("room %d: natural height %d, window %d, scrolls by %d", room,
                  dlg.NaturalSize(static_cast<ERoom>(room)).height(), dlg.height(),
                  vertical->isVisible() ? vertical->maximum() : 0);
            QVERIFY2(area.contains(dlg.frameGeometry()), qPrintable(in));
            for (int id : {IDC_STATUS, IDC_STATUS_LABEL, IDC_ABOUT}) {
                QWidget* control = dlg.GetDlgItem(id);
                QVERIFY2(control->isVisible(), qPrintable(in));
                QVERIFY2(ViewOf(dlg).contains(InWindow(dlg, control)), qPrintable(in));
            }
#ifdef VARTO_HAVE_STAFF_VIEW
            CStaffView* staff = CStaffPanel::Of(dlg)->View();
            QVERIFY2(staff->Canvas()->Layout().space >= 0.8 * staff->Canvas()->NaturalSpace() - 0.5,
                     qPrintable(in));
#endif
            Grab(dlg, QStringLiteral("first-start-room%1").arg(room));
            // As tall as a laptop's, the screen shows every room whole: the rows close up, the
            // empty marks and palette rows give up their height, the staff stays legible.
            if (area.height() >= 700)
                QVERIFY2(!vertical->isVisible(), qPrintable(in));
        }
        // The composing room, where the window opens, needs no scrolling at twice the scale on a
        // full-HD screen either.
        dlg.SelectRoom(ERoom::Exercise);
        QCoreApplication::processEvents();
        QVERIFY(!dlg.findChild<QScrollBar*>(QStringLiteral("windowVScroll"))->isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A desktop whose face is larger than the usual 9 or 10 points.
    bool ok = false;
    const double points = qEnvironmentVariable("VARTO_TEST_POINT_SIZE").toDouble(&ok);
    if (ok && points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    CScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenTest.moc"
