// The progression on a grand staff in the window, engraved by engrave/Engraver.h in the
// palette's colours, so it stays sharp on any screen and readable with a dark palette; long
// progressions scroll sideways.
#pragma once

#include "engrave/Engraver.h"
#include "model/Chord.h"
#include "output/Score.h"

#include <QColor>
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
    // Tints chord columns, by chord: a marked dictation shows its wrong chords so. An invalid
    // colour (or a chord beyond the list) leaves its column as it is. A new progression clears
    // them.
    void SetChordColours(const std::vector<QColor>& colours);
    const std::vector<QColor>& ChordColours() const { return m_colours; }
    // Colours single notes, by chord and voice (0 bass .. 3 soprano): the solver's notes beside
    // the given line, a correction's changed notes. An invalid colour leaves the note in the
    // ink. A new progression clears them.
    using CNoteColours = std::vector<std::array<QColor, 4>>;
    void SetNoteColours(const CNoteColours& colours);
    const CNoteColours& NoteColours() const { return m_noteColours; }

    // The distance between two staff lines in logical pixels; 0 (the default) derives it from
    // the font.
    void SetStaffSpace(double space);
    // The distance that the font gives.
    double NaturalSpace() const;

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
    std::vector<QColor> m_colours;
    CNoteColours m_noteColours;
    double m_fixedSpace = 0;
    CStaffLayout m_layout;
};

class CBarNumbers;
class CStaffHeader;

// The canvas in a scroll area. The mouse wheel and a touchpad's sideways swipe scroll it; while
// it is scrolled, its opening stays at the left edge; bars are numbered; the sounding chord is
// kept in the left third of the view. Given more or less height than its natural size, the staff
// grows or shrinks with it (within kMinScale..kMaxScale of its natural staff space).
class CStaffView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.6;
    static constexpr double kMaxScale = 1.6;

    explicit CStaffView(QWidget* parent = nullptr);

    void SetProgression(const std::vector<CChord>& chords, int meter);
    void SetScore(const CScore& score);
    void Clear();
    // Highlights chord `index` and scrolls it into view; -1 clears the highlight.
    void HighlightChord(int index);
    void ClearHighlight() { HighlightChord(-1); }

    CStaffCanvas* Canvas() const { return m_canvas; }
    // The width of the opening that stays in view at the left while the staff is scrolled.
    int HeaderWidth() const;
    // The view's height with the staff at `scale` times its natural staff space.
    int HeightAtScale(double scale) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void FitHeight();
    void UpdateOverlays();
    // Canvas pixels per staff space of height, and the room the frame and scroll bar take.
    double HeightPerSpace() const;
    int Chrome() const;
    CStaffCanvas* m_canvas;
    CBarNumbers* m_pBarNumbers = nullptr;
    CStaffHeader* m_pHeader = nullptr;
};

} // namespace varto
