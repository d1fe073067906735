// The About box: the program's icon, name and version, what it is for, who made it.
#pragma once

#include "DialogUnits.h"

#include <QDialog>

class QLabel;

namespace varto {

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);

    // The four lines, top to bottom.
    QString Line(int index) const;

protected:
    void setVisible(bool visible) override;

private:
    void OnInitDialog();

    CDialogBaseUnits m_units;
    QLabel* m_lines[4] = {};
    bool m_bInitialized = false;
};

} // namespace varto
