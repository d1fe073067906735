#include "MainDlg.h"
#include "Translate.h"

#include "AboutBox.h"
#include "AppIcon.h"
#include "CoreTexts.h"
#include "DataExchange.h"
#include "DeviceMessage.h"
#include "DialogTemplate.h"
#include "SequenceBox.h"
#include "SignalClose.h"
#include "SolveAction.h"
#include "SpinButton.h"
#include "StrictStyleBox.h"
#include "WaitForEvents.h"
#include "WindowKeys.h"
#include "WindowSettings.h"
#include "generator/TopicRules.h"
#include "output/Instruments.h"
#include "output/MidiMessage.h"
#include "output/Notation.h"
#include "output/Playback.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace varto {

namespace {

constexpr const char* kReadyText = QT_TRANSLATE_NOOP("varto", "Готовность");
constexpr const char* kGeneratingFormat = QT_TRANSLATE_NOOP("varto", "Генерация (прошло %1 сек.)");
constexpr const char* kPlayingFormat = QT_TRANSLATE_NOOP("varto", "Проигрывание (прошло %1 сек.)");
constexpr const char* kCloseWithAnswerText =
    QT_TRANSLATE_NOOP("varto", "Ответ диктанта не проверен. Закрыть Varto?");
constexpr const char* kCloseWithAnswerDetail =
    QT_TRANSLATE_NOOP("varto", "Набранный ответ пропадёт. «Нет» вернёт к нему; Enter в строке "
                               "ответа его проверит.");
constexpr const char* kDefaultSettingsText = QT_TRANSLATE_NOOP("varto", "Настройки по умолчанию");
constexpr const char* kCannotOpenDeviceText =
    QT_TRANSLATE_NOOP("varto", "Невозможно открыть устройство вывода");
constexpr const char* kDeviceLostFormat =
    QT_TRANSLATE_NOOP("varto", "Устройство вывода перестало принимать сообщения (аккорд %1 из %2)");

constexpr int kGenerationTimer = 1;
constexpr int kPlaybackTimer = 2;
constexpr int kTimerPeriodMs = 1000;
// The identifier of the About item of the window's own menu.
constexpr int IDM_ABOUTBOX = 0x0010;

// The controls that a playback disables, so that nothing that would change what plays, or start
// a second command, can be entered meanwhile. Stop, the generation settings and the sequence box
// stay enabled.
constexpr int kPlaybackControls[] = {
    IDC_DEVICE,
    IDC_SOPRANO_PROGRAM,
    IDC_ALTO_PROGRAM,
    IDC_TENOR_PROGRAM,
    IDC_BASS_PROGRAM,
    IDC_SOPRANO_VOLUME,
    IDC_ALTO_VOLUME,
    IDC_TENOR_VOLUME,
    IDC_BASS_VOLUME,
    IDC_TEMPO,
    IDC_TEMPO_SPIN,
    IDC_PLAY,
    IDOK,
    IDC_SHOW,
    IDC_HIDE,
    IDC_ABOUT,
};

// A generation looks at the clock only every so many chord draws, and dispatches the window's
// pending events at most this often: often enough for the window to repaint and answer at once,
// rarely enough that the composer does not notice.
constexpr unsigned kDrawsPerClockCheck = 32;
constexpr qint64 kDispatchIntervalMs = 5;

// The smallest the window can be made; whatever does not fit scrolls.
constexpr int kMinimumWidthDu = 160;
constexpr int kMinimumHeightDu = 100;

// How long the closing window goes on answering events before it lets go of the device.
constexpr std::uint32_t kClosePumpMs = 500;

std::string FormatCount(const char* format, int count) {
    return Tr(format).arg(count).toStdString();
}

// The status after a playback whose device stopped taking messages (its JACK server or the
// port's program ended) at chord `at` of `of`.
std::string DeviceLostText(int at, int of) {
    return Tr(kDeviceLostFormat).arg(at).arg(of).toStdString();
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

void SetCurSel(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void SetTextIfChanged(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

void SetTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

} // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::CustomizeWindowHint),
      m_pComposer(std::make_unique<CHarmonyCore>()) {
    setWindowTitle(QStringLiteral("Varto"));
    setWindowIcon(AppIcon());

    // The desktop's own face, at 8 points at least.
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0 && font.pointSizeF() < 8.0)
        font.setPointSizeF(8.0);
    setFont(font);
    m_units = DialogBaseUnits(font);
    m_nHeightDu = kMainDialogHeight;

    CreateControls();
    CreateScrollBars();
    // Show, Hide and what joins them are the composing room's: the other rooms have their own
    // commands in their bands.
    {
        const CDlgItem& show = *FindMainDialogItem(IDC_SHOW);
        const CDlgItem& about = *FindMainDialogItem(IDC_ABOUT);
        m_sections.push_back({show.y, about.y - show.y, RoomBit(ERoom::Exercise)});
    }
    // The air between the rows below the sequence box, above Show and between Show and the
    // status row, is the last height a short window gives up before it scrolls: the rows then
    // stand close together, the staff still at a legible size.
    {
        const CDlgItem& box = *FindMainDialogItem(IDC_SEQUENCE);
        const CDlgItem& show = *FindMainDialogItem(IDC_SHOW);
        const CDlgItem& about = *FindMainDialogItem(IDC_ABOUT);
        AddRowGap(box.y + box.cy, show.y - (box.y + box.cy));
        AddRowGap(show.y + show.cy, about.y - (show.y + show.cy));
    }
    // The sequence box takes what room the window has beyond the template's; where the window
    // is short it is the first to give up height, down to one line of its text (a longer
    // progression scrolls in it).
    {
        const QFontMetrics metrics(SequenceFont());
        const int least = metrics.lineSpacing() + 2 * m_pSequence->frameWidth() +
                          2 * static_cast<int>(m_pSequence->document()->documentMargin()) + 4;
        const int natural = MapDialogRect(0, 0, 0, FindMainDialogItem(IDC_SEQUENCE)->cy).height();
        SetGrowth(m_pSequence, {-1, std::max(0, natural - least), false, 0});
    }
    resize(NaturalSize());
    setMinimumSize(MapDialogRect(0, 0, kMinimumWidthDu, kMinimumHeightDu).size());
    Relayout();
    ConnectHandlers();
    AttachStrictStyleBox(*this);

    m_pComposer->m_onDraw = [this] { DispatchDuringGeneration(); };

    // Each part's band comes right below the sequence box, above those attached before it: in
    // the checking room the file's findings stand above the MIDI keyboard's chord.
#ifdef VARTO_HAVE_STAFF_VIEW
    AttachStaffView(*this);
#endif
#ifdef VARTO_HAVE_KEYBOARD_PANEL
    AttachKeyboardPanel(*this);
#endif
#if defined(VARTO_HAVE_STAFF_VIEW) && defined(VARTO_HAVE_CHECK_PANEL)
    AttachCheckPanel(*this);
#endif
#ifdef VARTO_HAVE_DICTATION
    AttachDictation(*this);
#endif
    InstallWindowKeys(*this);
}

void CMainDlg::ConnectHandlers() {
    auto button = [this](int id) { return qobject_cast<QAbstractButton*>(m_controls.at(id)); };
    connect(button(IDOK), &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(button(IDC_RANDOM), &QAbstractButton::clicked, this, [this] { OnRandomClicked(); });
    connect(button(IDC_STOP), &QAbstractButton::clicked, this, [this] { OnStopClicked(); });
    connect(button(IDC_SHOW), &QAbstractButton::clicked, this, [this] { OnShowClicked(); });
    connect(button(IDC_PLAY), &QAbstractButton::clicked, this, [this] { OnPlayClicked(); });
    connect(button(IDC_ABOUT), &QAbstractButton::clicked, this, [this] { OnAboutClicked(); });
    connect(button(IDC_HIDE), &QAbstractButton::clicked, this, [this] { OnHideClicked(); });
    connect(m_pTopic, &QComboBox::activated, this, [this] { OnTopicChanged(); });
    connect(m_pLength, &QLineEdit::textChanged, this, [this] { OnLengthChanged(); });
    connect(m_pTempo, &QLineEdit::textChanged, this, [this] { OnTempoChanged(); });
}

CMainDlg::~CMainDlg() {
    // The focus moves as the controls go; the window no longer follows it.
    disconnect(m_focusFollower);
    for (QScrollBar* bar : {m_pHScroll, m_pVScroll})
        bar->disconnect(this);
    m_pComposer->m_onDraw = nullptr;
    DestroyWindow();
}

QString CMainDlg::AboutMenuText() {
    return Utf8(kAboutMenuText);
}

void CMainDlg::setVisible(bool visible) {
    if (visible && !m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
        FitToScreen();
    }
    QDialog::setVisible(visible);
}

void CMainDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window shows its controls; those of the other rooms go again.
    Relayout();
    // The window manager's frame is known only now.
    QMetaObject::invokeMethod(this, &CMainDlg::FitToScreen, Qt::QueuedConnection);
}

void CMainDlg::OnInitDialog() {
    RelabelControls();

    // Device numbers are list positions: item i is device i.
    FillDeviceList();
    m_nDevice = 0;

    for (int i = 0; i < 128; ++i) {
        const QString text = QStringLiteral("%1 - %2").arg(i + 1).arg(Utf8(kInstrumentNames[i]));
        for (QComboBox* list : {m_pSopranoProgram, m_pAltoProgram, m_pTenorProgram, m_pBassProgram})
            list->addItem(text);
    }
    m_nSopranoProgram = m_nAltoProgram = m_nTenorProgram = m_nBassProgram =
        kProgramSetting.initial; // 57 - Trumpet
    FitPopupWidths();

    for (QSlider* volume : {m_pSopranoVolume, m_pAltoVolume, m_pTenorVolume, m_pBassVolume})
        volume->setRange(kVelocitySetting.low, kVelocitySetting.high);
    m_pLengthSpin->SetRange(kLengthSetting.low, kLengthSetting.high);
    m_pTempoSpin->SetRange(kTempoSetting.low, kTempoSetting.high);

    m_strStatus = Tr(kReadyText).toStdString();
    UpdateData(false);
    if (m_pSettings)
        LoadWindowSettings(*this, *m_pSettings);
    m_pTopic->setFocus();
    // Work kept when the system ended the last run comes back once the window shows.
    if (m_pSettings && m_restoreTypedWork)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_pSettings && m_restoreTypedWork)
                    m_restoreTypedWork(*m_pSettings);
            },
            Qt::QueuedConnection);
}

