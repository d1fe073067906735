/*
 * Solves the exercise on screen again from one of its voices and shows the result. A menu action
 * takes that voice's notes from the progression, SolveGivenLine turns them into a request, and
 * SolveRequest runs the solver; a success replaces the progression, a failure only puts its reason
 * in the status line. CSolveMarks, a child of the dialog made at the first success, keeps the
 * realisation and its given voice, and compares it with the progression to decide whether the
 * marks still apply.
 */
#include "SolveAction.h"

#include "Language.h"
#include "MainDlg.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "Translate.h"

#include "generator/RealizeText.h"
#include "generator/Realizer.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <QAction>
#include <QMenu>
#include <QPalette>

namespace varto {

namespace {

constexpr const char* kSolveFromBassText = QT_TRANSLATE_NOOP("varto", "Решить по басу");
constexpr const char* kSolveFromSopranoText = QT_TRANSLATE_NOOP("varto", "Решить по сопрано");
constexpr const char* kSolvedFormat = QT_TRANSLATE_NOOP("varto", "Решено: стоимость %1");

// Compares the notes of the four voices and nothing else of a chord, so a new spelling of the key
// leaves a realisation recognised, while one changed note or a different length does not.
bool SameNotes(const std::vector<CChord>& a, const std::vector<CChord>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::int16_t v = 0; v < 4; ++v)
            if (a[i].GetNote(v) != b[i].GetNote(v))
                return false;
    return true;
}

// Remembers the last realisation and which voice was given, and colours the solver's notes
// whenever the staff shows that realisation again (Show, a change of the key's spelling).
class CSolveMarks : public QObject {
public:
    explicit CSolveMarks(CMainDlg& dialog) : QObject(&dialog), m_dialog(dialog) {
        setObjectName(QStringLiteral("solveMarks"));
        // After the staff panel's own handler, which shows the progression anew.
        connect(&dialog, &CMainDlg::sequenceShown, this, [this] { Apply(); });
    }

    // The class declares no Q_OBJECT, so the type alone does not tell it from the dialog's other
    // children; the object name does.
    static CSolveMarks* Find(const CMainDlg& dialog) {
        return dialog.findChild<CSolveMarks*>(QStringLiteral("solveMarks"),
                                              Qt::FindDirectChildrenOnly);
    }

    // The given voice, while the dialog shows the realisation.
    int Voice() const { return SameNotes(m_dialog.Progression(), m_chords) ? m_voice : -1; }

    static CSolveMarks& Of(CMainDlg& dialog) {
        CSolveMarks* marks = Find(dialog);
        return marks ? *marks : *new CSolveMarks(dialog);
    }

    void Remember(const std::vector<CChord>& chords, int voice) {
        m_chords = chords;
        m_voice = voice;
    }

