// The solver in the window. "Решить по басу" and "Решить по сопрано" in the window's context
// menu realise the exercise on screen again from its bass or its soprano; "Решить..." in the
// checking room (CheckPanel.h) realises the one given voice of a file. The solver
// (generator/Realizer.h) works in the window's key, mode, meter, topic and style; the
// realisation takes the exercise's place (so that Play plays it and the sequence box shows its
// symbols) and is shown on the staff with the given line in the ink and the solver's notes in
// a blue of the palette's link colour; its cost, or why there is none, goes into the status line.
#pragma once

#include <QColor>

#include <vector>

class QMenu;
class QPalette;

namespace varto {

class CMainDlg;

void AddSolveActions(CMainDlg& dialog, QMenu& menu);

// Realises the line that `voice` (0 bass, 3 soprano) sings, one MIDI note a chord, and shows
// the realisation; false, the reason in the status line, when there is none.
bool SolveGivenLine(CMainDlg& dialog, int voice, const std::vector<int>& notes);

// The voice that the progression on screen was realised from (0 bass, 3 soprano); -1 when it
// is no realisation (composed, checked, or changed since).
int RealisedFromVoice(const CMainDlg& dialog);

// The colour of the notes the solver (or a correction) wrote beside the given ones.
QColor SolverNoteColour(const QPalette& palette);

} // namespace varto
