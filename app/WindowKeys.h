// Keys that work whatever the keyboard layout (the buttons' own accelerators are Cyrillic
// letters, which a Latin layout cannot type): Space plays and stops, Ctrl+N generates, Ctrl+H
// shows or hides the sequence, Ctrl+E exports, F1 opens the About box. The buttons' tooltips
// name them.
#pragma once

#include <QKeySequence>
#include <QString>

namespace varto {

class CMainDlg;

inline const QKeySequence kPlayStopKey{Qt::Key_Space};
inline const QKeySequence kGenerateKey{Qt::CTRL | Qt::Key_N};
inline const QKeySequence kShowHideKey{Qt::CTRL | Qt::Key_H};
inline const QKeySequence kExportKey{Qt::CTRL | Qt::Key_E};
inline const QKeySequence kAboutKey{Qt::Key_F1};

// Adds the keys to the window and their names to its buttons' tooltips.
void InstallWindowKeys(CMainDlg& dialog);

// "Text (key)": a tooltip that names its key as the desktop writes it.
QString WithKey(const QString& text, const QKeySequence& key);

} // namespace varto
