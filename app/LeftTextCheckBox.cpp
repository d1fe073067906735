/*
 * Measures and paints a check box whose label starts at the left edge and whose box ends at the
 * right one. Size hint and painting read the same style metrics, so at the hinted width the label
 * gets exactly its text's width.
 */
#include "LeftTextCheckBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace varto {

namespace {
int IndicatorWidth(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
}
int IndicatorHeight(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
}
int Spacing(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
}
} // namespace

QSize CLeftTextCheckBox::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // Widths add up, heights do not: text 60 by 15, spacing 6 and a box 16 by 16 give 82 by 16.
    return QSize(text.width() + Spacing(this) + IndicatorWidth(this),
                 std::max(text.height(), IndicatorHeight(this)));
}

void CLeftTextCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    const int boxWidth = IndicatorWidth(this);
    const int boxHeight = IndicatorHeight(this);
    QStyleOptionButton box = option;
    // In a control 100 by 20, a box 16 by 16 lands at x 84, y 2.
    box.rect = QRect(width() - boxWidth, (height() - boxHeight) / 2, boxWidth, boxHeight);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);

    QStyleOptionButton label = option;
    label.rect = QRect(0, 0, width() - boxWidth - Spacing(this), height());
    style()->drawControl(QStyle::CE_CheckBoxLabel, &label, &painter, this);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame goes around the text itself, not the whole label area.
        focus.rect = style()->itemTextRect(fontMetrics(), label.rect,
                                           Qt::AlignLeft | Qt::AlignVCenter, isEnabled(), text());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool CLeftTextCheckBox::hitButton(const QPoint& pos) const {
    // Replaces the base class's test, which follows the style's own layout of the box and label.
    return rect().contains(pos);
}

} // namespace varto
