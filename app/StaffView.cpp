/*
 * The canvas turns chords into a score, lays it out with LayoutStaff and paints the stored layout
 * with DrawStaff. A new score, font or staff space lays it out again, while highlights, tints and
 * palette changes only repaint. The view passes content on to the canvas and then runs FitHeight,
 * as it also does on a resize: the height given decides the staff space, the canvas is resized,
 * and the overlays are placed last. Scrolling moves only the overlays.
 */
#include "StaffView.h"

#include "StaffOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace varto {

// --- CStaffCanvas -------------------------------------------------------------------------------

CStaffCanvas::CStaffCanvas(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    Relayout();
}

void CStaffCanvas::SetProgression(const std::vector<CChord>& chords, int meter) {
    // A progression whose first chord is not composed yet has no key to show: the empty staff.
    if (chords.empty() || chords.front().m_tonic < 0) {
        CScore empty;
        // Meter 0 gives 2 beats, meter 1 gives 3.
        empty.beats = meter + 2;
        SetScore(empty);
    } else {
        SetScore(BuildScore(chords, meter));
    }
}

void CStaffCanvas::SetScore(const CScore& score) {
    m_score = score;
    // An index into the old chords must not survive: HighlightChord looks up the old column in the
    // new layout to repaint it.
    m_highlight = -1;
    m_colours.clear();
    m_noteColours.clear();
    Relayout();
}

// Only the chords are dropped; the rest of the score, such as its beats, stays for the empty
// staff.
void CStaffCanvas::Clear() {
    m_score.chords.clear();
    m_highlight = -1;
    m_colours.clear();
    m_noteColours.clear();
    Relayout();
}

void CStaffCanvas::HighlightChord(int index) {
    // Anything out of range counts as no highlight: with 4 chords, index 4 becomes -1.
    const int valid = index >= 0 && index < static_cast<int>(m_score.chords.size()) ? index : -1;
    if (valid == m_highlight)
        return;
    // Repaints one column, slightly widened to cover its edges; the old and the new column each
    // need it, the rest of the staff does not.
    const auto repaint = [this](int chord) {
        if (chord >= 0)
            update(m_layout.chords[static_cast<std::size_t>(chord)].rect.toAlignedRect().adjusted(
                -2, -2, 2, 2));
    };
    repaint(m_highlight);
    m_highlight = valid;
    repaint(m_highlight);
}

void CStaffCanvas::SetChordColours(const std::vector<QColor>& colours) {
    m_colours = colours;
    update();
}

void CStaffCanvas::SetNoteColours(const CNoteColours& colours) {
    m_noteColours = colours;
    update();
}

void CStaffCanvas::SetStaffSpace(double space) {
    m_fixedSpace = space;
    Relayout();
}

double CStaffCanvas::Space() const {
    return m_fixedSpace > 0 ? m_fixedSpace : NaturalSpace();
}

// Rounded to quarter pixels and at least 6: a font height of 16 gives 8.8, rounded to 8.75.
double CStaffCanvas::NaturalSpace() const {
    // A staff about as tall as two and a half lines of the dialog's text.
    return std::max(6.0, std::round(QFontMetricsF(font()).height() * 0.55 * 4) / 4);
}

QSize CStaffCanvas::sizeHint() const {
    return m_layout.size.toSize();
}
QSize CStaffCanvas::minimumSizeHint() const {
    return m_layout.size.toSize();
}

void CStaffCanvas::changeEvent(QEvent* event) {
    // The font determines both the natural space and the layout, whereas colours are read at each
    // paint.
    if (event->type() == QEvent::FontChange)
        Relayout();
    else if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void CStaffCanvas::Relayout() {
    CEngraveStyle style;
    style.space = Space();
    style.font = font();
    m_layout = LayoutStaff(m_score, style);
    updateGeometry();
    resize(m_layout.size.toSize());
    update();
}

void CStaffCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    CDrawOptions options;
    options.font = font();
    options.ink = palette().color(QPalette::Text);
    options.highlight = palette().color(QPalette::Highlight);
    options.highlight.setAlpha(80);
    options.highlightChord = m_highlight;
    // Invalid colours are passed on too, so that a tint's position in the list remains its chord's
    // index.
    for (QColor tint : m_colours) {
        if (tint.isValid())
            tint.setAlpha(70);
        options.chordTints.push_back(tint);
    }
    options.noteInks = m_noteColours;
    options.pixelRatio = devicePixelRatioF();
    options.region = QRectF(event->rect());
    // Taken from the widget's width, not the layout's, so the staff lines reach across when
    // FitHeight widens the empty staff.
    options.staffRight = width() - m_layout.space;
    DrawStaff(p, m_layout, options);
}

// --- CStaffView ---------------------------------------------------------------------------------

CStaffView::CStaffView(QWidget* parent) : QScrollArea(parent), m_canvas(new CStaffCanvas) {
    setWidget(m_canvas);
    // The canvas sets its own size in Relayout and FitHeight; a resizable widget would have it
    // overridden by the scroll area.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Both overlays must exist before FitHeight, which ends by using them in UpdateOverlays.
    m_pBarNumbers = new CBarNumbers(*this);
    m_pHeader = new CStaffHeader(*this);
    FitHeight();
}

void CStaffView::SetProgression(const std::vector<CChord>& chords, int meter) {
    m_canvas->SetProgression(chords, meter);
    horizontalScrollBar()->setValue(0);
    FitHeight();
}

