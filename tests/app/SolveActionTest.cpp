// "Решить по басу" and "Решить по сопрано" in the window's context menu: the exercise on screen
// realised again from its bass or its soprano, shown, and its cost in the status line.
#include "DialogTemplate.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "TestDialog.h"
#include "TestMidiSystem.h"
#include "generator/Realizer.h"
#include "model/Random.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>
#include <vector>

namespace varto {

using test::CTestDlg;

class CSolveActionTest : public QObject {
    Q_OBJECT

    test::CTestMidiSystem m_system;
    std::unique_ptr<test::CMidiSystemScope> m_scope;

private slots:
    void initTestCase() { m_scope = std::make_unique<test::CMidiSystemScope>(m_system); }
    void cleanupTestCase() { m_scope.reset(); }

    void theExerciseIsSolvedFromItsBassAndItsSoprano() {
        CTestDlg dlg;
        dlg.show();
        {
            // Nothing to solve before the first Generate.
            std::unique_ptr<QMenu> menu(dlg.CreateContextMenu());
            QAction* bass = menu->findChild<QAction*>(QStringLiteral("solveFromBass"));
            QVERIFY(bass);
            QCOMPARE(bass->text(), QStringLiteral("Решить по басу"));
            QVERIFY(!bass->isEnabled());
        }
        // A strict exercise: its lines always have a realisation.
        QCheckBox* strict = dlg.findChild<QCheckBox*>(QStringLiteral("strictStyleBox"));
        QVERIFY(strict);
        strict->setChecked(true);
        Srand(5);
        QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
        QVERIFY(!dlg.Progression().empty());
        for (const int voice : {0, 3}) {
            const std::vector<CChord> before = dlg.Progression();
            std::unique_ptr<QMenu> menu(dlg.CreateContextMenu());
            QAction* solve = menu->findChild<QAction*>(
                voice == 0 ? QStringLiteral("solveFromBass") : QStringLiteral("solveFromSoprano"));
            QVERIFY(solve && solve->isEnabled());
            solve->trigger();
            QCOMPARE(dlg.Progression().size(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                QCOMPARE(dlg.Progression()[i].GetNote(static_cast<std::int16_t>(voice)),
                         before[i].GetNote(static_cast<std::int16_t>(voice)));
            QVERIFY(FindFaults(dlg.Progression().data(), static_cast<int>(before.size()),
                               dlg.m_exercise.mode, dlg.m_exercise.meter,
                               dlg.m_exercise.style == kStyleStrict)
                        .empty());
            QVERIFY(QString::fromStdString(dlg.m_strStatus).startsWith(QStringLiteral("Решено")));
            QVERIFY(!QString::fromStdString(dlg.m_strSequence).isEmpty()); // shown
            // The given line in the ink, the solver's notes in colour.
            const CStaffCanvas::CNoteColours& colours =
                CStaffPanel::Of(dlg)->View()->Canvas()->NoteColours();
            QCOMPARE(colours.size(), before.size());
            for (const auto& chord : colours)
                for (int v = 0; v < 4; ++v)
                    QCOMPARE(chord[static_cast<std::size_t>(v)].isValid(), v != voice);
        }
    }
};

} // namespace varto

QTEST_MAIN(varto::CSolveActionTest)
#include "SolveActionTest.moc"
