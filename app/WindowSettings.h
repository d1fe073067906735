// The window's settings between runs: topic, key, mode, meter, length, random settings, style,
// the device (by its name), the four instruments and velocities, the tempo, and the window's
// size and place. Kept with QSettings in the user's configuration folder
// (~/.config/varto/varto.conf). Whatever is missing, unreadable or out of range takes its
// first-start value, so that a damaged file never stops the program.
#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace varto {

class CMainDlg;

// The user's settings file.
std::unique_ptr<QSettings> OpenUserSettings();

// Into the members and the controls of an opened dialog (its lists filled).
void LoadWindowSettings(CMainDlg& dialog, QSettings& settings);
// From the controls as they show now; an edit box that holds no number keeps its last value.
void SaveWindowSettings(CMainDlg& dialog, QSettings& settings);
// The first-start values, in the members and the controls, and the window's natural size.
void RestoreDefaultSettings(CMainDlg& dialog);

// Chooses the device of this name in the device list; a device that is gone falls back to
// device 0. For a list filled later too.
void SelectDeviceByName(CMainDlg& dialog, const QString& name);

} // namespace varto