void CStaffView::SetScore(const CScore& score) {
    m_canvas->SetScore(score);
    horizontalScrollBar()->setValue(0);
    FitHeight();
}

void CStaffView::Clear() {
    m_canvas->Clear();
    FitHeight();
}

void CStaffView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    FitHeight();
}

void CStaffView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    UpdateOverlays();
}

void CStaffView::wheelEvent(QWheelEvent* event) {
    // A wheel turns the staff sideways, as a touchpad's swipe in either direction does; with
    // nothing to scroll, the window scrolls instead.
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() <= bar->minimum()) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const auto larger = [](QPoint d) { return std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y(); };
    int delta = 0;
    // Pixel deltas are used as they come. Otherwise a wheel notch is 120 units: with 3 lines a
    // notch and a single step of 17, an angle of -120 gives -51, which moves the bar 51 pixels to
    // the right.
    if (!pixels.isNull())
        delta = larger(pixels);
    else
        delta = larger(angle) * QApplication::wheelScrollLines() * bar->singleStep() / 120;
    if (event->inverted())
        delta = -delta;
    const int before = bar->value();
    bar->setValue(before - delta);
    if (bar->value() == before && delta != 0)
        event->ignore(); // at an end: let the window have it
    else
        event->accept();
}

void CStaffView::HighlightChord(int index) {
    m_canvas->HighlightChord(index);
    const int shown = m_canvas->HighlightedChord();
    if (shown < 0)
        return;
    // The sounding chord stays in the left third of the view, right of the staff's opening, so
    // that the chords to come can be seen.
    const QRectF r = m_canvas->Layout().chords[static_cast<std::size_t>(shown)].rect;
    QScrollBar* bar = horizontalScrollBar();
    const double view = viewport()->width();
    // The opening covers the left edge once the view is scrolled. Unscrolled, a chord starting
    // within that width is measured from 0, so it does not count as hidden.
    const double left = bar->value() > 0 || r.left() > HeaderWidth() ? HeaderWidth() : 0;
    const double centre = r.center().x() - bar->value();
    const double third = view / 3;
    if (centre - r.width() / 2 < left || centre > third) {
        // Aims midway between the opening and the third, leaving room for the next chords before
        // another scroll. With a view of 900, an opening of 100 and a chord 40 wide centred at
        // 1000, the target is 200 and the bar goes to 800.
        const double target = std::max(left + r.width() / 2, (left + third) / 2);
        bar->setValue(static_cast<int>(std::lround(r.center().x() - target)));
    }
}

double CStaffView::HeightPerSpace() const {
    return m_canvas->Layout().size.height() / std::max(1.0, m_canvas->Layout().space);
}

// The scroll bar's height is counted even while it is hidden, so its appearing does not change the
// staff's scale.
int CStaffView::Chrome() const {
    return 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

int CStaffView::HeightAtScale(double scale) const {
    return static_cast<int>(std::ceil(HeightPerSpace() * m_canvas->NaturalSpace() * scale)) +
           Chrome();
}

int CStaffView::HeaderWidth() const {
    return m_pHeader->HeaderWidth();
}

void CStaffView::FitHeight() {
    // The staff space that fills the height given, within the scales allowed; the natural one
    // where the height is the natural height.
    const double natural = m_canvas->NaturalSpace();
    const int room = height() - Chrome();
    double space = room / HeightPerSpace();
    // HeightAtScale rounds up, so dividing the height back may miss the natural space slightly;
    // comparing heights gives it exactly.
    if (height() == HeightAtScale(1.0))
        space = natural;
    space = std::clamp(space, natural * kMinScale, natural * kMaxScale);
    // Whole quarter pixels, so that resizing by a pixel does not lay the staff out anew.
    space = std::floor(space * 4) / 4;
    // One quarter step either way snaps to the natural space: with 8.75, both 8.5 and 9 become
    // 8.75.
    if (std::abs(space - natural) < 0.26)
        space = natural;
    // Passing 0 instead of the number keeps the canvas following its font. An unchanged space
    // skips the layout.
    if (std::abs(space - m_canvas->Layout().space) > 1e-9)
        m_canvas->SetStaffSpace(space == natural ? 0 : space);
    // The empty staff runs the whole width; a shown progression ends at its final bar.
    const QSize size = m_canvas->sizeHint();
    m_canvas->resize(m_canvas->Layout().hasKey ? size.width()
                                               : std::max(size.width(), viewport()->width()),
                     size.height());
    // Two staff spaces a step, at least one pixel; wheelEvent scales its notches by this.
    horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(2 * space)));
    UpdateOverlays();
}

void CStaffView::UpdateOverlays() {
    m_pBarNumbers->setGeometry(viewport()->rect());
    m_pBarNumbers->raise();
    m_pBarNumbers->update();
    m_pHeader->Follow();
}

// The height is asked for at natural scale, not the current one, so the hint does not chase the
// height last given. The width is capped at 60 staff spaces, since longer progressions scroll.
QSize CStaffView::sizeHint() const {
    const QSize canvas = m_canvas->sizeHint();
    return {std::min(canvas.width(), 60 * static_cast<int>(m_canvas->NaturalSpace())) +
                2 * frameWidth(),
            HeightAtScale(1.0)};
}

QSize CStaffView::minimumSizeHint() const {
    return {20 * static_cast<int>(m_canvas->NaturalSpace()), HeightAtScale(kMinScale)};
}

} // namespace varto
