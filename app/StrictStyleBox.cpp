#include "StrictStyleBox.h"
#include "Translate.h"

#include "DialogTemplate.h"
#include "LeftTextCheckBox.h"
#include "MainDlg.h"

namespace varto {

namespace {

constexpr const char* kStrictStyleText = QT_TRANSLATE_NOOP("varto", "Строгий стиль");
constexpr const char* kObjectName = "strictStyleBox";

QCheckBox* FindBox(const CMainDlg& dialog) {
    return dialog.findChild<QCheckBox*>(QLatin1String(kObjectName));
}

} // namespace

void AttachStrictStyleBox(CMainDlg& dialog) {
    // Below "Случайно" and as wide, so that the two boxes stand one above the other; Generate
    // moves down by the few units the new row needs, still within the group's frame.
    const CDlgItem& generate = *FindMainDialogItem(IDOK);
    auto* box = new CLeftTextCheckBox(Tr(kStrictStyleText), &dialog);
    box->setObjectName(QLatin1String(kObjectName));
    box->setChecked(dialog.m_exercise.style == kStyleStrict);
    dialog.PlaceControl(box, kStrictStyleBoxX, kStrictStyleBoxY, kStrictStyleBoxCx,
                        kStrictStyleBoxCy);
    dialog.MoveControl(IDOK, generate.x, kGenerateButtonY, generate.cx, generate.cy);
    QObject::connect(box, &QCheckBox::toggled, &dialog, [&dialog](bool checked) {
        dialog.m_exercise.style = checked ? kStyleStrict : kStyleRulebook;
    });
    if (QWidget* randomBox = dialog.GetDlgItem(IDC_RANDOM))
        QWidget::setTabOrder(randomBox, box);
}

void ReadStrictStyleBox(CMainDlg& dialog) {
    if (const QCheckBox* box = FindBox(dialog))
        dialog.m_exercise.style = box->isChecked() ? kStyleStrict : kStyleRulebook;
}

void ShowStrictStyleBox(CMainDlg& dialog) {
    if (QCheckBox* box = FindBox(dialog))
        box->setChecked(dialog.m_exercise.style == kStyleStrict);
}

} // namespace varto