void CMainDlg::AddRowGap(int y, int cy) {
    auto* gap = new QWidget(this);
    gap->setObjectName(QStringLiteral("rowGap"));
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    const CDlgItem& box = *FindMainDialogItem(IDC_SEQUENCE);
    PlaceControl(gap, box.x, y, box.cx, cy);
    // Nothing to see or reach: it is never shown, only its height counts.
    gap->hide();
    SetGrowth(gap, {0, 0, false, 2, 0});
}

CExerciseSettings CMainDlg::Exercise(std::uint32_t seed) const {
    CExerciseSettings exercise = m_exercise;
    exercise.seed = seed;
    return exercise;
}

void CMainDlg::SetExercise(const CExerciseSettings& exercise) {
    m_exercise = exercise;
    m_exercise.seed = 0;
}

void CMainDlg::SetProgression(std::vector<CChord> chords) {
    m_pComposer->m_progression = std::move(chords);
}

void CMainDlg::UseComposer(std::unique_ptr<CHarmonyCore> composer) {
    composer->m_progression = std::move(m_pComposer->m_progression);
    composer->m_onDraw = std::move(m_pComposer->m_onDraw);
    m_pComposer = std::move(composer);
}

bool CMainDlg::ReadShort(QLineEdit* edit, int& member) {
    auto value = static_cast<std::int16_t>(member);
    const bool read = ReadShort(edit, value);
    member = value;
    return read;
}

