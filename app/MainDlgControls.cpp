// The controls of the main window: their creation from the dialog template, the lists that
// come with the template, and their places, worked out from dialog units of the window's face.
#include "MainDlg.h"

#include "DialogTemplate.h"
#include "LeftTextCheckBox.h"
#include "SequenceBox.h"
#include "SpinButton.h"
#include "Translate.h"
#include "WindowKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <span>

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

// The widest of these texts in the list's face.
constexpr const char* kSourceWidthProperty = "vartoSourceWidth";

int WidestText(const QComboBox& combo, std::span<const char* const> texts) {
    const QFontMetrics metrics(combo.font());
    int widest = 0;
    for (const char* text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(Utf8(text)));
    return widest;
}

int ExtraItemWidth(const QComboBox& combo) {
    const QVariant source = combo.property(kSourceWidthProperty);
    if (!source.isValid())
        return 0;
    const QFontMetrics metrics(combo.font());
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)));
    return std::max(0, widest - source.toInt());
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
        m_placed.push_back({control, item.x, item.y, item.cx, item.cy, std::nullopt});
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
        m_pTopic->addItem(Tr(name));
    for (const char* name : KeyNames())
        m_pKey->addItem(Tr(name));
    for (const char* name : ModeNames())
        m_pMode->addItem(Tr(name));
    for (const char* name : MeterNames())
        m_pMeter->addItem(Utf8(name));
    for (QComboBox* list : {m_pTopic, m_pKey, m_pMode, m_pMeter})
        list->setCurrentIndex(-1);
    const auto remember = [](QComboBox* list, std::span<const char* const> names) {
        list->setProperty(kSourceWidthProperty, WidestText(*list, names));
    };
    remember(m_pKey, KeyNames());
    remember(m_pMode, ModeNames());
    remember(m_pMeter, MeterNames());

    // Generate is the dialog's default button: Enter anywhere in the dialog presses it.
    qobject_cast<QPushButton*>(m_controls.at(IDOK))->setDefault(true);
}

QRect CMainDlg::MapDialogRect(int x, int y, int cx, int cy) const {
    return varto::MapDialogRect(m_units, x, y, cx, cy);
}

QSize CMainDlg::NaturalSize() const {
    return NaturalSize(m_room);
}

QSize CMainDlg::NaturalSize(ERoom room) const {
    return MapDialogRect(0, 0, kMainDialogWidth, RoomHeightDu(room)).size();
}

QSize CMainDlg::OpeningSize() const {
    return NaturalSize(m_room);
}

int CMainDlg::RoomY(int y, ERoom room) const {
    int up = 0;
    for (const CSection& section : m_sections)
        if (!(section.rooms & RoomBit(room)) && section.y + section.cy <= y)
            up += section.cy;
    return y - up;
}

bool CMainDlg::HiddenInRoom(const CPlacedControl& placed, ERoom room) const {
    for (const CSection& section : m_sections)
        if (!(section.rooms & RoomBit(room)) && placed.y >= section.y &&
            placed.y < section.y + section.cy)
            return true;
    return false;
}

int CMainDlg::RoomHeightDu(ERoom room) const {
    return RoomY(m_nHeightDu, room);
}

bool CMainDlg::InRoomShown(const QWidget* control) const {
    for (const CPlacedControl& placed : m_placed)
        if (placed.widget == control || placed.widget->isAncestorOf(control))
            return !HiddenInRoom(placed, m_room);
    return true;
}

bool CMainDlg::HasRoom(ERoom room) const {
    if (room == ERoom::Exercise)
        return true;
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [room](const CSection& section) { return section.rooms == RoomBit(room); });
}

void CMainDlg::SetGrowth(QWidget* control, const CGrowth& growth) {
    for (CPlacedControl& placed : m_placed) {
        if (placed.widget != control)
            continue;
        placed.growth = growth;
        if (growth.leastHeightPx >= 0)
            placed.growth->maxShrinkPx = std::max(0, NaturalHeight(placed) - growth.leastHeightPx);
    }
    Relayout();
}

int CMainDlg::NaturalHeight(const CPlacedControl& placed) const {
    if (placed.growth && placed.growth->naturalFromSizeHint)
        return placed.widget->sizeHint().height();
    return MapDialogRect(placed.x, placed.y, placed.cx, placed.cy).height();
}

