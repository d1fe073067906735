/*
 * Supplies the font for the sequence text, the character formats that shift text below or above
 * its baseline, and the read-only setup of the box that shows it.
 */
#include "SequenceBox.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTextEdit>

namespace varto {

QFont SequenceFont() {
    QFont font(QString::fromLatin1(kSequenceFace));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(kSequencePointSize);
    return font;
}

// Qt takes a baseline offset as a percentage of the font height, so points become pixels first: 3
// points at 96 dpi are 4 pixels, or 20 percent of a 20-pixel height. The result fits only the font
// passed in.
double BaselineOffsetPercent(const QFont& font, double points) {
    const QFontMetricsF metrics(font);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const double pixels = points * dpi / 72.0;
    return metrics.height() > 0 ? 100.0 * pixels / metrics.height() : 0.0;
}

QTextCharFormat LoweredFormat(const QFont& font) {
    QTextCharFormat format;
    format.setBaselineOffset(-BaselineOffsetPercent(font, kShiftPoints));
    return format;
}

QTextCharFormat RaisedFormat(const QFont& font) {
    QTextCharFormat format;
    format.setBaselineOffset(BaselineOffsetPercent(font, kShiftPoints));
    return format;
}

void SetUpSequenceBox(QTextEdit& box) {
    box.setReadOnly(true);
    box.setAcceptRichText(false);
    box.setUndoRedoEnabled(false);
    box.setTabChangesFocus(true);
    box.setLineWrapMode(QTextEdit::WidgetWidth);
    // With no horizontal scroll bar, a run too long for the line has to break inside a word.
    box.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Must follow setReadOnly, which sets the interaction flags itself.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The sounding chord is selected while the focus is elsewhere (on the Stop button): keep
    // the selection as visible as with the focus.
    QPalette palette = box.palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
    // The edited palette is a copy and takes effect only here.
    box.setPalette(palette);
}

} // namespace varto
