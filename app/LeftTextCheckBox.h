// A check box with its text on the left, at the control's left edge, and the box at its right
// edge; a click anywhere in the control toggles it.
#pragma once

#include <QCheckBox>

namespace varto {

class CLeftTextCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace varto
