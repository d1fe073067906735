// The sequence box's character formats: the default face, and the 2.5-point shifts that set the
// inversion figures below the baseline and the mode marks and added-tone digits above it.
#pragma once

#include <QFont>
#include <QTextCharFormat>

class QTextDocument;
class QTextEdit;

namespace varto {

// The face of the sequence text; fontconfig maps it to the serif face the machine has.
inline constexpr const char* kSequenceFace = "Times";
inline constexpr double kSequencePointSize = 14.0;
// How far figures are lowered and marks raised: 50 twips.
inline constexpr double kShiftPoints = 2.5;

QFont SequenceFont();

// Qt gives a baseline offset in percent of the font's height; this is the offset that moves a
// character of `font` by `points`, up for a positive number.
double BaselineOffsetPercent(const QFont& font, double points);

// Formats for one character: lowered (a figure) or raised (a mark or an added-tone digit).
QTextCharFormat LoweredFormat(const QFont& font);
QTextCharFormat RaisedFormat(const QFont& font);

// Makes a text box read-only, shows its selection also while it has no focus, and leaves the
// Tab key to move the focus on.
void SetUpSequenceBox(QTextEdit& box);

} // namespace varto