bool CMainDlg::ReadShort(QLineEdit* edit, std::int16_t& member) {
    if (ParseDialogShort(edit->text().toStdString(), member))
        return true;
    ShowMessage(Tr(kNotAnIntegerText));
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CMainDlg::UpdateData(bool bSaveAndValidate) {
    if (bSaveAndValidate) {
        m_exercise.mode = m_pMode->currentIndex();
        m_exercise.random = m_pRandom->isChecked();
        ReadStrictStyleBox(*this);
        m_exercise.key = m_pKey->currentIndex();
        m_exercise.meter = m_pMeter->currentIndex();
        m_nDevice = m_pDevice->currentIndex();
        m_nAltoProgram = m_pAltoProgram->currentIndex();
        m_nBassProgram = m_pBassProgram->currentIndex();
        m_nTenorProgram = m_pTenorProgram->currentIndex();
        m_nSopranoProgram = m_pSopranoProgram->currentIndex();
        m_exercise.topic = m_pTopic->currentIndex();
        m_nSopranoVolume = m_pSopranoVolume->value();
        m_nAltoVolume = m_pAltoVolume->value();
        m_nBassVolume = m_pBassVolume->value();
        m_nTenorVolume = m_pTenorVolume->value();
        m_strSequence = m_pSequence->toPlainText().toStdString();
        if (!ReadShort(m_pLength, m_exercise.length))
            return false;
        if (!ReadShort(m_pTempo, m_nTempo))
            return false;
        m_strStatus = m_pStatus->text().toStdString();
        return true;
    }
    SetCurSel(m_pMode, m_exercise.mode);
    m_pRandom->setChecked(m_exercise.random);
    ShowStrictStyleBox(*this);
    SetCurSel(m_pKey, m_exercise.key);
    SetCurSel(m_pMeter, m_exercise.meter);
    SetCurSel(m_pDevice, m_nDevice);
    SetCurSel(m_pAltoProgram, m_nAltoProgram);
    SetCurSel(m_pBassProgram, m_nBassProgram);
    SetCurSel(m_pTenorProgram, m_nTenorProgram);
    SetCurSel(m_pSopranoProgram, m_nSopranoProgram);
    SetCurSel(m_pTopic, m_exercise.topic);
    m_pSopranoVolume->setValue(m_nSopranoVolume);
    m_pAltoVolume->setValue(m_nAltoVolume);
    m_pBassVolume->setValue(m_nBassVolume);
    m_pTenorVolume->setValue(m_nTenorVolume);
    // Replacing the text would drop the box's character formats and selection.
    const QString sequence = Utf8(m_strSequence);
    if (m_pSequence->toPlainText() != sequence)
        m_pSequence->document()->setPlainText(sequence);
    SetTextIfChanged(m_pLength, Utf8(FormatDialogShort(m_exercise.length)));
    SetTextIfChanged(m_pTempo, Utf8(FormatDialogShort(m_nTempo)));
    SetTextIfChanged(m_pStatus, Utf8(m_strStatus));
    return true;
}

void CMainDlg::ShowMessage(const QString& text, const QString& detail) {
    if (m_bEnding)
        return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

void CMainDlg::ShowAdvice(const QString& text, const QString& advice, const QString& detail) {
    if (m_bEnding)
        return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setInformativeText(advice);
    box.setDetailedText(detail);
    box.exec();
}

bool CMainDlg::AskYesNo(const QString& text, const QString& detail) {
    if (m_bEnding)
        return false;
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::No);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    return box.exec() == QMessageBox::Yes;
}

void CMainDlg::RunAboutBox() {
    CAboutBox about(this);
    about.exec();
}

// Timers -----------------------------------------------------------------------------------

void CMainDlg::SetTimer(int nIDEvent, int ms) {
    KillTimer(nIDEvent);
    if (m_clock.tick) {
        const auto period = static_cast<std::uint32_t>(ms);
        m_clockTimers[nIDEvent] = {m_clock.tick() + period, period};
        return;
    }
    m_timers[nIDEvent] = startTimer(ms, Qt::PreciseTimer);
}

void CMainDlg::RunDueClockTimers() {
    if (!m_clock.tick)
        return;
    const std::uint32_t now = m_clock.tick();
    for (auto& [id, timer] : m_clockTimers) {
        if (static_cast<std::int32_t>(now - timer.due) < 0)
            continue;
        // As a timer of the event loop does, a tick that came late counts once.
        while (static_cast<std::int32_t>(now - timer.due) >= 0)
            timer.due += timer.period;
        OnTimer(id);
    }
}

void CMainDlg::KillTimer(int nIDEvent) {
    m_clockTimers.erase(nIDEvent);
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return;
    killTimer(it->second);
    m_timers.erase(it);
}

void CMainDlg::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QDialog::timerEvent(event);
}

