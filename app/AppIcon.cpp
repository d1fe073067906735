/*
 * Collects seven square sizes of one picture, from 16 to 256 pixels.
 */
#include "AppIcon.h"

namespace varto {

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/varto/icons/%1/varto.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace varto
