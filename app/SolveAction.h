// "Решить по басу" and "Решить по сопрано" in the window's context menu: the exercise on screen
// realised again from its bass or its soprano by the solver (generator/Realizer.h), in the
// window's key, mode, meter, topic and style; the realisation takes the exercise's place and is
// shown, its cost (or why there is none) in the status line.
#pragma once

class QMenu;

namespace varto {

class CMainDlg;

void AddSolveActions(CMainDlg& dialog, QMenu& menu);

} // namespace varto