void CMainDlg::OnTimer(int nIDEvent) {
    if (nIDEvent != kGenerationTimer && nIDEvent != kPlaybackTimer)
        return;
    // A very long playback stops counting at the largest count rather than going negative.
    if (m_nSeconds < std::numeric_limits<std::int16_t>::max())
        ++m_nSeconds;
    m_strStatus =
        FormatCount(nIDEvent == kGenerationTimer ? kGeneratingFormat : kPlayingFormat, m_nSeconds);
    UpdateData(false);
}

// Settings handlers ------------------------------------------------------------------------

void CMainDlg::ClampEdit(std::int16_t& member, const CSettingRange& range) {
    UpdateData(true);
    member = static_cast<std::int16_t>(range.Clamp(member));
    UpdateData(false);
}

void CMainDlg::ClampEdit(int& member, const CSettingRange& range) {
    UpdateData(true);
    member = range.Clamp(member);
    UpdateData(false);
}

void CMainDlg::OnLengthChanged() {
    if (m_bFirstLengthChange) {
        m_bFirstLengthChange = false;
        return;
    }
    if (m_pLength->text().isEmpty())
        return;
    ClampEdit(m_exercise.length, kLengthSetting);
}

void CMainDlg::OnTempoChanged() {
    if (m_bFirstTempoChange) {
        m_bFirstTempoChange = false;
        return;
    }
    if (m_pTempo->text().isEmpty())
        return;
    ClampEdit(m_nTempo, kTempoSetting);
}