    void Apply() {
        CStaffPanel* staff = CStaffPanel::Of(m_dialog);
        if (!staff || m_voice < 0 || !SameNotes(m_dialog.Progression(), m_chords))
            return;
        CStaffCanvas* canvas = staff->View()->Canvas();
        const QColor solver = SolverNoteColour(canvas->palette());
        // The given voice keeps the default colour: for voice 0, entries 1, 2 and 3 of each chord
        // get the solver's colour and entry 0 stays unset.
        CStaffCanvas::CNoteColours colours(m_chords.size());
        for (auto& chord : colours)
            for (int v = 0; v < 4; ++v)
                if (v != m_voice)
                    chord[static_cast<std::size_t>(v)] = solver;
        canvas->SetNoteColours(colours);
    }

private:
    CMainDlg& m_dialog;
    std::vector<CChord> m_chords;
    int m_voice = -1;
};

bool SolveRequest(CMainDlg& dialog, const CRealizeRequest& request, int voice) {
    const CRealizeResult result = Realize(request);
    if (result.solutions.empty()) {
        std::vector<std::string> tried;
        for (const CChord& chord : result.failure.tried)
            tried.push_back(ChordSymbol(chord).Text());
        const std::string key = SpellKey(request.key, request.mode != 0).TonicName();
        QString reason = QString::fromStdString(RealizeFailureText(
            result.failure, tried, GivenTexts(request), request, key, WindowLanguage()));
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        dialog.m_strStatus = reason.toStdString();
        dialog.UpdateData(false);
        return false;
    }
    // Remembered before the progression is shown, because Apply runs on sequenceShown and colours
    // only what matches the remembered chords.
    CSolveMarks::Of(dialog).Remember(result.solutions.front().chords, voice);
    dialog.SetProgression(result.solutions.front().chords);
    dialog.m_sequenceNames.clear(); // every chord of a solution is one of the course
    // A new exercise on screen: whatever was checked or dictated before is over.
    emit dialog.progressionGenerated();
    dialog.OnShowClicked();
    dialog.m_strStatus = Tr(kSolvedFormat).arg(result.solutions.front().cost.total).toStdString();
    dialog.UpdateData(false);
    return true;
}

CRealizeRequest RequestOf(const CMainDlg& dialog) {
    CRealizeRequest request;
    request.key = dialog.m_exercise.key;
    request.mode = dialog.m_exercise.mode;
    request.meter = dialog.m_exercise.meter;
    request.topic = dialog.m_exercise.topic;
    request.strict = dialog.m_exercise.style == kStyleStrict;
    return request;
}

void Solve(CMainDlg& dialog, int voice) {
    std::vector<int> notes;
    for (const CChord& c : dialog.Progression())
        notes.push_back(c.GetNote(static_cast<std::int16_t>(voice)));
    SolveGivenLine(dialog, voice, notes);
}

} // namespace

// Find creates nothing, so asking before the first realisation gives -1.
int RealisedFromVoice(const CMainDlg& dialog) {
    const CSolveMarks* marks = CSolveMarks::Find(dialog);
    return marks ? marks->Voice() : -1;
}

QColor SolverNoteColour(const QPalette& palette) {
    // The link colour, a quarter of the way to the ink: a blue that reads as a note, not a
    // light, on a light background, and stays apart from the ink on a dark one.
    const QColor link = palette.color(QPalette::Link);
    const QColor ink = palette.color(QPalette::Text);
    // Each channel is weighted three to one in integers: link 200 and ink 20 give (600 + 20) / 4 =
    // 155.
    return QColor((3 * link.red() + ink.red()) / 4, (3 * link.green() + ink.green()) / 4,
                  (3 * link.blue() + ink.blue()) / 4);
}

bool SolveGivenLine(CMainDlg& dialog, int voice, const std::vector<int>& notes) {
    CRealizeRequest request = RequestOf(dialog);
    for (const int note : notes) {
        // Only the given voice is filled in; the others keep their defaults for the solver to
        // choose. Bass notes 48 and 50 make two chords, with note[0] 48 and then 50. `voice` must
        // be a valid index of note.
        CGivenChord g;
        g.note[static_cast<std::size_t>(voice)] = note;
        request.given.push_back(g);
    }
    return SolveRequest(dialog, request, voice);
}

void AddSolveActions(CMainDlg& dialog, QMenu& menu) {
    // Read once as the menu is built; the actions don't follow a later change of state.
    const bool idle =
        !dialog.IsGenerating() && !dialog.IsPlaying() && !dialog.Progression().empty();
    const auto add = [&](const char* text, const char* name, int voice) {
        QAction* action = menu.addAction(Tr(text));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(idle);
        // `voice` is captured by value because the action fires after add has returned; the dialog
        // as context ends the connection with it.
        QObject::connect(action, &QAction::triggered, &dialog,
                         [&dialog, voice] { Solve(dialog, voice); });
    };
    add(kSolveFromBassText, "solveFromBass", 0);
    add(kSolveFromSopranoText, "solveFromSoprano", 3);
}

} // namespace varto
