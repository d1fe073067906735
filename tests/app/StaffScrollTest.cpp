// The staff of a long progression: the wheel and a sideways swipe scroll it, the clefs and the
// key signature stay at the left while it is scrolled, bars are numbered, and during Play the
// sounding chord stays in the left third of the view.
#include "DialogTemplate.h"
#include "StaffOverlay.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "WindowTest.h"
#include "model/Random.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace varto;
using varto::test::CTestDlg;

namespace {

void Wheel(QWidget* target, QPoint angle, QPoint pixels = {}) {
    const QPoint at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class CStaffScrollTest : public test::CWindowTest {
    Q_OBJECT

    // A shown progression of 40 chords in a key with four sharps.
    CTestDlg& OpenLong() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->UseClock(test::FakeClock());
        m_dlg->show();
        Srand(3);
        // As typed: each edit's change reads the others back.
        m_dlg->Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral("40"));
        m_dlg->Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("999")); // 60 ms a chord
        m_dlg->UpdateData(true);
        m_dlg->m_exercise.key = 4; // E
        m_dlg->UpdateData(false);
        m_dlg->OnOK();
        m_dlg->OnShowClicked();
        QCoreApplication::processEvents();
        return *m_dlg;
    }
    static CStaffView* View(const CTestDlg& dlg) { return CStaffPanel::Of(dlg)->View(); }

private Q_SLOTS:
    void wheelAndSwipeScrollSideways() {
        CTestDlg& dlg = OpenLong();
        CStaffView* view = View(dlg);
        QScrollBar* bar = view->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        auto* header = view->findChild<CStaffHeader*>();
        QVERIFY(!header->isVisible());

        Wheel(view->viewport(), QPoint(0, -120)); // a wheel turned towards the user
        QVERIFY(bar->value() > 0);
        QVERIFY(header->isVisible());
        QCOMPARE(header->x(), 0);
        QCOMPARE(header->width(), view->HeaderWidth() + 2);
        // The header reaches past the key signature's last sharp.
        QVERIFY(view->HeaderWidth() > view->Canvas()->Layout().keySharpsX.back());
        const int afterWheel = bar->value();
        Wheel(view->viewport(), QPoint(0, 0), QPoint(-40, 0)); // a swipe to the left
        QCOMPARE(bar->value(), afterWheel + 40);
        Wheel(view->viewport(), QPoint(0, 120));
        Wheel(view->viewport(), QPoint(0, 0), QPoint(400, 0));
        QCOMPARE(bar->value(), 0);
        QVERIFY(!header->isVisible());
    }

    void barsAreNumbered() {
        const std::vector<double> lines = {100, 200, 300};
        QCOMPARE(BarAt(lines, 50), 1);
        QCOMPARE(BarAt(lines, 100), 2);
        QCOMPARE(BarAt(lines, 250), 3);
        QCOMPARE(BarAt(lines, 999), 4);
        CTestDlg& dlg = OpenLong();
        QCOMPARE(View(dlg)->Canvas()->Layout().barLines.size(), std::size_t{19}); // 40 / 2 - 1
        QVERIFY(View(dlg)->findChild<CBarNumbers*>()->isVisible());
    }

    void playKeepsTheSoundingChordInTheLeftThird() {
        CTestDlg& dlg = OpenLong();
        CStaffView* view = View(dlg);
        QScrollBar* bar = view->horizontalScrollBar();
        QStringList wrong;
        int sounded = 0;
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index < 0)
                return;
            ++sounded;
            const QRectF column =
                view->Canvas()->Layout().chords[static_cast<std::size_t>(index)].rect;
            const double centre = column.center().x() - bar->value();
            const double third = view->viewport()->width() / 3.0;
            const double left = bar->value() > 0 ? view->HeaderWidth() : 0;
            if (centre < left || (centre > third && bar->value() < bar->maximum()))
                wrong << QStringLiteral("chord %1 at %2 of %3").arg(index).arg(centre).arg(third);
        });
        dlg.OnPlayClicked();
        QCOMPARE(sounded, 40);
        QCOMPARE(wrong, QStringList());
        QCOMPARE(bar->value(), bar->maximum());
    }
};

QTEST_MAIN(CStaffScrollTest)
#include "StaffScrollTest.moc"
