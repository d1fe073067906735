// The check box "Строгий стиль" below "Случайно": composes in the strict style while checked.
#pragma once

namespace varto {

class CMainDlg;

// Where the box goes, and where Generate goes to make room, in dialog units: right below the
// random-settings box and as wide as it.
inline constexpr int kStrictStyleBoxX = 10, kStrictStyleBoxY = 90;
inline constexpr int kStrictStyleBoxCx = 73, kStrictStyleBoxCy = 10;
inline constexpr int kGenerateButtonY = 102;

// Puts the check box in the generation group, below the random-settings box, with the Generate
// button moved down to make room. It starts cleared (the rulebook's style) and sets the dialog's
// m_exercise.style whenever it is toggled; random settings never change it.
void AttachStrictStyleBox(CMainDlg& dialog);

// The dialog's exchange of values with the box, for UpdateData: the box into m_exercise.style, and
// m_exercise.style into the box (as restored settings set it). Nothing when the box is not there.
void ReadStrictStyleBox(CMainDlg& dialog);
void ShowStrictStyleBox(CMainDlg& dialog);

} // namespace varto
