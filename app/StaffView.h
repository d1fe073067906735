// The progression on a grand staff: soprano (stems up) and alto (stems down) in the treble
// clef, tenor (up) and bass (down) in the bass clef, the key signature, the accidentals that
// the altered degrees need, bar lines from the meter (one chord a beat) and each chord's degree
// symbol under the bass staff. Drawn as vectors in the palette's colours, so it stays sharp on
// any screen and readable with a dark palette; long progressions scroll sideways.
#pragma once

#include "model/Chord.h"
#include "output/Score.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace varto {

// Where everything stands, in the canvas's coordinates (logical pixels).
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
    double timeX = 0; // centre of the time signature
    std::vector<CChordColumn> chords;
    std::vector<double> barLines; // x of the bar lines between bars
    std::vector<QPointF> rests;   // centres of the quarter rests that fill the last bar, by staff
    QSizeF size;

    // The y of a note's line or space: treble staff for soprano and alto, bass for the others.
    double StepY(int step, bool treble) const;
};

// The painted staff. Usually used through CStaffView, which scrolls it.
class CStaffCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CStaffCanvas(QWidget* parent = nullptr);

    // Shows the chords (their key from the first of them, with fewer accidentals) in 2/4
    // (meter 0) or 3/4 (meter 1).
    void SetProgression(const std::vector<CChord>& chords, int meter);
    // Shows a score as it is written.
    void SetScore(const CScore& score);
    // The empty grand staff: clefs only.
    void Clear();
    // Marks chord `index` as the sounding one; -1 marks none.
    void HighlightChord(int index);
    int HighlightedChord() const { return m_highlight; }

    // The distance between two staff lines in logical pixels; 0 (the default) derives it from
    // the font.
    void SetStaffSpace(double space);

    const CStaffLayout& Layout() const { return m_layout; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();
    double Space() const;

    CScore m_score;
    int m_highlight = -1;
    double m_fixedSpace = 0;
    CStaffLayout m_layout;
};

class CStaffView : public QScrollArea {
    Q_OBJECT
public:
    explicit CStaffView(QWidget* parent = nullptr);

    void SetProgression(const std::vector<CChord>& chords, int meter);
    void SetScore(const CScore& score);
    void Clear();
    // Highlights chord `index` and scrolls it into view; -1 clears the highlight.
    void HighlightChord(int index);
    void ClearHighlight() { HighlightChord(-1); }

    CStaffCanvas* Canvas() const { return m_canvas; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitHeight();
    CStaffCanvas* m_canvas;
};

} // namespace varto
