// Engraving a score (output/Score.h) on any QPainter: the window's staff, a PDF page, a PNG or
// an SVG file. A grand staff: soprano (stems up) and alto (stems down) in the treble clef,
// tenor (up) and bass (down) in the bass clef, the key signature, the accidentals the score
// asks for, bar lines (one chord a beat) and each chord's degree symbol under the bass staff.
// Everything is drawn as filled paths (glyphs of a music font, accidentals drawn by hand) in one
// ink colour, so it stays sharp at any size and readable on a dark background; the symbols are
// text, so that a PDF reader can find and copy them. Qt Gui only, no widgets.
//
// Layout and drawing are apart: a layout says where everything stands, in the drawing's units;
// the drawing puts it on a painter.
#pragma once

#include "output/Score.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

class QPainter;

namespace varto {

// Where everything of one system stands, in the drawing's units (the window's logical pixels,
// a page's points), the system's top left at (0, 0).
struct CStaffLayout {
    struct CHead {
        bool present = false; // false: the voice has no note in this chord
        QPointF centre;       // of the notehead
        CSpelledNote note;
        int sign = CAccidentalTracker::kNoSign; // the accidental shown, as an alteration
        QPointF signCentre;                     // where it is drawn, when shown
    };
    struct CChordColumn {
        QRectF rect;                    // the chord's column, from above the treble to the symbol
        std::array<CHead, 4> heads;     // by voice: 0 bass .. 3 soprano
        QString numeral, figure, marks; // the degree symbol in its three parts
        QPointF symbolOrigin;           // baseline start of the numeral
    };

    double space = 0;     // distance between two staff lines
    double trebleTop = 0; // y of the treble staff's top line (F5)
    double bassTop = 0;   // y of the bass staff's top line (A3)
    double staffLeft = 0, staffRight = 0;
    double clefX = 0;               // left edge of the clefs
    std::vector<double> keySharpsX; // x of each accidental of the key signature
    int fifths = 0;
    bool hasKey = false; // false when no progression is shown: clefs only
    int beats = 2;
    bool showTime = true;       // the time signature (the first system only)
    double timeX = 0;           // centre of the time signature
    bool finalBar = true;       // the system ends the score: a final double bar
    std::size_t firstChord = 0; // the score's index of chords[0]
    int firstBar = 0;           // the score's index of the system's first bar
    std::vector<CChordColumn> chords;
    std::vector<double> barLines; // x of the bar lines between bars
    std::vector<QPointF> rests;   // centres of the quarter rests that fill the last bar, by staff
    double symbolBaseline = 0;    // of the degree symbols
    QSizeF size;

    // The y of a note's line or space: treble staff for soprano and alto, bass for the others.
    double StepY(int step, bool treble) const;
};

struct CEngraveStyle {
    double space = 10; // the staff space, in the drawing's units
    QFont font;        // the degree symbols' font is derived from it (Times or FreeSerif)
    // Every column as wide as the widest symbol could be, rather than as the score's are, so
    // that a sheet without its symbols tells nothing by its spacing.
    bool uniformColumns = false;
    // The narrowest column, in spaces (0: as the symbols need): room to write a symbol by hand.
    double minColumn = 0;
    // LayoutSystems: the bars shared out evenly over as few systems as hold them, and the
    // columns widened so that every full system reaches the width (a worksheet's page).
    bool fillWidth = false;
};

// The whole score on one system (the window's staff, which scrolls). An empty score gives the
// empty grand staff, clefs only (`hasKey` false).
CStaffLayout LayoutStaff(const CScore& score, const CEngraveStyle& style);

// The score broken into systems of whole bars, each at most `width` wide where a bar fits at
// all: every system begins with the clefs and the key signature, the first with the time
// signature as well; the last ends with the final double bar. Columns are as wide in every
// system.
std::vector<CStaffLayout> LayoutSystems(const CScore& score, const CEngraveStyle& style,
                                        double width);

struct CDrawOptions {
    QFont font; // as the layout's style had it
    QColor ink = Qt::black;
    QColor highlight;        // the sounding chord's background
    int highlightChord = -1; // index into the layout's chords; -1 none
    // A background by chord (a marked dictation's wrong chords); an invalid colour: none.
    std::vector<QColor> chordTints;
    // A colour by chord and voice (0 bass .. 3 soprano) for a note, its stem, its ledger lines
    // and its accidental: the solver's notes beside a given line, a correction's changed notes.
    // An invalid colour (or a chord beyond the list): the ink.
    std::vector<std::array<QColor, 4>> noteInks;
    bool symbols = true;     // the degree symbols
    bool symbolLine = false; // a line to write the symbols on, where they are not shown
    // > 0: staff lines lie on whole device pixels of this ratio, at least a pixel thick, so
    // that all five are equally sharp on a screen; 0 for vector output.
    double pixelRatio = 0;
    QRectF region;         // only the chords that meet it are drawn (empty: all)
    double staffRight = 0; // the empty staff runs to here when that is further right
};

void DrawStaff(QPainter& painter, const CStaffLayout& layout, const CDrawOptions& options);

} // namespace varto