void CMainDlg::OnRandomClicked() {
    UpdateData(true);
    for (int id : {IDC_KEY, IDC_MODE, IDC_METER, IDC_LENGTH})
        GetDlgItem(id)->setEnabled(!m_exercise.random);
}

void CMainDlg::OnTopicChanged() {
    UpdateData(true);
    // Harmonic major is a major key's matter.
    if (m_exercise.topic == kTopicHarmonicMajor) {
        m_exercise.mode = 0;
        UpdateData(false);
        m_pMode->setEnabled(false);
    } else {
        m_pMode->setEnabled(true);
    }
}

// Generate ---------------------------------------------------------------------------------

void CMainDlg::DispatchDuringGeneration() {
    if (++m_nDrawsSinceCheck < kDrawsPerClockCheck)
        return;
    m_nDrawsSinceCheck = 0;
    if (m_clock.tick) {
        const std::uint32_t now = m_clock.tick();
        if (now - m_lastDispatchTick < kDispatchIntervalMs)
            return;
        m_lastDispatchTick = now;
    } else {
        if (m_dispatchClock.isValid() && m_dispatchClock.elapsed() < kDispatchIntervalMs)
            return;
        m_dispatchClock.start();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RunDueClockTimers();
    // A setting changed meanwhile takes effect where the builder next reads it.
    if (!(m_exercise == m_composing)) {
        m_composing = m_exercise;
        m_pComposer->SetExercise(m_exercise);
    }
}

void CMainDlg::OnOK() {
    // The button is disabled while a generation runs; a playback started meanwhile keeps it so.
    // This is the last guard: one generation at a time.
    if (IsGenerating())
        return;
    UpdateData(true);
    OnHideClicked();
    QWidget* generate = GetDlgItem(IDOK);
    generate->setEnabled(false);
    if (m_onGenerateStart)
        m_onGenerateStart();
    m_pComposer->SetExercise(m_exercise);
    if (m_exercise.random) {
        m_pComposer->DrawRandomSettings();
        m_exercise = m_pComposer->Exercise();
        UpdateData(false);
    }
    m_composing = m_exercise;
    m_strStatus = FormatCount(kGeneratingFormat, 0);
    UpdateData(false);
    SetTimer(kGenerationTimer, kTimerPeriodMs);

    ++m_nGenerating;
    m_nDrawsSinceCheck = 0;
    m_dispatchClock.start();
    if (m_clock.tick)
        m_lastDispatchTick = m_clock.tick();
    m_lastCompose = m_compose ? m_compose() : m_pComposer->ComposeProgression();
    --m_nGenerating;

    generate->setEnabled(true);
    KillTimer(kGenerationTimer);
    m_nSeconds = 0;
    m_strStatus = Tr(kReadyText).toStdString();
    UpdateData(false);
    if (!m_lastCompose.aborted)
        emit progressionGenerated();
}

// Show and Hide ----------------------------------------------------------------------------

void CMainDlg::SetDefaultCharFormat() {
    m_pSequence->document()->setDefaultFont(SequenceFont());
}

namespace {

// The sequence text with a given name in place of a chord's symbol where one is given.
CSequenceText NamedSequenceText(const std::vector<CChord>& chords,
                                const std::vector<std::string>& names) {
    if (names.size() != chords.size())
        return BuildSequenceText(chords);
    CSequenceText out;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        if (i > 0)
            out.text += " - ";
        // A name that ends in a narrow no-break space is the key the music turns to, named
        // before the chord's own symbol ("A dur: II6/5").
        static constexpr std::string_view kPrefixEnd = "\u202f";
        const bool prefix = names[i].ends_with(kPrefixEnd);
        if (!names[i].empty() && !prefix) {
            out.text += names[i];
            continue;
        }
        out.text += names[i];
        const auto shift = static_cast<std::int16_t>(CharacterCount(out.text));
        const CSequenceText one = BuildSequenceText(&chords[i], 1);
        out.text += one.text;
        for (std::int16_t q : one.figurePositions)
            out.figurePositions.push_back(static_cast<std::int16_t>(q + shift));
        for (std::int16_t q : one.markPositions)
            out.markPositions.push_back(static_cast<std::int16_t>(q + shift));
    }
    return out;
}

} // namespace

