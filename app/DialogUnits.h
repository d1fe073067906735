// Dialog units: the coordinates of a dialog template, which scale with the dialog's font. One
// horizontal unit is a quarter of the font's average character width, one vertical unit an
// eighth of its height, so a layout keeps its proportions on any screen and at any DPI.
#pragma once

#include <QRect>

class QFont;

namespace varto {

struct CDialogBaseUnits {
    int cx = 4; // average character width, pixels
    int cy = 8; // character height, pixels
};

// The base units of a font: the average width of the 52 Latin letters, rounded, and the height.
CDialogBaseUnits DialogBaseUnits(const QFont& font);

// (a * b) / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

int DialogUnitsToPixelsX(const CDialogBaseUnits& units, int x);
int DialogUnitsToPixelsY(const CDialogBaseUnits& units, int y);

// A rectangle of dialog units in pixels. Left and right edges are converted each on its own,
// so that controls that meet in the template still meet on the screen.
QRect MapDialogRect(const CDialogBaseUnits& units, int x, int y, int cx, int cy);

} // namespace varto
