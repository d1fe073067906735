// Up and down arrows beside an edit box that step the integer in it, within a range; the Up and
// Down keys in the edit box do the same.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace varto {

class CSpinButton final : public QWidget {
    Q_OBJECT
public:
    CSpinButton(QLineEdit* buddy, QWidget* parent);

    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    // One step up (+1) or down (-1) from the number the edit box shows.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0; // the last number set, used when the edit box holds none
};

} // namespace varto