void CMainDlg::OnShowClicked() {
    OnHideClicked();
    const CSequenceText sequence = NamedSequenceText(Progression(), m_sequenceNames);
    m_strSequence = sequence.text;
    SetDefaultCharFormat();
    UpdateData(false);

    QTextDocument* document = m_pSequence->document();
    const int length = document->characterCount() - 1;
    const QFont font = SequenceFont();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    auto format = [&](const std::vector<std::int16_t>& positions, const QTextCharFormat& shift) {
        for (std::int16_t q : positions) {
            if (q < 0 || q >= length)
                continue;
            cursor.setPosition(q);
            cursor.setPosition(q + 1, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(shift);
        }
    };
    format(sequence.figurePositions, LoweredFormat(font));
    format(sequence.markPositions, RaisedFormat(font));
    cursor.endEditBlock();
    SetSel(0, 0);
    emit sequenceShown();
}

void CMainDlg::OnHideClicked() {
    m_strSequence.clear();
    UpdateData(false);
    emit sequenceHidden();
}

void CMainDlg::SetSel(int first, int last) {
    const int length = m_pSequence->document()->characterCount() - 1;
    QTextCursor cursor = m_pSequence->textCursor();
    cursor.setPosition(std::clamp(first, 0, length));
    cursor.setPosition(std::clamp(last, 0, length), QTextCursor::KeepAnchor);
    m_pSequence->setTextCursor(cursor);
    m_pSequence->ensureCursorVisible();
}

// Play and Stop ----------------------------------------------------------------------------

void CMainDlg::EnableControls(std::span<const int> ids, bool enable) {
    for (int id : ids)
        GetDlgItem(id)->setEnabled(enable);
}

void CMainDlg::OnPlayClicked() {
    if (Progression().empty()) {
        ShowMessage(Tr(kNoProgressionText));
        return;
    }
    PlayChords(Progression(), 0);
}

void CMainDlg::PlayChords(const std::vector<CChord>& chords, int firstIndex) {
    if (chords.empty())
        return;
    UpdateData(true); // on failure the settings stay as they were read
    if (m_bMidiNotOpened) {
        std::string reason;
        std::unique_ptr<CMidiOut> device = MidiSystem().Open(m_nDevice, reason);
        if (!device) {
            // Device 0 is the built-in synthesizer.
            if (m_nDevice == 0)
                ShowAdvice(Tr(kCannotOpenDeviceText), BuiltInSynthAdvice(reason), Utf8(reason));
            else
                ShowMessage(Tr(kCannotOpenDeviceText), Utf8(reason));
            return;
        }
        m_midiOut.Attach(std::move(device));
        m_bMidiNotOpened = false;
    }
    EnableControls(kPlaybackControls, false);
    m_bStop = false;

    const CVoiceSettings voices = VoiceSettings();

    m_strStatus = FormatCount(kPlayingFormat, 0);
    UpdateData(false);
    SetTimer(kPlaybackTimer, kTimerPeriodMs);

    QElapsedTimer clock;
    clock.start();
    CPlaybackHooks hooks;
    hooks.tick = m_clock.tick ? m_clock.tick
                              : [&clock] { return static_cast<std::uint32_t>(clock.elapsed()); };
    hooks.wait = [this](std::uint32_t maxMs) {
        if (m_clock.wait) {
            m_clock.wait(maxMs);
            RunDueClockTimers();
        } else {
            WaitForEvents(maxMs);
        }
    };
    if (firstIndex == 0)
        hooks.highlight = [this](int first, int last) { SetSel(first, last); };
    else if (firstIndex > 0)
        hooks.highlight = [this, range = SymbolRangeOf(firstIndex)](int, int) {
            SetSel(range.first, range.last);
        };
    int lostAt = 0; // the first chord that found the device no longer taking messages
    hooks.chordStarted = [this, &lostAt, firstIndex](int index) {
        if (!lostAt && m_midiOut.Lost())
            lostAt = index + 1;
        if (firstIndex >= 0)
            emit chordSounding(firstIndex + index);
    };
    hooks.tempo = [this] { return static_cast<int>(m_nTempo); };

    // What plays is fixed when Play starts; the handlers that run during the playback may read
    // the controls into the members again.
    const std::vector<CChord> progression = chords;
    const std::string sequence = firstIndex == 0 ? m_strSequence : std::string();
    emit playbackStarted(firstIndex, static_cast<int>(progression.size()));
    ++m_nPlaying;
    PlayProgression(m_midiOut, progression, sequence, voices, m_bStop, hooks);
    --m_nPlaying;

    const int count = static_cast<int>(progression.size());
    if (!lostAt && !m_bStop && m_midiOut.Lost())
        lostAt = count; // during the last chord

    m_nSeconds = 0;
    KillTimer(kPlaybackTimer);
    m_strStatus = lostAt ? DeviceLostText(lostAt, count) : Tr(kReadyText).toStdString();
    UpdateData(false);
    SetSel(0, 0);
    EnableControls(kPlaybackControls, true);
    // A playback started from within a generation must not hand the Generate button back
    // while that generation still runs.
    if (IsGenerating())
        GetDlgItem(IDOK)->setEnabled(false);
    emit chordSounding(-1);
}

CCharRange CMainDlg::SymbolRangeOf(int index) const {
    const std::u32string text = DecodeUtf8(m_strSequence);
    const int length = static_cast<int>(text.size());
    int pos = 0;
    for (int i = 0; i < index && pos < length; ++i)
        pos = SymbolRangeAt(text, pos).last + 3; // past the separator " - "
    return pos < length ? SymbolRangeAt(text, pos) : CCharRange{0, 0};
}

CVoiceSettings CMainDlg::VoiceSettings() const {
    CVoiceSettings voices;
    const int programs[4] = {m_nBassProgram, m_nTenorProgram, m_nAltoProgram, m_nSopranoProgram};
    const int velocities[4] = {m_nBassVolume, m_nTenorVolume, m_nAltoVolume, m_nSopranoVolume};
    std::copy(std::begin(programs), std::end(programs), voices.programs);
    std::copy(std::begin(velocities), std::end(velocities), voices.velocities);
    voices.tempo = m_nTempo;
    return voices;
}

void CMainDlg::OnStopClicked() {
    m_midiOut.Reset();
    m_bStop = true;
}

// About ------------------------------------------------------------------------------------

void CMainDlg::OnAboutClicked() {
    RunAboutBox();
}

void CMainDlg::OnSysCommand(int nID) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        RunAboutBox();
}

