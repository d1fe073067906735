#include "StaffOverlay.h"

#include "StaffView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace varto {

namespace {

// The numbers' face: the widget's, at about one and a quarter staff spaces, in italics.
QFont NumberFont(const QWidget& widget, double space) {
    QFont font = widget.font();
    font.setItalic(true);
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(space * 1.25))));
    return font;
}

// The baseline of the bar numbers: a little above the treble staff.
double NumberBaseline(const CStaffLayout& layout) {
    return layout.trebleTop - 1.4 * layout.space;
}

} // namespace

int BarAt(const std::vector<double>& barLines, double x) {
    return 1 + static_cast<int>(std::upper_bound(barLines.begin(), barLines.end(), x) -
                                barLines.begin());
}

CBarNumbers::CBarNumbers(CStaffView& view) : QWidget(view.viewport()), m_view(view) {
    setObjectName(QStringLiteral("barNumbers"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CBarNumbers::paintEvent(QPaintEvent*) {
    const CStaffLayout& layout = m_view.Canvas()->Layout();
    if (!layout.hasKey || layout.barLines.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(NumberFont(*this, layout.space));
    p.setPen(palette().color(QPalette::PlaceholderText));
    const QPoint origin = m_view.Canvas()->pos(); // negative as the staff scrolls
    const double baseline = origin.y() + NumberBaseline(layout);
    // Bar i + 2 begins at bar line i. Where the header shows, it numbers the bar at its edge, and
    // no number stands under it or next to it.
    const double hidden = origin.x() < 0 ? m_view.HeaderWidth() + 1.5 * layout.space : 0;
    for (std::size_t i = 0; i < layout.barLines.size(); ++i) {
        const double x = origin.x() + layout.barLines[i] + 0.25 * layout.space;
        if (x < hidden || x > width())
            continue;
        p.drawText(QPointF(x, baseline), QString::number(static_cast<int>(i) + 2));
    }
}

CStaffHeader::CStaffHeader(CStaffView& view) : QWidget(view.viewport()), m_view(view) {
    setObjectName(QStringLiteral("staffHeader"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

int CStaffHeader::HeaderWidth() const {
    const CStaffLayout& layout = m_view.Canvas()->Layout();
    const double sp = layout.space;
    double right = layout.clefX + 3.0 * sp; // the clefs
    if (!layout.keySharpsX.empty())
        right = layout.keySharpsX.back() + 0.8 * sp;
    return static_cast<int>(std::ceil(right + 0.3 * sp));
}

void CStaffHeader::Follow() {
    const CStaffLayout& layout = m_view.Canvas()->Layout();
    const bool scrolled = layout.hasKey && m_view.horizontalScrollBar()->value() > 0;
    if (!scrolled) {
        hide();
        return;
    }
    const QWidget* canvas = m_view.Canvas();
    setGeometry(0, canvas->y(), HeaderWidth() + 2, canvas->height());
    raise();
    show();
    update();
}

void CStaffHeader::paintEvent(QPaintEvent*) {
    const CStaffLayout& layout = m_view.Canvas()->Layout();
    const int w = width() - 2;
    QPainter p(this);
    // The canvas's own drawing of its opening: brace, clefs, key signature, staff lines.
    const qreal ratio = devicePixelRatioF();
    QPixmap opening(QSize(w, height()) * ratio);
    opening.setDevicePixelRatio(ratio);
    opening.fill(palette().color(QPalette::Base));
    m_view.Canvas()->render(&opening, QPoint(), QRegion(0, 0, w, height()), QWidget::DrawChildren);
    p.drawPixmap(0, 0, opening);
    // A rule and a shadow where the scrolled staff goes under it.
    QColor shadow = palette().color(QPalette::Text);
    shadow.setAlpha(40);
    p.fillRect(w, 0, 2, height(), shadow);

    // The bar that begins at the header's edge or runs under it.
    const int first =
        BarAt(layout.barLines, m_view.horizontalScrollBar()->value() + w + 1.5 * layout.space);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(NumberFont(*this, layout.space));
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QPointF(layout.clefX, NumberBaseline(layout)), QString::number(first));
}

} // namespace varto
