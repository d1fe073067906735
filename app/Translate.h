// The window's texts are written in Russian, the language of the harmony course, and shown as
// written in Russian; other languages come from the translation files (translations/varto_*.ts,
// one context "varto"). Texts kept in constants are marked with QT_TRANSLATE_NOOP("varto", ...)
// so that lupdate finds them.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace varto {

inline QString Tr(const char* text) {
    return QCoreApplication::translate("varto", text);
}

} // namespace varto