QMenu* CMainDlg::CreateContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(AboutMenuText()), &QAction::triggered, this,
            [this] { OnSysCommand(IDM_ABOUTBOX); });
    menu->addSeparator();
    QAction* defaults = menu->addAction(Tr(kDefaultSettingsText));
    defaults->setObjectName(QStringLiteral("defaultSettings"));
    // Not while a command runs: it reads the settings where it needs them.
    defaults->setEnabled(!IsGenerating() && !IsPlaying());
    connect(defaults, &QAction::triggered, this, [this] { OnDefaultSettings(); });
    menu->addSeparator();
    AddSolveActions(*this, *menu);
    return menu;
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    CreateContextMenu()->popup(event->globalPos());
}

void CMainDlg::OnDefaultSettings() {
    RestoreDefaultSettings(*this);
}

void CMainDlg::UseSettings(std::unique_ptr<QSettings> settings) {
    m_pSettings = std::move(settings);
}

void CMainDlg::SaveSettings() {
    if (m_pSettings)
        SaveWindowSettings(*this, *m_pSettings);
}

// Closing ----------------------------------------------------------------------------------

void CMainDlg::AbortCommands() {
    m_pComposer->m_bAbort = true;
    m_bStop = true;
    m_midiOut.Reset();
}

void CMainDlg::PumpMessages(std::uint32_t ms) {
    QElapsedTimer clock;
    clock.start();
    const std::function<std::uint32_t()> tick = m_clock.tick ? m_clock.tick : [&clock] {
        return static_cast<std::uint32_t>(clock.elapsed());
    };
    const std::uint32_t start = tick();
    for (;;) {
        const std::uint32_t elapsed = tick() - start;
        if (elapsed >= ms)
            break;
        if (m_clock.wait)
            m_clock.wait(ms - elapsed);
        else
            WaitForEvents(ms - elapsed);
    }
}