// The window's extra height goes to the controls that grow, in equal shares as far as each may
// take them; where the window is shorter than the template, those that can shrink give up their
// height in proportion to what they can give. `extra` is by position in m_placed.
std::vector<int> CMainDlg::DistributeHeight(int extraHeight, const std::vector<bool>& shown) const {
    std::vector<int> extra(m_placed.size(), 0);
    std::vector<std::size_t> growers;
    for (std::size_t i = 0; i < m_placed.size(); ++i)
        if (m_placed[i].growth && shown[i])
            growers.push_back(i);
    if (growers.empty() || extraHeight == 0)
        return extra;
    if (extraHeight > 0) {
        int left = extraHeight;
        for (std::size_t round = 0; round < growers.size() && left > 0; ++round) {
            std::vector<std::size_t> open;
            for (std::size_t i : growers) {
                const int cap = m_placed[i].growth->maxGrowPx;
                if (cap < 0 || extra[i] < cap)
                    open.push_back(i);
            }
            if (open.empty())
                break;
            const int share = left / static_cast<int>(open.size());
            int remainder = left % static_cast<int>(open.size());
            for (std::size_t i : open) {
                int add = share + (remainder > 0 ? 1 : 0);
                if (remainder > 0)
                    --remainder;
                const int cap = m_placed[i].growth->maxGrowPx;
                if (cap >= 0)
                    add = std::min(add, cap - extra[i]);
                extra[i] += add;
                left -= add;
            }
        }
        return extra;
    }
    // Short of height: the controls of the lowest order give theirs first, each in proportion
    // to what it can give.
    std::stable_sort(growers.begin(), growers.end(), [this](std::size_t a, std::size_t b) {
        return m_placed[a].growth->shrinkOrder < m_placed[b].growth->shrinkOrder;
    });
    int deficit = -extraHeight;
    for (std::size_t first = 0; first < growers.size() && deficit > 0;) {
        const int order = m_placed[growers[first]].growth->shrinkOrder;
        std::size_t last = first;
        int total = 0;
        while (last < growers.size() && m_placed[growers[last]].growth->shrinkOrder == order)
            total += m_placed[growers[last++]].growth->maxShrinkPx;
        const int taken = std::min(deficit, total);
        int given = 0;
        for (std::size_t k = first; k < last && total > 0; ++k) {
            const std::size_t i = growers[k];
            const int shrink = m_placed[i].growth->maxShrinkPx;
            const int take = k + 1 == last
                                 ? taken - given
                                 : static_cast<int>(static_cast<long long>(taken) * shrink / total);
            extra[i] = -take;
            given += take;
        }
        deficit -= taken;
        first = last;
    }
    return extra;
}

int CMainDlg::StatusRowY() const {
    // The row of the status line and About, whose top is About's.
    int top = m_nHeightDu;
    const QWidget* about = GetDlgItem(IDC_ABOUT);
    for (const CPlacedControl& placed : m_placed)
        if (placed.widget == m_pStatus || placed.widget == about)
            top = std::min(top, placed.y);
    return top;
}

int CMainDlg::StatusRowHeight() const {
    const int top = StatusRowY();
    return MapDialogRect(0, RoomY(top, m_room), 0, RoomHeightDu(m_room) - RoomY(top, m_room))
        .height();
}

