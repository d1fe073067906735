// What the staff view draws over the scrolled staff: the bar numbers, and at the left edge the
// clefs and the key signature of the staff, which stay in view however far it is scrolled.
#pragma once

#include <QWidget>

#include <vector>

namespace varto {

class CStaffView;

// Covers the view's viewport; numbers each bar above the treble staff. Mouse events go through.
class CBarNumbers : public QWidget {
    Q_OBJECT
public:
    explicit CBarNumbers(CStaffView& view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CStaffView& m_view;
};

// The staff's opening (brace, clefs, key signature) drawn again at the viewport's left edge
// while the staff is scrolled away from it, with the number of the first bar in view.
class CStaffHeader : public QWidget {
    Q_OBJECT
public:
    explicit CStaffHeader(CStaffView& view);

    // Its width: from the staff's left edge to the end of the key signature.
    int HeaderWidth() const;
    // Places and shows it when the staff is scrolled, hides it otherwise.
    void Follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CStaffView& m_view;
};

// The number of the bar that the point x of the canvas lies in (bar 1 before the first bar line).
int BarAt(const std::vector<double>& barLines, double x);

} // namespace varto
