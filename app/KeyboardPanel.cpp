/*
 * Lets the user pick a MIDI input and names the chord held on it in the window's current key and
 * mode. Choosing an input opens its port; each key then travels from the port's thread through a
 * queued call to the window's thread, where the chord reader takes it and the label is rewritten.
 * The chord reader and the widgets are therefore touched on the window's thread alone. A new
 * choice, a key and a change of key or mode all end in ShowReading, which derives the label from
 * the panel's state.
 */
#include "KeyboardPanel.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif
#include "Translate.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMetaObject>

#include <utility>

namespace varto {

namespace {

// The macro just marks these strings for translation; Tr looks them up when they are shown.
constexpr const char* kInputLabelText = QT_TRANSLATE_NOOP("varto", "Вход MIDI:");
constexpr const char* kNoInputText = QT_TRANSLATE_NOOP("varto", "(нет)");
constexpr const char* kPlayText = QT_TRANSLATE_NOOP("varto", "Сыграйте аккорд из четырёх звуков");
constexpr const char* kChordText = QT_TRANSLATE_NOOP("varto", "Аккорд: %1");
constexpr const char* kNotACourseChordText = QT_TRANSLATE_NOOP("varto", "не аккорд курса");
constexpr const char* kTooManyText = QT_TRANSLATE_NOOP("varto", "больше четырёх звуков");
constexpr const char* kCannotOpenText = QT_TRANSLATE_NOOP("varto", "Вход не открывается: %1");

// The band, in dialog units: one line of controls.
constexpr int kBandHeightDu = 14;
constexpr int kLabelWidthDu = 44;
constexpr int kListWidthDu = 150;
constexpr int kGapDu = 4;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The chooser reads the inputs anew each time it opens.
class CKeyboardPanel::CInputList : public QComboBox {
public:
    CInputList(CKeyboardPanel& panel, QWidget* parent) : QComboBox(parent), m_panel(panel) {}
    // Refills the rows before the base class shows them, so the popup opens with the current
    // inputs.
    void showPopup() override {
        m_panel.RefreshInputs();
        QComboBox::showPopup();
    }

private:
    CKeyboardPanel& m_panel;
};

void AttachKeyboardPanel(CMainDlg& dialog) {
#ifdef VARTO_HAVE_STAFF_VIEW
    // No panel is made while such a scope is active, so Of() then returns null for the dialog.
    if (CPlainDialogScope::Active())
        return;
#endif
    new CKeyboardPanel(dialog);
}

CKeyboardPanel::CKeyboardPanel(CMainDlg& dialog)
    : QObject(&dialog), m_dialog(dialog), m_list(&ListMidiInputs), m_open(&OpenMidiInput) {
    setObjectName(QStringLiteral("keyboardPanel"));
    const QRect band = dialog.InsertBandBelowSequence(kBandHeightDu, RoomBit(ERoom::Check));
    // The label sits one unit down, and 1 + 12 = 13 still fits in the band's 14.
    const int controlCy = kBandHeightDu - 2;

    auto* label = new QLabel(Tr(kInputLabelText), &dialog);
    dialog.PlaceControl(label, band.x(), band.y() + 1, kLabelWidthDu, controlCy);
    m_pInputs = new CInputList(*this, &dialog);
    m_pInputs->setObjectName(QStringLiteral("midiInputList"));
    m_pInputs->addItem(Tr(kNoInputText));
    label->setBuddy(m_pInputs);
    dialog.PlaceControl(m_pInputs, band.x() + kLabelWidthDu, band.y(), kListWidthDu, controlCy);
    m_pChord = new QLabel(&dialog);
    m_pChord->setObjectName(QStringLiteral("keyboardChord"));
    QFont bold = m_pChord->font();
    bold.setBold(true);
    m_pChord->setFont(bold);
    // 44 + 150 + 4 = 198 units from the band's left edge; the chord text gets the remaining width.
    const int chordX = kLabelWidthDu + kListWidthDu + kGapDu;
    dialog.PlaceControl(m_pChord, band.x() + chordX, band.y() + 1, band.width() - chordX,
                        controlCy);
    if (QWidget* sequence = dialog.GetDlgItem(IDC_SEQUENCE))
        QWidget::setTabOrder(sequence, m_pInputs);

    // Qt emits activated for the user's choice, not for setCurrentIndex, so selecting a row in
    // code opens no port. Picking the same row again does emit it and reopens the input.
    connect(m_pInputs, &QComboBox::activated, this, [this](int row) { ChooseInput(row); });
    for (const int id : {IDC_KEY, IDC_MODE})
        if (auto* list = qobject_cast<QComboBox*>(dialog.GetDlgItem(id)))
            connect(list, &QComboBox::currentIndexChanged, this, [this] { OnKeyChanged(); });
    // The signals above report changes only, so the starting key and mode are read here.
    OnKeyChanged();
}

CKeyboardPanel::~CKeyboardPanel() {
    // Closing the port first: its thread calls the hook no more.
    m_input.reset();
}

CKeyboardPanel* CKeyboardPanel::Of(const CMainDlg& dialog) {
    // Finds the panel by type among the dialog's direct children, which works because the
    // constructor makes the dialog its parent.
    return dialog.findChild<CKeyboardPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

// An input already open stays open; the new functions serve the next refresh and the next choice.
// An empty list function yields no inputs, and with an empty open function a choice opens nothing.
void CKeyboardPanel::SetInputs(FListInputs list, FOpenInput open) {
    m_list = std::move(list);
    m_open = std::move(open);
}

void CKeyboardPanel::RefreshInputs() {
    // Row 0 is the "no input" entry, so an empty string here means nothing was chosen.
    const QString chosen = m_pInputs->currentIndex() > 0 ? m_pInputs->currentText() : QString();
    const std::vector<std::string> names = m_list ? m_list() : std::vector<std::string>{};
    // Removing and adding rows moves the current index, so listeners are kept quiet until the
    // choice is restored.
    m_pInputs->blockSignals(true);
    while (m_pInputs->count() > 1)
        m_pInputs->removeItem(1);
    int row = 0;
    // The choice is matched by name, since a row number may shift between listings; of equal names
    // the last is selected.
    for (const std::string& name : names) {
        m_pInputs->addItem(Utf8(name));
        if (Utf8(name) == chosen)
            row = m_pInputs->count() - 1;
    }
    // An input that went away is kept in the list while it is the one chosen, so that the
    // choice does not change behind the user's back; choosing again shows what became of it.
    if (!chosen.isEmpty() && row == 0) {
        // With "A" chosen and only "B" listed, the rows become none, "B", "A", and row 2 is
        // selected.
        m_pInputs->addItem(chosen);
        row = m_pInputs->count() - 1;
    }
    m_pInputs->setCurrentIndex(row);
    m_pInputs->blockSignals(false);
}

void CKeyboardPanel::ChooseInput(int row) {
    // The old port is closed before another is opened, and the notes held on it are released
    // because their key-up events will no longer be accepted.
    m_input.reset();
    ++m_generation;
    m_chord.ReleaseAll();
    m_problem.clear();
    if (row > 0 && m_open) {
        const std::string name = m_pInputs->itemText(row).toStdString();
        // The hook carries a copy of the number, so it needn't read the member on the port's
        // thread. A key queued under 1 is dropped once another choice has made the counter 2.
        const unsigned generation = m_generation;
        std::string reason;
        m_input = m_open(
            name,
            [this, generation](const CMidiKey& key) {
                // On the port's thread: the key goes to the window's thread as a queued call,
                // dropped if the panel is gone by then.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, key] {
                        if (generation == m_generation)
                            OnKey(key);
                    },
                    Qt::QueuedConnection);
            },
            reason);
        if (!m_input)
            m_problem = Tr(kCannotOpenText).arg(Utf8(reason));
    }
    ShowReading();
}

void CKeyboardPanel::OnKey(const CMidiKey& key) {
    if (m_chord.Press(key))
        ShowReading();
}

void CKeyboardPanel::OnKeyChanged() {
    const auto* key = qobject_cast<QComboBox*>(m_dialog.GetDlgItem(IDC_KEY));
    const auto* mode = qobject_cast<QComboBox*>(m_dialog.GetDlgItem(IDC_MODE));
    const int tonic = key ? key->currentIndex() : 0;
    const bool minor = mode && mode->currentIndex() == 1;
    // An empty selection gives index -1, which falls back to tonic 0, as does anything above 11.
    m_chord.SetKey(KeyFromTonic(tonic >= 0 && tonic < 12 ? tonic : 0, minor));
    ShowReading();
}

void CKeyboardPanel::ShowReading() {
    // A failure to open comes first: m_input is null then too, and the next test would blank the
    // message.
    if (!m_problem.isEmpty()) {
        m_pChord->setText(m_problem);
        return;
    }
    if (!m_input) {
        m_pChord->clear();
        return;
    }
    const CKeyboardReading& r = m_chord.Reading();
    switch (r.state) {
    case EKeyboardChord::kNothingYet:
        m_pChord->setText(Tr(kPlayText));
        break;
    case EKeyboardChord::kCourseChord:
        m_pChord->setText(Tr(kChordText).arg(Utf8(r.symbol)));
        break;
    case EKeyboardChord::kNotACourseChord:
        m_pChord->setText(Tr(kNotACourseChordText));
        break;
    case EKeyboardChord::kTooManyNotes:
        m_pChord->setText(Tr(kTooManyText));
        break;
    }
}

} // namespace varto