void CMainDlg::Relayout() {
    const QSize natural = NaturalSize();
    std::vector<bool> shown(m_placed.size());
    for (std::size_t i = 0; i < m_placed.size(); ++i)
        shown[i] = !HiddenInRoom(m_placed[i], m_room);
    int shrinkable = 0;
    int firstGrowerY = m_nHeightDu;
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        const CPlacedControl& placed = m_placed[i];
        if (!placed.growth || !shown[i])
            continue;
        shrinkable += placed.growth->maxShrinkPx;
        firstGrowerY = std::min(firstGrowerY, placed.y);
    }

    // Scroll bars only where the window is smaller than its controls can be.
    const int least = natural.height() - shrinkable;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool vertical = height() < least;
    bool horizontal = width() < natural.width();
    if (vertical && !horizontal)
        horizontal = width() - bar < natural.width();
    if (horizontal && !vertical)
        vertical = height() - bar < least;
    const int viewWidth = width() - (vertical ? bar : 0);
    const int viewHeight = height() - (horizontal ? bar : 0);
    const QSize content(std::max(natural.width(), viewWidth), std::max(least, viewHeight));

    m_pHScroll->setVisible(horizontal);
    m_pVScroll->setVisible(vertical);
    m_pHScroll->setRange(0, horizontal ? content.width() - viewWidth : 0);
    m_pHScroll->setPageStep(std::max(1, viewWidth));
    m_pHScroll->setSingleStep(std::max(1, m_units.cy));
    m_pVScroll->setRange(0, vertical ? content.height() - viewHeight : 0);
    m_pVScroll->setPageStep(std::max(1, viewHeight));
    m_pVScroll->setSingleStep(std::max(1, m_units.cy));
    m_pHScroll->setGeometry(0, height() - bar, viewWidth, bar);
    m_pVScroll->setGeometry(width() - bar, 0, bar, viewHeight);
    m_pHScroll->raise();
    m_pVScroll->raise();
    const QPoint offset(m_pHScroll->value(), m_pVScroll->value());
    // The status row stays at the bottom of the view, over what scrolls behind it.
    const int statusY = StatusRowY();
    const int statusHeight = StatusRowHeight();
    const int pinned = viewHeight - content.height();
    if (m_pVScroll->isVisible())
        m_pVScroll->setGeometry(width() - bar, 0, bar, std::max(0, viewHeight - statusHeight));

    const int extraWidth = content.width() - natural.width();
    const std::vector<int> extra = DistributeHeight(content.height() - natural.height(), shown);
    const int comboHeight = MapDialogRect(0, 0, 0, kComboClosedHeightDu).height();
    // Where the window is wider, a row keeps its controls together: those right of a control
    // that widens with the window (the answer line, the findings, the status line) move right
    // by as much; the rows without one stay as they are, at the left.
    const auto rightOfWidening = [&](const CPlacedControl& at) {
        for (std::size_t g = 0; g < m_placed.size(); ++g) {
            const CPlacedControl& other = m_placed[g];
            if (other.growth && shown[g] && &other != &at && other.y < at.y + at.cy &&
                at.y < other.y + other.cy && other.x + other.cx <= at.x)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        const CPlacedControl& placed = m_placed[i];
        SetShownByRoom(placed, shown[i]);
        if (!shown[i])
            continue;
        QRect rect = MapDialogRect(placed.x, RoomY(placed.y, m_room), placed.cx, placed.cy);
        // Below a control that grows, everything moves down by as much as it grew.
        int dy = 0;
        for (std::size_t g = 0; g < m_placed.size(); ++g)
            if (m_placed[g].growth && shown[g] && m_placed[g].y + m_placed[g].cy <= placed.y)
                dy += extra[g];
        rect.translate(0, dy);
        if (placed.growth) {
            rect.setHeight(NaturalHeight(placed) + extra[i]);
            rect.setWidth(rect.width() + extraWidth);
        } else if (placed.y >= firstGrowerY && rightOfWidening(placed)) {
            rect.translate(extraWidth, 0);
        }
        if (auto* combo = qobject_cast<QComboBox*>(placed.widget)) {
            rect.setHeight(std::min(combo->sizeHint().height(), comboHeight));
            // A short list (mode, meter, key) widens by as much as its longest item in the
            // window's language is longer than the longest of the template's own items.
            rect.setWidth(rect.width() + ExtraItemWidth(*combo));
        }
        // A label keeps its place; where the desktop's face is wider than the template's, it
        // grows to the right so that no text is cut off.
        if (qobject_cast<QLabel*>(placed.widget) || qobject_cast<QCheckBox*>(placed.widget)) {
            const int needed = placed.widget->sizeHint().width();
            if (needed > rect.width())
                rect.setWidth(needed);
        }
        if (placed.y >= statusY)
            rect.translate(-offset.x(), pinned);
        else
            rect.translate(-offset);
        placed.widget->setGeometry(rect);
    }
    m_pStatusBackdrop->setGeometry(0, viewHeight - statusHeight, width(), statusHeight);
    m_pStatusBackdrop->setVisible(vertical);
    PlaceRoomBar();
    // Stacked: what scrolls, the backdrop, the status row and the scroll bars.
    m_pStatusBackdrop->raise();
    for (const CPlacedControl& placed : m_placed)
        if (placed.y >= statusY)
            placed.widget->raise();
    m_pHScroll->raise();
    m_pVScroll->raise();
}

