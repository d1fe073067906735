/*
 * Steps the integer in a line edit by arrow buttons or by the Up and Down keys, which reach it
 * through an event filter on the edit. Both ways end in Step, which reads the text anew each time,
 * so a typed number counts; the stored position serves only when the text is no integer.
 */
#include "SpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace varto {

CSpinButton::CSpinButton(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(7, 7));
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    m_buddy->installEventFilter(this);
}

void CSpinButton::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    // Only the stored position is clamped; the text stays until the next step.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
}

void CSpinButton::Step(int delta) {
    if (!isEnabled())
        return;
    bool ok = false;
    const int shown = m_buddy->text().trimmed().toInt(&ok);
    const int low = std::min(m_lower, m_upper);
    const int high = std::max(m_lower, m_upper);
    const int from = ok ? shown : m_pos;
    // A range given backwards turns the direction: with 100 to 0, a step up from 50 gives 49. A
    // typed 250 steps to 100.
    m_pos = std::clamp(from + (m_lower <= m_upper ? delta : -delta), low, high);
    const QString text = QString::number(m_pos);
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

bool CSpinButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress && m_buddy->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An odd height gives the lower button the extra pixel: 25 splits into 12 and 13.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

} // namespace varto