bool CMainDlg::MayClose() {
    if (m_bMayClose || m_bEnded || !m_hasTypedWork || !m_hasTypedWork())
        return true;
    m_bMayClose = AskYesNo(Tr(kCloseWithAnswerText), Tr(kCloseWithAnswerDetail));
    return m_bMayClose;
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && m_room != ERoom::Exercise) {
        // Enter presses Generate in the composing room only; elsewhere it presses the button
        // that has the focus, and in the answer line it has checked the answer.
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button && button->autoDefault() && isAncestorOf(button))
            QDialog::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc in a line of typed text empties it first; only then does it close the window.
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (line && isAncestorOf(line) && !line->isReadOnly() && !line->text().isEmpty() &&
            line != m_pLength && line != m_pTempo) {
            line->clear();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CMainDlg::reject() {
    // Esc, or the close button through OnClose: a generation or a playback that runs further up
    // the call stack ends at its next step, silently, and the dialog ends once they unwound.
    if (!MayClose())
        return;
    AbortCommands();
    m_bEnded = true;
    QDialog::reject();
}

void CMainDlg::OnClose() {
    if (!m_bEnded)
        QMetaObject::invokeMethod(this, &CMainDlg::reject, Qt::QueuedConnection);
    AbortCommands();
    PumpMessages(kClosePumpMs);
    m_midiOut.Close();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
}

void CMainDlg::DestroyWindow() {
    m_midiOut.Close();
    KillTimer(kGenerationTimer);
    KillTimer(kPlaybackTimer);
}

void CMainDlg::OnSystemClose() {
    // The system's request is not asked about: the window ends, and what was typed waits for
    // the next start.
    if (m_pSettings && m_keepTypedWork && m_hasTypedWork && m_hasTypedWork())
        m_keepTypedWork(*m_pSettings);
    m_bMayClose = true;
    m_bEnding = true;
    // A message box or dialog open over the window closes first, as its Esc would; the code
    // that opened it then goes on and finds the window ending.
    for (int i = 0; i < 16; ++i) {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal == this)
            break;
        modal->reject();
        modal->hide();
    }
    close();
}

int CMainDlg::DoModal() {
    // A logout, a kill or Ctrl+C in the terminal end the window as its close button does.
    const CSignalClose closeOnSignal([this] { OnSystemClose(); });
    const int result = exec();
    SaveSettings();
    DestroyWindow();
    return result;
}

} // namespace varto
