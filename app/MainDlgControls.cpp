// The controls of the main window: their creation from the dialog template, the lists that
// come with the template, and their places, worked out from dialog units of the window's face.
#include "MainDlg.h"

#include "DialogTemplate.h"
#include "LeftTextCheckBox.h"
#include "SequenceBox.h"
#include "SpinButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>

#include <algorithm>

namespace varto {

namespace {

// The closed height of a drop-down list is that of one line of text, whatever the template says
// (its height there is that of the opened list).
constexpr int kComboClosedHeightDu = 14;
constexpr int kComboItemHeightDu = 8;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The opened list is as wide as its widest item, even where the closed box is narrower.
void FitPopupWidth(QComboBox* combo) {
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    QAbstractItemView* view = combo->view();
    constexpr int kItemMargins = 16; // the item's own padding and the list's frame
    const int scrollBar = combo->count() > combo->maxVisibleItems()
                              ? view->verticalScrollBar()->sizeHint().width()
                              : 0;
    view->setMinimumWidth(std::max(widest + kItemMargins + scrollBar, combo->width()));
}

void SetItemText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

} // namespace

void CMainDlg::CreateControls() {
    QLineEdit* lastEdit = nullptr;
    for (const CDlgItem& item : MainDialogItems()) {
        const QString text = Utf8(item.text);
        QWidget* control = nullptr;
        switch (item.kind) {
        case EItemKind::ComboBox: {
            auto* combo = new QComboBox(this);
            combo->setMaxVisibleItems(
                std::max(1, (item.cy - kComboClosedHeightDu) / kComboItemHeightDu));
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            control = combo;
            break;
        }
        case EItemKind::CheckBox:
            control = new CLeftTextCheckBox(text, this);
            break;
        case EItemKind::Edit:
            lastEdit = new QLineEdit(text, this);
            control = lastEdit;
            break;
        case EItemKind::Spin:
            control = new CSpinButton(lastEdit, this);
            break;
        case EItemKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(true);
            control = button;
            break;
        }
        case EItemKind::GroupBox: {
            auto* group = new QGroupBox(text, this);
            group->setAlignment(Qt::AlignHCenter);
            group->setFocusPolicy(Qt::NoFocus);
            control = group;
            break;
        }
        case EItemKind::Static: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            control = label;
            break;
        }
        case EItemKind::Slider:
            control = new QSlider(Qt::Horizontal, this);
            break;
        case EItemKind::RichEdit: {
            auto* box = new QTextEdit(this);
            SetUpSequenceBox(*box);
            box->setFont(SequenceFont());
            control = box;
            break;
        }
        case EItemKind::Icon:
            control = new QLabel(this);
            break;
        }
        control->setObjectName(QStringLiteral("dlgItem%1").arg(item.id));
        if (item.id != IDC_STATIC)
            m_controls[item.id] = control;
        m_placed.push_back({control, item.x, item.y, item.cx, item.cy});
    }
    // Group boxes are frames around controls that lie on top of them.
    for (int id : {IDC_GENERATION_GROUP, IDC_PLAYBACK_GROUP})
        m_controls[id]->lower();

    auto combo = [this](int id) { return qobject_cast<QComboBox*>(m_controls.at(id)); };
    auto slider = [this](int id) { return qobject_cast<QSlider*>(m_controls.at(id)); };
    auto edit = [this](int id) { return qobject_cast<QLineEdit*>(m_controls.at(id)); };
    auto spin = [this](int id) { return qobject_cast<CSpinButton*>(m_controls.at(id)); };
    m_pTopic = combo(IDC_TOPIC);
    m_pRandom = qobject_cast<QCheckBox*>(m_controls.at(IDC_RANDOM));
    m_pMode = combo(IDC_MODE);
    m_pMeter = combo(IDC_METER);
    m_pLength = edit(IDC_LENGTH);
    m_pLengthSpin = spin(IDC_LENGTH_SPIN);
    m_pKey = combo(IDC_KEY);
    m_pDevice = combo(IDC_DEVICE);
    m_pSopranoProgram = combo(IDC_SOPRANO_PROGRAM);
    m_pAltoProgram = combo(IDC_ALTO_PROGRAM);
    m_pTenorProgram = combo(IDC_TENOR_PROGRAM);
    m_pBassProgram = combo(IDC_BASS_PROGRAM);
    m_pSopranoVolume = slider(IDC_SOPRANO_VOLUME);
    m_pAltoVolume = slider(IDC_ALTO_VOLUME);
    m_pTenorVolume = slider(IDC_TENOR_VOLUME);
    m_pBassVolume = slider(IDC_BASS_VOLUME);
    m_pTempo = edit(IDC_TEMPO);
    m_pTempoSpin = spin(IDC_TEMPO_SPIN);
    m_pSequence = qobject_cast<QTextEdit*>(m_controls.at(IDC_SEQUENCE));
    m_pStatus = qobject_cast<QLabel*>(m_controls.at(IDC_STATUS));

    // The lists that come with the dialog.
    for (const char* name : TopicNames())
        m_pTopic->addItem(Utf8(name));
    for (const char* name : KeyNames())
        m_pKey->addItem(Utf8(name));
    for (const char* name : ModeNames())
        m_pMode->addItem(Utf8(name));
    for (const char* name : MeterNames())
        m_pMeter->addItem(Utf8(name));
    for (QComboBox* list : {m_pTopic, m_pKey, m_pMode, m_pMeter})
        list->setCurrentIndex(-1);

    // Generate is the dialog's default button: Enter anywhere in the dialog presses it.
    qobject_cast<QPushButton*>(m_controls.at(IDOK))->setDefault(true);
}

