#include "SolveAction.h"

#include "MainDlg.h"
#include "Translate.h"

#include "generator/Realizer.h"

#include <QAction>
#include <QMenu>

namespace varto {

namespace {

constexpr const char* kSolveFromBassText = QT_TRANSLATE_NOOP("varto", "Решить по басу");
constexpr const char* kSolveFromSopranoText = QT_TRANSLATE_NOOP("varto", "Решить по сопрано");
constexpr const char* kSolvedFormat = QT_TRANSLATE_NOOP("varto", "Решено: стоимость %1");
constexpr const char* kNotSolvedFormat =
    QT_TRANSLATE_NOOP("varto", "Решения нет: на аккорде %1 не остаётся ни одного пути");

void Solve(CMainDlg& dialog, int voice) {
    CRealizeRequest request;
    request.key = dialog.m_exercise.key;
    request.mode = dialog.m_exercise.mode;
    request.meter = dialog.m_exercise.meter;
    request.topic = dialog.m_exercise.topic;
    request.strict = dialog.m_exercise.style == kStyleStrict;
    for (const CChord& c : dialog.Progression()) {
        CGivenChord g;
        g.note[static_cast<std::size_t>(voice)] = c.GetNote(static_cast<std::int16_t>(voice));
        request.given.push_back(g);
    }
    const CRealizeResult result = Realize(request);
    if (result.solutions.empty()) {
        dialog.m_strStatus = Tr(kNotSolvedFormat).arg(result.failure.position + 1).toStdString();
        dialog.UpdateData(false);
        return;
    }
    dialog.SetProgression(result.solutions.front().chords);
    dialog.m_sequenceNames.clear(); // every chord of a solution is one of the course
    dialog.OnShowClicked();
    dialog.m_strStatus = Tr(kSolvedFormat).arg(result.solutions.front().cost.total).toStdString();
    dialog.UpdateData(false);
}

} // namespace

void AddSolveActions(CMainDlg& dialog, QMenu& menu) {
    const bool idle =
        !dialog.IsGenerating() && !dialog.IsPlaying() && !dialog.Progression().empty();
    const auto add = [&](const char* text, const char* name, int voice) {
        QAction* action = menu.addAction(Tr(text));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(idle);
        QObject::connect(action, &QAction::triggered, &dialog,
                         [&dialog, voice] { Solve(dialog, voice); });
    };
    add(kSolveFromBassText, "solveFromBass", 0);
    add(kSolveFromSopranoText, "solveFromSoprano", 3);
}

} // namespace varto