void CMainDlg::PlaceRoomBar() {
    // Its tabs stand on the sequence box's top edge at its right, in the row of its label.
    if (!m_pRoomBar)
        return;
    m_pRoomBar->setVisible(m_pRoomBar->count() > 1);
    const QSize hint = m_pRoomBar->sizeHint();
    const QRect box = m_pSequence->geometry();
    m_pRoomBar->setGeometry(box.right() + 1 - hint.width(), box.top() - hint.height(), hint.width(),
                            hint.height());
    m_pRoomBar->raise();
}

void CMainDlg::SetShownByRoom(const CPlacedControl& placed, bool inRoom) {
    const bool visible = inRoom && placed.wanted;
    QWidget* control = placed.widget;
    {
        const QScopedValueRollback<bool> room(m_bShowingRoom, true);
        control->setVisible(visible);
    }
    // Hidden by the room, the control does not count as hidden by its part: the part's own
    // hide() or show() then still does something, and the event filter hears of it.
    if (!visible && placed.wanted)
        control->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    // A part that shows or hides one of its controls says whether it wants it; the room decides
    // whether it is seen.
    const QEvent::Type type = event->type();
    if (!m_bShowingRoom && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
        for (CPlacedControl& placed : m_placed) {
            if (placed.widget != watched)
                continue;
            placed.wanted = type == QEvent::ShowToParent;
            if (placed.wanted && HiddenInRoom(placed, m_room))
                SetShownByRoom(placed, false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Relayout();
}

void CMainDlg::wheelEvent(QWheelEvent* event) {
    // What no control took scrolls the window, where it scrolls.
    QScrollBar* bar = std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())
                          ? m_pHScroll
                          : m_pVScroll;
    if (bar->maximum() <= 0)
        bar = bar == m_pVScroll ? m_pHScroll : m_pVScroll;
    if (bar->maximum() <= 0) {
        QDialog::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

void CMainDlg::EnsureVisible(QWidget* control) {
    if (!control || control == this || !isAncestorOf(control) || control->window() != this)
        return;
    if (control == m_pHScroll || control == m_pVScroll)
        return;
    // The control's place within the scrolled controls, and the part of the window they show.
    const QRect rect(control->mapTo(this, QPoint(0, 0)), control->size());
    const int viewWidth = width() - (m_pVScroll->isVisible() ? m_pVScroll->width() : 0);
    int viewHeight = height() - (m_pHScroll->isVisible() ? m_pHScroll->height() : 0);
    // The status row is always in view; what scrolls shows above it.
    const int statusY = StatusRowY();
    for (const CPlacedControl& placed : m_placed)
        if ((placed.widget == control || placed.widget->isAncestorOf(control)) &&
            placed.y >= statusY)
            return;
    if (m_pVScroll->isVisible())
        viewHeight -= StatusRowHeight();
    const auto scrollBy = [](QScrollBar* bar, int low, int high, int view) {
        if (bar->maximum() <= 0)
            return;
        if (high > view)
            bar->setValue(bar->value() + std::min(high - view, low));
        else if (low < 0)
            bar->setValue(bar->value() + low);
    };
    scrollBy(m_pHScroll, rect.left(), rect.right() + 1, viewWidth);
    scrollBy(m_pVScroll, rect.top(), rect.bottom() + 1, viewHeight);
}

void CMainDlg::FitToScreen() {
    QScreen* shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    if (room.width() <= 0 || room.height() <= 0)
        return;
    setMinimumSize(minimumSize().boundedTo(room));
    if (width() > room.width() || height() > room.height()) {
        QSize fitted = size().boundedTo(room);
        // Where the window is cut short it may scroll: room for the vertical scroll bar, so that
        // the width does not need a second one.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (fitted.height() < height() && fitted.width() + bar <= room.width())
            fitted.setWidth(fitted.width() + bar);
        resize(fitted);
    }
    // Wholly on the screen's free area, title bar included.
    const QRect outer = frameGeometry();
    if (!area.contains(outer)) {
        QPoint at = outer.topLeft();
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - outer.width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - outer.height())));
        move(at);
    }
}

void CMainDlg::CreateScrollBars() {
    m_pStatusBackdrop = new QWidget(this);
    m_pStatusBackdrop->setObjectName(QStringLiteral("statusBackdrop"));
    m_pStatusBackdrop->setAutoFillBackground(true);
    m_pStatusBackdrop->hide();
    m_pHScroll = new QScrollBar(Qt::Horizontal, this);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_pHScroll, m_pVScroll}) {
        bar->setObjectName(bar == m_pHScroll ? QStringLiteral("windowHScroll")
                                             : QStringLiteral("windowVScroll"));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] { Relayout(); });
    }
    // Tabbing into a control that lies outside the window's view scrolls it into view.
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget*, QWidget* now) { EnsureVisible(now); });
}