QRect CMainDlg::MapDialogRect(int x, int y, int cx, int cy) const {
    return varto::MapDialogRect(m_units, x, y, cx, cy);
}

void CMainDlg::Relayout() {
    const int comboHeight = MapDialogRect(0, 0, 0, kComboClosedHeightDu).height();
    for (const CPlacedControl& placed : m_placed) {
        QRect rect = MapDialogRect(placed.x, placed.y, placed.cx, placed.cy);
        if (auto* combo = qobject_cast<QComboBox*>(placed.widget))
            rect.setHeight(std::min(combo->sizeHint().height(), comboHeight));
        // A label keeps its place; where the desktop's face is wider than the template's, it
        // grows to the right so that no text is cut off.
        if (qobject_cast<QLabel*>(placed.widget) || qobject_cast<QCheckBox*>(placed.widget)) {
            const int needed = placed.widget->sizeHint().width();
            if (needed > rect.width())
                rect.setWidth(needed);
        }
        placed.widget->setGeometry(rect);
    }
    setFixedSize(MapDialogRect(0, 0, kMainDialogWidth, m_nHeightDu).size());
}

void CMainDlg::PlaceControl(QWidget* control, int x, int y, int cx, int cy) {
    control->setParent(this);
    m_placed.push_back({control, x, y, cx, cy});
    Relayout();
    control->show();
}

void CMainDlg::MoveControl(int id, int x, int y, int cx, int cy) {
    QWidget* control = GetDlgItem(id);
    for (CPlacedControl& placed : m_placed)
        if (placed.widget == control)
            placed = {control, x, y, cx, cy};
    Relayout();
}

QRect CMainDlg::InsertBandBelowSequence(int cy) {
    const CDlgItem* box = FindMainDialogItem(IDC_SEQUENCE);
    int bottom = box->y + box->cy;
    for (const CPlacedControl& placed : m_placed)
        if (placed.widget == m_pSequence)
            bottom = placed.y + placed.cy;
    for (CPlacedControl& placed : m_placed)
        if (placed.y >= bottom)
            placed.y += cy;
    m_nHeightDu += cy;
    Relayout();
    constexpr int kGap = 3;
    return QRect(box->x, bottom + kGap, box->cx, cy - kGap);
}

QWidget* CMainDlg::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CMainDlg::RelabelControls() {
    for (int id : RelabelOrder())
        SetItemText(m_controls.at(id), Utf8(FindMainDialogItem(id)->shown));
    Relayout();
}

void CMainDlg::FitPopupWidths() {
    for (QComboBox* list : {m_pTopic, m_pMode, m_pMeter, m_pKey, m_pDevice, m_pSopranoProgram,
                            m_pAltoProgram, m_pTenorProgram, m_pBassProgram})
        FitPopupWidth(list);
}

} // namespace varto
