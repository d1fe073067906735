#include "WindowKeys.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QShortcut>

#include <functional>

namespace varto {

namespace {

// Presses a button as a click does, where it can be pressed now.
void Press(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

void AddKey(CMainDlg& dialog, const QKeySequence& key, std::function<void()> action) {
    auto* shortcut = new QShortcut(key, &dialog);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, std::move(action));
}

void SetTip(QWidget* control, const QString& text, const QKeySequence& key) {
    if (control)
        control->setToolTip(WithKey(text, key));
}

void SetKeyTips(CMainDlg& d) {
    // The degree symbols keep their Russian marks in every language; the tooltip says what
    // they mean.
    if (QWidget* sequence = d.GetDlgItem(IDC_SEQUENCE))
        sequence->setToolTip(QCoreApplication::translate(
            "varto", "Знаки ступеней: г — пониженная VI ступень в мажоре (гармонический мажор), "
                     "м — повышенная VI ступень в миноре (мелодический минор), н — натуральная "
                     "VII ступень в миноре (натуральный минор)"));
    SetTip(d.GetDlgItem(IDOK),
           QCoreApplication::translate("varto", "Составить новую последовательность"),
           kGenerateKey);
    SetTip(d.GetDlgItem(IDC_PLAY),
           QCoreApplication::translate("varto", "Воспроизвести последовательность"), kPlayStopKey);
    SetTip(d.GetDlgItem(IDC_STOP),
           QCoreApplication::translate("varto", "Остановить воспроизведение"), kPlayStopKey);
    SetTip(d.GetDlgItem(IDC_SHOW),
           QCoreApplication::translate("varto", "Показать последовательность"), kShowHideKey);
    SetTip(d.GetDlgItem(IDC_HIDE),
           QCoreApplication::translate("varto", "Скрыть последовательность"), kShowHideKey);
    SetTip(d.GetDlgItem(IDC_ABOUT), QCoreApplication::translate("varto", "О приложении"),
           kAboutKey);
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* panel = CStaffPanel::Of(d))
        SetTip(panel->ExportButton(),
               QCoreApplication::translate("varto",
                                           "Записать последовательность в файл MIDI или MusicXML"),
               kExportKey);
#endif
}

} // namespace

QString WithKey(const QString& text, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

void InstallWindowKeys(CMainDlg& dialog) {
    CMainDlg* d = &dialog;
    AddKey(dialog, kPlayStopKey, [d] {
        // A check box with the focus is ticked by Space, as everywhere.
        if (auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
            box && d->isAncestorOf(box)) {
            box->click();
            return;
        }
        if (d->IsPlaying())
            Press(d->GetDlgItem(IDC_STOP));
        else
            Press(d->GetDlgItem(IDC_PLAY));
    });
    AddKey(dialog, kGenerateKey, [d] { Press(d->GetDlgItem(IDOK)); });
    AddKey(dialog, kShowHideKey,
           [d] { Press(d->GetDlgItem(d->m_strSequence.empty() ? IDC_SHOW : IDC_HIDE)); });
    AddKey(dialog, kAboutKey, [d] { Press(d->GetDlgItem(IDC_ABOUT)); });
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* panel = CStaffPanel::Of(dialog))
        AddKey(dialog, kExportKey, [panel] { Press(panel->ExportButton()); });
#endif
    SetKeyTips(dialog);
}

} // namespace varto