void CMainDlg::PlaceControl(QWidget* control, int x, int y, int cx, int cy) {
    const bool hidden = control->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                        control->testAttribute(Qt::WA_WState_Hidden);
    control->setParent(this);
    m_placed.push_back({control, x, y, cx, cy, std::nullopt, !hidden});
    control->installEventFilter(this);
    // The Tab key's way is taken anew at the next choice of a room, while no room has
    // reordered it yet.
    if (!m_bTabReordered)
        m_tabChain.clear();
    Relayout(); // shows it where it is in the room shown
}

void CMainDlg::MoveControl(int id, int x, int y, int cx, int cy) {
    QWidget* control = GetDlgItem(id);
    for (CPlacedControl& placed : m_placed) {
        if (placed.widget == control) {
            placed.x = x;
            placed.y = y;
            placed.cx = cx;
            placed.cy = cy;
        }
    }
    Relayout();
}

QRect CMainDlg::InsertBandBelowSequence(int cy, unsigned rooms) {
    const CDlgItem* box = FindMainDialogItem(IDC_SEQUENCE);
    int bottom = box->y + box->cy;
    for (const CPlacedControl& placed : m_placed)
        if (placed.widget == m_pSequence)
            bottom = placed.y + placed.cy;
    for (CPlacedControl& placed : m_placed)
        if (placed.y >= bottom)
            placed.y += cy;
    for (CSection& section : m_sections)
        if (section.y >= bottom)
            section.y += cy;
    const QSize before = NaturalSize();
    m_nHeightDu += cy;
    if ((rooms & kEveryRoom) != kEveryRoom) {
        m_sections.push_back({bottom, cy, rooms});
        for (int r = 0; r < kRoomCount; ++r)
            if (rooms & RoomBit(static_cast<ERoom>(r)))
                AddRoomTab(static_cast<ERoom>(r));
    }
    // A window not yet shown, or shown at its natural size, grows by the band.
    if (!isVisible() || size() == before)
        resize(OpeningSize());
    constexpr int kGap = 3;
    AddRowGap(bottom, kGap);
    Relayout();
    return QRect(box->x, bottom + kGap, box->cx, cy - kGap);
}

QWidget* CMainDlg::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CMainDlg::RelabelControls() {
    for (int id : RelabelOrder())
        SetItemText(m_controls.at(id), Tr(FindMainDialogItem(id)->shown));
    Relayout();
}

void CMainDlg::FitPopupWidths() {
    for (QComboBox* list : {m_pTopic, m_pMode, m_pMeter, m_pKey, m_pDevice, m_pSopranoProgram,
                            m_pAltoProgram, m_pTenorProgram, m_pBassProgram})
        FitPopupWidth(list);
}

// Rooms ---------------------------------------------------------------------------------------

namespace {

constexpr const char* kRoomNames[kRoomCount] = {
    QT_TRANSLATE_NOOP("varto", "Упражнение"),
    QT_TRANSLATE_NOOP("varto", "Диктант"),
    QT_TRANSLATE_NOOP("varto", "Проверка"),
};
constexpr const char* kRoomTips[kRoomCount] = {
    QT_TRANSLATE_NOOP("varto", "Составить, показать, воспроизвести, записать и напечатать"),
    QT_TRANSLATE_NOOP("varto", "Записать услышанные аккорды и проверить ответ"),
    QT_TRANSLATE_NOOP("varto", "Проверить работу из файла; аккорд, взятый на клавиатуре MIDI"),
};

} // namespace

