/*
 * Builds a fixed-size dialog from a table of items, placing each one in dialog units scaled to the
 * font. The constructor creates the controls and keeps the first four text labels. Their final
 * texts are filled in just before the first showing, so until then Line() returns the template's
 * own text.
 */
#include "AboutBox.h"

#include "AppIcon.h"
#include "DialogTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#ifndef VARTO_VERSION
#define VARTO_VERSION "unknown"
#endif

namespace varto {

CAboutBox::CAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QCoreApplication::translate("varto", "О программе Varto"));
    QFont font = QApplication::font();
    // A font sized in pixels reports -1 here and is left alone; 7.5 points would become 8.
    if (font.pointSizeF() > 0 && font.pointSizeF() < 8.0)
        font.setPointSizeF(8.0);
    setFont(font);
    // Measured from the font just set, so that the places scale with the text drawn in them.
    m_units = DialogBaseUnits(font);

    int line = 0;
    for (const CDlgItem& item : AboutBoxItems()) {
        const QRect rect = MapDialogRect(m_units, item.x, item.y, item.cx, item.cy);
        QWidget* control = nullptr;
        switch (item.kind) {
        case EItemKind::Icon: {
            auto* icon = new QLabel(this);
            const int side = std::min(rect.width(), rect.height());
            icon->setPixmap(AppIcon().pixmap(QSize(side, side)));
            icon->setAlignment(Qt::AlignCenter);
            control = icon;
            break;
        }
        case EItemKind::PushButton: {
            auto* ok = new QPushButton(QString::fromUtf8(item.text), this);
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, this, &QDialog::accept);
            control = ok;
            break;
        }
        default: {
            auto* label = new QLabel(QString::fromUtf8(item.text), this);
            label->setTextFormat(Qt::PlainText); // no prefix or markup processing
            // Template order decides which line a label becomes; a fifth would be shown but not
            // kept.
            if (line < 4)
                m_lines[line++] = label;
            control = label;
            break;
        }
        }
        control->setObjectName(QStringLiteral("dlgItem%1").arg(item.id));
        QRect place = rect;
        // A label wider than its place grows to the right. This measures the template's text, not
        // the one set later.
        if (qobject_cast<QLabel*>(control) && control->sizeHint().width() > place.width())
            place.setWidth(control->sizeHint().width());
        control->setGeometry(place);
    }
    setFixedSize(MapDialogRect(m_units, 0, 0, kAboutBoxWidth, kAboutBoxHeight).size());
}

QString CAboutBox::Line(int index) const {
    return index >= 0 && index < 4 && m_lines[index] ? m_lines[index]->text() : QString();
}

void CAboutBox::setVisible(bool visible) {
    // Filled once only, however often the dialog is hidden and shown again.
    if (visible && !m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CAboutBox::OnInitDialog() {
    // Relies on the constructor having stored four labels.
    m_lines[0]->setText(QCoreApplication::translate("varto", "Varto, версия %1")
                            .arg(QStringLiteral(VARTO_VERSION)));
    m_lines[1]->setText(QCoreApplication::translate("varto", "Упражнения по гармонии"));
    m_lines[2]->setText(QCoreApplication::translate("varto", "Автор: команда Varto"));
    m_lines[3]->setText(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())));
}

} // namespace varto
