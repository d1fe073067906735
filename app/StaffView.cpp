#include "StaffView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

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
        empty.beats = meter + 2;
        SetScore(empty);
    } else {
        SetScore(BuildScore(chords, meter));
    }
}

void CStaffCanvas::SetScore(const CScore& score) {
    m_score = score;
    m_highlight = -1;
    Relayout();
}

void CStaffCanvas::Clear() {
    m_score.chords.clear();
    m_highlight = -1;
    Relayout();
}

void CStaffCanvas::HighlightChord(int index) {
    const int valid = index >= 0 && index < static_cast<int>(m_score.chords.size()) ? index : -1;
    if (valid == m_highlight)
        return;
    const auto repaint = [this](int chord) {
        if (chord >= 0)
            update(m_layout.chords[static_cast<std::size_t>(chord)].rect.toAlignedRect().adjusted(
                -2, -2, 2, 2));
    };
    repaint(m_highlight);
    m_highlight = valid;
    repaint(m_highlight);
}

void CStaffCanvas::SetStaffSpace(double space) {
    m_fixedSpace = space;
    Relayout();
}

double CStaffCanvas::Space() const {
    if (m_fixedSpace > 0)
        return m_fixedSpace;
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
    options.pixelRatio = devicePixelRatioF();
    options.region = QRectF(event->rect());
    options.staffRight = width() - m_layout.space;
    DrawStaff(p, m_layout, options);
}

// --- CStaffView ---------------------------------------------------------------------------------

CStaffView::CStaffView(QWidget* parent) : QScrollArea(parent), m_canvas(new CStaffCanvas) {
    setWidget(m_canvas);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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

void CStaffView::HighlightChord(int index) {
    m_canvas->HighlightChord(index);
    const int shown = m_canvas->HighlightedChord();
    if (shown < 0)
        return;
    const QRectF r = m_canvas->Layout().chords[static_cast<std::size_t>(shown)].rect;
    ensureVisible(static_cast<int>(r.center().x()), static_cast<int>(r.center().y()),
                  static_cast<int>(r.width()), 0);
}

void CStaffView::FitHeight() {
    const int bar = horizontalScrollBar()->sizeHint().height();
    setFixedHeight(m_canvas->sizeHint().height() + 2 * frameWidth() + bar);
    // The empty staff runs the whole width; a shown progression ends at its final bar.
    const QSize size = m_canvas->sizeHint();
    m_canvas->resize(m_canvas->Layout().hasKey ? size.width()
                                               : std::max(size.width(), viewport()->width()),
                     size.height());
}

QSize CStaffView::sizeHint() const {
    const QSize canvas = m_canvas->sizeHint();
    return {std::min(canvas.width(), 60 * static_cast<int>(m_canvas->Layout().space)) +
                2 * frameWidth(),
            canvas.height() + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height()};
}

QSize CStaffView::minimumSizeHint() const {
    return {20 * static_cast<int>(m_canvas->Layout().space), sizeHint().height()};
}

} // namespace varto