void CMainDlg::AddRoomTab(ERoom room) {
    if (!m_pRoomBar) {
        m_pRoomBar = new QTabBar(this);
        m_pRoomBar->setObjectName(QStringLiteral("roomBar"));
        m_pRoomBar->setFocusPolicy(Qt::NoFocus); // the keys choose rooms; Tab stays with them
        m_pRoomBar->setDrawBase(false);
        m_pRoomBar->setExpanding(false);
        m_pRoomBar->setUsesScrollButtons(false);
        m_pRoomBar->addTab(Tr(kRoomNames[0]));
        m_pRoomBar->setTabData(0, static_cast<int>(ERoom::Exercise));
        // Connected once the first tab is there: adding it is no choice of a room.
        connect(m_pRoomBar, &QTabBar::currentChanged, this, [this](int index) {
            if (index >= 0)
                SelectRoom(static_cast<ERoom>(m_pRoomBar->tabData(index).toInt()));
        });
    }
    for (int i = 0; i < m_pRoomBar->count(); ++i)
        if (m_pRoomBar->tabData(i).toInt() == static_cast<int>(room))
            return;
    // In the rooms' order, whichever panel came first.
    int at = 0;
    while (at < m_pRoomBar->count() && m_pRoomBar->tabData(at).toInt() < static_cast<int>(room))
        ++at;
    const QSignalBlocker quiet(m_pRoomBar);
    m_pRoomBar->insertTab(at, Tr(kRoomNames[static_cast<int>(room)]));
    m_pRoomBar->setTabData(at, static_cast<int>(room));
    m_pRoomBar->setCurrentIndex(0);
    RelabelRoomTabs();
}

void CMainDlg::RelabelRoomTabs() {
    if (!m_pRoomBar)
        return;
    for (int i = 0; i < m_pRoomBar->count(); ++i) {
        const int room = m_pRoomBar->tabData(i).toInt();
        m_pRoomBar->setTabText(i, Tr(kRoomNames[room]));
        m_pRoomBar->setTabToolTip(i,
                                  WithKey(Tr(kRoomTips[room]), RoomKey(static_cast<ERoom>(room))));
    }
}

void CMainDlg::SelectRoom(ERoom room) {
    if (!HasRoom(room))
        return;
    const bool changed = room != m_room;
    if (m_tabChain.isEmpty()) {
        // The way the window's parts made it: the template's order, each addition after the
        // control it follows.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            m_tabChain << QPointer<QWidget>(w);
    }
    const QSize before = NaturalSize();
    const bool atNatural = size() == before && !isMaximized() && !isFullScreen();
    m_room = room;
    if (m_pRoomBar) {
        const QSignalBlocker quiet(m_pRoomBar);
        for (int i = 0; i < m_pRoomBar->count(); ++i)
            if (m_pRoomBar->tabData(i).toInt() == static_cast<int>(room))
                m_pRoomBar->setCurrentIndex(i);
    }
    m_pVScroll->setValue(0);
    m_pHScroll->setValue(0);
    // A window the user left at its natural size takes the new room's, as far as the screen
    // has room for it.
    if (atNatural && isVisible()) {
        resize(NaturalSize());
        FitToScreen();
    }
    Relayout();
    OrderTabKey();
    if (changed)
        emit roomChanged(room);
}

void CMainDlg::OrderTabKey() {
    // The room's own controls first, in the order their parts gave them, then what every room
    // has, in the template's order; the composing room keeps the template's order throughout.
    QList<QWidget*> own, shared;
    for (const QPointer<QWidget>& kept : std::as_const(m_tabChain)) {
        QWidget* w = kept.data();
        // The window's own controls that Tab stops at; their parts follow them.
        if (!w || w->parentWidget() != this || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool mine = false;
        if (m_room != ERoom::Exercise)
            for (const CPlacedControl& placed : m_placed)
                if ((placed.widget == w || placed.widget->isAncestorOf(w)) &&
                    !HiddenInRoom(placed, m_room))
                    for (const CSection& section : m_sections)
                        if (section.rooms == RoomBit(m_room) && placed.y >= section.y &&
                            placed.y < section.y + section.cy)
                            mine = true;
        (mine ? own : shared) << w;
    }
    const QList<QWidget*> order = own + shared;
    m_bTabReordered = true;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    QWidget* first = m_room == ERoom::Exercise ? static_cast<QWidget*>(m_pTopic) : nullptr;
    for (QWidget* w : std::as_const(own)) {
        if (first)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden())
            first = w;
    }
    if (first && isVisible())
        first->setFocus(Qt::TabFocusReason);
}

} // namespace varto
