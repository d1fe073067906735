/*
 * Converts dialog units to pixels: the font is measured once into base units, and each coordinate
 * is then scaled by them through MulDiv.
 */
#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>

namespace varto {

CDialogBaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    CDialogBaseUnits units;
    // Halving after adding 1 rounds the average over 52 letters: 390 pixels give 15, then 16 / 2 =
    // 8.
    units.cx = (width / 26 + 1) / 2;
    units.cy = metrics.height();
    if (units.cx < 1)
        units.cx = 1;
    if (units.cy < 1)
        units.cy = 1;
    return units;
}

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // Widened first, so that the product cannot overflow int.
    long long product = static_cast<long long>(a) * b;
    long long divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Division truncates towards zero, so half is added away from it: 10 / 4 gives 3, -10 / 4
    // gives -3.
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

int DialogUnitsToPixelsX(const CDialogBaseUnits& units, int x) {
    return MulDiv(x, units.cx, 4);
}
int DialogUnitsToPixelsY(const CDialogBaseUnits& units, int y) {
    return MulDiv(y, units.cy, 8);
}

QRect MapDialogRect(const CDialogBaseUnits& units, int x, int y, int cx, int cy) {
    const int left = DialogUnitsToPixelsX(units, x);
    const int top = DialogUnitsToPixelsY(units, y);
    // With cx = 7, x = 10 and width 73 give edges 18 and 145, so 127 pixels; the width converted
    // alone would give 128.
    const int right = DialogUnitsToPixelsX(units, x + cx);
    const int bottom = DialogUnitsToPixelsY(units, y + cy);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace varto
