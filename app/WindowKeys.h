// Keys that work whatever the keyboard layout (the buttons' own accelerators are Cyrillic
// letters, which a Latin layout cannot type): Space plays and stops, Ctrl+N generates, Ctrl+H
// shows or hides the sequence, Ctrl+E exports, F1 opens the About box; Ctrl+1, Ctrl+2 and
// Ctrl+3 show the rooms (Ctrl+Tab the next one); in the dictation Ctrl+Enter checks the answer
// (Enter in the answer line too), Ctrl+T plays the tonic, Ctrl+R repeats, Ctrl+Shift+N composes
// the next exercise and Ctrl+G gives up. The buttons' tooltips name them.
#pragma once

#include <QKeySequence>
#include <QString>

#include "Rooms.h"

namespace varto {

class CMainDlg;

inline const QKeySequence kPlayStopKey{Qt::Key_Space};
inline const QKeySequence kGenerateKey{Qt::CTRL | Qt::Key_N};
inline const QKeySequence kShowHideKey{Qt::CTRL | Qt::Key_H};
inline const QKeySequence kExportKey{Qt::CTRL | Qt::Key_E};
inline const QKeySequence kAboutKey{Qt::Key_F1};
inline const QKeySequence kNextRoomKey{Qt::CTRL | Qt::Key_Tab};
inline const QKeySequence kCheckAnswerKey{Qt::CTRL | Qt::Key_Return};
inline const QKeySequence kTonicKey{Qt::CTRL | Qt::Key_T};
inline const QKeySequence kReplayKey{Qt::CTRL | Qt::Key_R};
inline const QKeySequence kNextExerciseKey{Qt::CTRL | Qt::SHIFT | Qt::Key_N};
inline const QKeySequence kGiveUpKey{Qt::CTRL | Qt::Key_G};

// Ctrl+1, Ctrl+2, Ctrl+3: the room.
QKeySequence RoomKey(ERoom room);

// Adds the keys to the window and their names to its buttons' tooltips.
void InstallWindowKeys(CMainDlg& dialog);

// "Text (key)": a tooltip that names its key as the desktop writes it.
QString WithKey(const QString& text, const QKeySequence& key);

} // namespace varto
