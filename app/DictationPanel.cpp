#include "DictationPanel.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#include "Translate.h"
#include "dictation/Orientation.h"
#include "dictation/WeakSpots.h"
#include "generator/TopicRules.h"
#include "model/Degrees.h"
#include "model/Random.h"
#include "model/Vocabulary.h"
#include "output/Notation.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#include "StaffView.h"
#endif
#ifdef VARTO_HAVE_HISTORY
#include "StatisticsDialog.h"
#include "dictation/History.h"
#include "dictation/Sqlite.h"
#endif

#include <QCheckBox>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

#include <ctime>

namespace varto {

namespace {

// The band below the sequence box, in dialog units: the answer line with Check; three rows of
// the palette; the row of Tonic, Replay, the hearings, Weak spots, Next and Statistics; the
// marks.
constexpr int kAnswerY = 0;
constexpr int kPaletteY = 15;
constexpr int kPaletteRows = 3;
constexpr int kPaletteRowDu = 13;
constexpr int kButtonsY = kPaletteY + kPaletteRows * kPaletteRowDu + 3;
constexpr int kResultY = kButtonsY + 15;
constexpr int kResultDu = 20; // two lines
constexpr int kBandDu = kResultY + kResultDu + 2;

// A diminished triad is always used as a sixth chord: its root position never comes.
bool IsDiminishedRootPosition(const CChord& c) {
    if (c.m_size != 3 || c.m_inversion != 0)
        return false;
    return FifthSemitones(c) == 6;
}

// The symbols (numeral and figure) of the chord kinds that the topic admits in the mode.
std::vector<std::string> AdmittedSymbols(int topic, int mode) {
    std::vector<std::string> out;
    for (const CChordForm& k : ChordForms(mode != 0)) {
        // The incomplete triad is named as its triad, and the added tones go onto a chord by
        // the palette's own buttons: one button for each seventh, ninth and triad in each position.
        if (k.size == 2 || k.extra != -1)
            continue;
        const CChord c = ChordOfForm(k, mode != 0);
        if (IsDiminishedRootPosition(c) || !IsAllowedInTopic(c, static_cast<std::int16_t>(topic)))
            continue;
        out.push_back(ChordSymbol(c).Text());
    }
    return out;
}

// Keys of the window's settings file.
constexpr const char* kCadenceKey = "dictation/cadence";
constexpr const char* kWeakSpotsKey = "dictation/weakSpots";

QString Points(int halfPoints) {
    return QString::fromStdString(FormatPoints(halfPoints));
}

} // namespace

void AttachDictation(CMainDlg& dialog) {
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CPlainDialogScope::Active())
        return;
#endif
    new CDictationPanel(dialog);
}

CDictationPanel::CDictationPanel(CMainDlg& dialog) : QObject(&dialog), m_dialog(dialog) {
    setObjectName(QStringLiteral("dictationPanel"));
    const QRect band = dialog.InsertBandBelowSequence(kBandDu, RoomBit(ERoom::Dictation));
    const int x = band.x(), y = band.y(), cx = band.width();

    auto* label = new QLabel(tr("Ответ:"), &dialog);
    dialog.PlaceControl(label, x, y + kAnswerY + 2, 30, 8);
    m_pAnswer = new QLineEdit(&dialog);
    m_pAnswer->setObjectName(QStringLiteral("answerLine"));
    m_pAnswer->setPlaceholderText(tr("I - IV6 - V7 - I"));
    m_pAnswer->setToolTip(tr("Аккорды через пробел или дефис; обращения как 6, 6/4, 7, 6/5, 4/3, "
                             "2, 9; знаки н, м, г (или n, m, h)"));
    label->setBuddy(m_pAnswer);
    dialog.PlaceControl(m_pAnswer, x + 32, y + kAnswerY, cx - 32 - 128, 12);
    m_pCheck = new QPushButton(tr("Проверить ответ"), &dialog);
    m_pCheck->setObjectName(QStringLiteral("checkButton"));
    dialog.PlaceControl(m_pCheck, x + cx - 123, y + kAnswerY, 123, 12);
    // After a wrong answer these two take the check button's place.
    // Hidden before they are placed, so that the window knows they are not wanted yet.
    m_pAgain = new QPushButton(tr("Ещё раз"), &dialog);
    m_pAgain->setObjectName(QStringLiteral("againButton"));
    m_pAgain->setToolTip(tr("Прослушать ещё раз и ответить снова"));
    m_pGiveUp = new QPushButton(tr("Сдаюсь"), &dialog);
    m_pGiveUp->setObjectName(QStringLiteral("giveUpButton"));
    m_pGiveUp->setToolTip(tr("Показать последовательность"));
    // Hidden before they are placed: the window then knows that they are not wanted until a
    // wrong answer asks for them, whichever room is shown.
    m_pAgain->hide();
    m_pGiveUp->hide();
    dialog.PlaceControl(m_pAgain, x + cx - 123, y + kAnswerY, 60, 12);
    dialog.PlaceControl(m_pGiveUp, x + cx - 60, y + kAnswerY, 60, 12);

    m_pPaletteBox = new QWidget(&dialog);
    m_pPaletteBox->setObjectName(QStringLiteral("palette"));
    dialog.PlaceControl(m_pPaletteBox, x, y + kPaletteY, cx, kPaletteRows * kPaletteRowDu);
    m_pPaletteBox->installEventFilter(this);

    int bx = x;
    auto place = [&](QWidget* w, int width) {
        dialog.PlaceControl(w, bx, y + kButtonsY, width, 12);
        bx += width + 4;
    };
    m_pTonic = new QPushButton(tr("Тоника"), &dialog);
    m_pTonic->setObjectName(QStringLiteral("tonicButton"));
    place(m_pTonic, 50);
    m_pCadence = new QCheckBox(tr("I–IV–V–I"), &dialog);
    m_pCadence->setObjectName(QStringLiteral("cadenceBox"));
    m_pCadence->setToolTip(tr("«Тоника» играет каденцию вместо тонического трезвучия"));
    place(m_pCadence, 48);
    m_pReplay = new QPushButton(tr("Повторить"), &dialog);
    m_pReplay->setObjectName(QStringLiteral("replayButton"));
    m_pReplay->setToolTip(tr("Вся последовательность; один аккорд: клавиши 1–9 или щелчок по "
                             "его месту в ответе или на нотном стане"));
    place(m_pReplay, 55);
    m_pHearings = new QLabel(&dialog);
    m_pHearings->setObjectName(QStringLiteral("hearingsLabel"));
    dialog.PlaceControl(m_pHearings, bx, y + kButtonsY + 2, 80, 8);
    bx += 84;
    m_pWeakSpots = new QCheckBox(tr("Слабые места"), &dialog);
    m_pWeakSpots->setObjectName(QStringLiteral("weakSpotsBox"));
    m_pWeakSpots->setToolTip(
        tr("Сочинять, пока в последовательности нет аккорда, в котором чаще всего ошибались"));
    place(m_pWeakSpots, 70);
    m_pNext = new QPushButton(tr("Следующее"), &dialog);
    m_pNext->setObjectName(QStringLiteral("nextButton"));
    place(m_pNext, 60);
    m_pStatistics = new QPushButton(tr("Статистика..."), &dialog);
    m_pStatistics->setObjectName(QStringLiteral("statisticsButton"));
    dialog.PlaceControl(m_pStatistics, x + cx - 70, y + kButtonsY, 70, 12);
#ifndef VARTO_HAVE_HISTORY
    m_pWeakSpots->setEnabled(false);
    m_pStatistics->setEnabled(false);
#endif

    m_pResult = new QLabel(&dialog);
    m_pResult->setObjectName(QStringLiteral("resultLabel"));
    m_pResult->setTextFormat(Qt::RichText);
    m_pResult->setWordWrap(true);
    m_pResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dialog.PlaceControl(m_pResult, x, y + kResultY, cx, kResultDu);
    // Until there is a mark to show, a short window takes the marks' lines first, and the air
    // between the rows of the band last.
    // It widens with the window (the growth of {0, 0}), and gives up its height while empty.
    m_resultShrinkPx = dialog.MapDialogRect(0, 0, 0, kResultDu).height();
    dialog.SetGrowth(m_pResult, {0, m_resultShrinkPx, false, -1});
    dialog.AddRowGap(y + kAnswerY + 12, kPaletteY - kAnswerY - 12);
    dialog.AddRowGap(y + kPaletteY + kPaletteRows * kPaletteRowDu,
                     kButtonsY - kPaletteY - kPaletteRows * kPaletteRowDu);
    dialog.AddRowGap(y + kButtonsY + 12, kResultY - kButtonsY - 12);

    for (QPushButton* b :
         {m_pCheck, m_pAgain, m_pGiveUp, m_pTonic, m_pReplay, m_pNext, m_pStatistics})
        b->setAutoDefault(false);
    if (QWidget* sequence = dialog.GetDlgItem(IDC_SEQUENCE))
        QWidget::setTabOrder(sequence, m_pAnswer);

    connect(m_pCheck, &QAbstractButton::clicked, this, [this] { OnCheckClicked(); });
    connect(m_pAnswer, &QLineEdit::returnPressed, this, [this] { OnCheckClicked(); });
    connect(m_pAgain, &QAbstractButton::clicked, this, [this] { OnAgainClicked(); });
    connect(m_pGiveUp, &QAbstractButton::clicked, this, [this] { OnGiveUpClicked(); });
    connect(m_pTonic, &QAbstractButton::clicked, this, [this] { OnTonicClicked(); });
    connect(m_pReplay, &QAbstractButton::clicked, this, [this] { OnReplayClicked(); });
    connect(m_pNext, &QAbstractButton::clicked, this, [this] { OnNextClicked(); });
    connect(m_pStatistics, &QAbstractButton::clicked, this, [this] { OnStatisticsClicked(); });
    connect(&dialog, &CMainDlg::progressionGenerated, this, [this] { OnProgressionGenerated(); });
    connect(&dialog, &CMainDlg::playbackStarted, this,
            [this](int first, int count) { OnPlaybackStarted(first, count); });
    m_pAnswer->installEventFilter(this);

    // Keys 1..9 replay one chord; while the answer line (or another text) has the focus they
    // type there instead.
    for (int k = 1; k <= 9; ++k) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_0 + k), &dialog);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, k] { PlayChord(k - 1); });
    }

#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* staff = CStaffPanel::Of(dialog))
        staff->View()->Canvas()->installEventFilter(this);
#endif

    // The two choices are kept with the window's settings, read as the dialog opens.
    dialog.installEventFilter(this);
    connect(m_pCadence, &QAbstractButton::toggled, this,
            [this](bool on) { SaveChoice(kCadenceKey, on); });
    connect(m_pWeakSpots, &QAbstractButton::toggled, this,
            [this](bool on) { SaveChoice(kWeakSpotsKey, on); });

    dialog.m_onGenerateStart = [this] { OnGenerateStart(); };
    dialog.m_compose = [this] { return Compose(); };

    BuildPalette(dialog.m_exercise.topic, dialog.m_exercise.mode);
    UpdateHearings();
}

CDictationPanel::~CDictationPanel() {
    m_dialog.m_onGenerateStart = nullptr;
    m_dialog.m_compose = nullptr;
}

CDictationPanel* CDictationPanel::Of(const CMainDlg& dialog) {
    return dialog.findChild<CDictationPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

QColor CDictationPanel::WrongColour() {
    return QColor(0xC6, 0x28, 0x28);
}

QColor CDictationPanel::RightColour() {
    return QColor(0x2E, 0x7D, 0x32);
}

#ifdef VARTO_HAVE_HISTORY
CHistory& CDictationPanel::History() {
    if (!m_history) {
        CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
        m_history = std::move(opened.history);
        using EProblem = CHistory::COpened::EProblem;
        const QString reason = QString::fromStdString(opened.reason);
        switch (opened.kind) {
        case EProblem::kNone:
            break;
        case EProblem::kMovedAside:
            m_dialog.ShowMessage(tr("Журнал упражнений не читается. Он перенесён в %1, начат "
                                    "новый журнал.")
                                     .arg(QString::fromStdString(opened.movedTo)),
                                 reason);
            break;
        case EProblem::kNewer:
            m_dialog.ShowMessage(tr("Журнал упражнений %1 записан более новой версией Varto и "
                                    "оставлен как есть; результаты этого сеанса не сохранятся.")
                                     .arg(QString::fromStdString(CHistory::DefaultPath())));
            break;
        case EProblem::kInMemory:
        case EProblem::kUnreadable: // (only when opened for reading)
            m_dialog.ShowMessage(tr("Журнал упражнений недоступен; результаты этого сеанса не "
                                    "сохранятся."),
                                 QString::fromStdString(opened.problem));
            break;
        }
    }
    return *m_history;
}
#endif

// Generate ------------------------------------------------------------------------------------

void CDictationPanel::OnGenerateStart() {
    // The seed of the exercise is where the program's one sequence of draws stands now: the
    // draws go on as they would, and the history can name the exercise, which the command line
    // composes again with it ("varto-cli grade --seed").
    m_seed = DrawState();
}

CComposeResult CDictationPanel::Compose() {
    m_aimed = false;
#ifdef VARTO_HAVE_HISTORY
    if (m_pWeakSpots->isChecked()) {
        // A history that cannot be read holds no weak chord: the exercise is composed as usual.
        std::vector<CDegreeSymbol> weak;
        try {
            weak = History().WeakChords(m_dialog.m_exercise.topic);
        } catch (const CSqliteError& e) {
            m_dialog.ShowMessage(tr("Журнал упражнений не читается: %1").arg(e.what()));
        }
        const CWeakSpotResult r = ComposeWithWeakSpot(m_dialog.Composer(), weak);
        m_aimed = r.found;
        return r.last;
    }
#endif
    return m_dialog.Composer().ComposeProgression();
}

void CDictationPanel::OnProgressionGenerated() {
    m_exercise = {m_dialog.Exercise(m_seed), m_pWeakSpots->isChecked()};
    m_active = true;
    m_checked = false;
    m_done = false;
    m_gaveUp = false;
    m_tries = 0;
    m_lastRecord = 0;
    ShowTryButtons(false);
    m_hearings = 0;
    m_sinceFirstHearing.invalidate();
    m_mark = {};
    m_pAnswer->clear();
    m_pAnswer->setReadOnly(false);
    m_pCheck->setEnabled(true);
    SetResult(QString());
    if (m_exercise.weakSpots)
        SetResult(m_aimed ? tr("В упражнении есть аккорд, в котором вы чаще всего "
                               "ошибались в этой теме.")
                          : tr("Слабых мест в этой теме пока нет (или с этими "
                               "настройками их не сочинить): обычное упражнение."));
    BuildPalette(m_exercise.settings.topic, m_exercise.settings.mode);
    UpdateHearings();
}

void CDictationPanel::OnNextClicked() {
    // Like Generate, whose button a playback disables: not inside a playback or a generation.
    if (m_dialog.IsPlaying() || m_dialog.IsGenerating())
        return;
    m_dialog.OnOK();
    m_pAnswer->setFocus();
    // The next exercise is heard at once, as the student asked for it.
    if (!m_dialog.LastComposeResult().aborted && CanPlay())
        m_dialog.OnPlayClicked();
}

// Hearing -------------------------------------------------------------------------------------

bool CDictationPanel::CanPlay() const {
    return !m_dialog.IsPlaying() && !m_dialog.IsGenerating() && !m_dialog.Progression().empty();
}

void CDictationPanel::OnPlaybackStarted(int firstIndex, int) {
    if (firstIndex < 0 || !m_active || m_done)
        return;
    if (!m_sinceFirstHearing.isValid())
        m_sinceFirstHearing.start();
    ++m_hearings;
    UpdateHearings();
}

void CDictationPanel::UpdateHearings() {
    m_pHearings->setText(tr("Прослушиваний: %1").arg(m_hearings));
}

void CDictationPanel::OnReplayClicked() {
    if (m_dialog.Progression().empty()) {
        m_dialog.ShowMessage(Tr(kNoProgressionText));
        return;
    }
    if (CanPlay())
        m_dialog.OnPlayClicked();
}

void CDictationPanel::PlayChord(int index) {
    if (!CanPlay() || index < 0 || index >= static_cast<int>(m_dialog.Progression().size()))
        return;
    const std::vector<CChord> one = {m_dialog.Progression()[static_cast<std::size_t>(index)]};
    m_dialog.PlayChords(one, index);
}

void CDictationPanel::OnTonicClicked() {
    if (m_dialog.IsPlaying() || m_dialog.IsGenerating())
        return;
    m_dialog.UpdateData(true);
    // The key of the exercise once there is one, else the key the controls show.
    const int key = m_active ? m_exercise.settings.key : m_dialog.m_exercise.key;
    const int mode = m_active ? m_exercise.settings.mode : m_dialog.m_exercise.mode;
    m_dialog.PlayChords(OrientationChords(key, mode,
                                          m_pCadence->isChecked() ? EOrientation::kCadence
                                                                  : EOrientation::kTonicTriad),
                        -1);
}

// The chord whose symbol the character position of the answer line stands in or at; -1 for
// none.
int CDictationPanel::ChordAtAnswerPosition(int position) const {
    const QString text = m_pAnswer->text();
    auto isChordCharacter = [&](int i) {
        return i >= 0 && i < text.size() && !ParseAnswer(text.mid(i, 1).toStdString()).empty();
    };
    int index = -1;
    if (isChordCharacter(position - 1))
        index = static_cast<int>(ParseAnswer(text.left(position).toStdString()).size()) - 1;
    else if (isChordCharacter(position))
        index = static_cast<int>(ParseAnswer(text.left(position).toStdString()).size());
    return index;
}

void CDictationPanel::LoadChoices() {
    m_choicesLoaded = true;
    if (QSettings* settings = m_dialog.Settings()) {
        const QSignalBlocker cadence(m_pCadence), weak(m_pWeakSpots);
        m_pCadence->setChecked(settings->value(kCadenceKey, false).toBool());
        m_pWeakSpots->setChecked(settings->value(kWeakSpotsKey, false).toBool());
    }
}

void CDictationPanel::SaveChoice(const char* key, bool on) {
    if (QSettings* settings = m_dialog.Settings())
        settings->setValue(key, on);
}

bool CDictationPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_dialog && event->type() == QEvent::Show && !m_choicesLoaded)
        LoadChoices();
    if (watched == m_pPaletteBox && event->type() == QEvent::Resize)
        LayoutPalette();
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == m_pAnswer && !m_pAnswer->hasSelectedText()) {
            const int index = ChordAtAnswerPosition(m_pAnswer->cursorPositionAt(at));
            if (index >= 0)
                PlayChord(index);
        }
#ifdef VARTO_HAVE_STAFF_VIEW
        if (CStaffPanel* staff = CStaffPanel::Of(m_dialog);
            staff && watched == staff->View()->Canvas()) {
            const auto& chords = staff->View()->Canvas()->Layout().chords;
            for (std::size_t i = 0; i < chords.size(); ++i)
                if (chords[i].rect.contains(at))
                    PlayChord(static_cast<int>(i));
        }
#endif
    }
    return QObject::eventFilter(watched, event);
}

// The palette ---------------------------------------------------------------------------------

void CDictationPanel::BuildPalette(int topic, int mode) {
    for (QPushButton* b : m_palette)
        delete b;
    m_palette.clear();
    auto add = [this](const QString& text, const QString& tip, std::function<void()> click) {
        auto* b = new QPushButton(text, m_pPaletteBox);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus); // the answer line keeps the focus
        if (!tip.isEmpty())
            b->setToolTip(tip);
        connect(b, &QAbstractButton::clicked, this, std::move(click));
        b->show();
        m_palette.push_back(b);
    };
    for (const std::string& symbol : AdmittedSymbols(topic, mode)) {
        const QString s = QString::fromStdString(symbol);
        add(s, {}, [this, s] { AppendChord(s); });
    }
    // Marks and added tones go onto the last chord typed.
    if (mode) {
        add(QStringLiteral("м"), tr("повышенная VI ступень"),
            [this] { ChangeLastChord(kMarkRaisedSixth, 0); });
        add(QStringLiteral("н"), tr("натуральная VII ступень"),
            [this] { ChangeLastChord(kMarkNaturalSeventh, 0); });
    } else if (topic >= kTopicHarmonicMajor) { // the lowered sixth may sound from there
        add(QStringLiteral("г"), tr("пониженная VI ступень"),
            [this] { ChangeLastChord(kMarkLoweredSixth, 0); });
    }
    if (topic >= kTopicFullDiatonic) { // the added tones
        add(QStringLiteral("+4"), tr("с квартой"), [this] { ChangeLastChord(0, 4); });
        add(QStringLiteral("+6"), tr("с секстой"), [this] { ChangeLastChord(0, 6); });
    }
    add(QStringLiteral("⌫"), tr("убрать последний аккорд"), [this] { RemoveLastChord(); });
    LayoutPalette();
}

void CDictationPanel::LayoutPalette() {
    const int width = m_pPaletteBox->width();
    const int rowHeight = m_dialog.MapDialogRect(0, 0, 0, kPaletteRowDu).height();
    const int buttonHeight = m_dialog.MapDialogRect(0, 0, 0, kPaletteRowDu - 1).height();
    const int gap = 2;
    int x = 0, y = 0;
    for (QPushButton* b : m_palette) {
        const int w =
            std::max(buttonHeight * 4 / 3, b->fontMetrics().horizontalAdvance(b->text()) + 8);
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        b->setGeometry(x, y, w, buttonHeight);
        x += w + gap;
    }
    // The rows the buttons leave empty at this width are the first height a short window takes.
    const int rows = m_palette.empty() ? 0 : y / rowHeight + 1;
    const int spare = std::max(0, kPaletteRows - rows) * rowHeight;
    if (spare != m_paletteSparePx) {
        m_paletteSparePx = spare;
        m_dialog.SetGrowth(m_pPaletteBox, {0, spare, false, -1});
    }
}

void CDictationPanel::AppendChord(const QString& symbol) {
    if (m_pAnswer->isReadOnly())
        return;
    QString text = m_pAnswer->text();
    if (!text.trimmed().isEmpty()) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (!text.endsWith(QLatin1Char('-')))
            text += QStringLiteral(" - ");
        else
            text += QLatin1Char(' ');
    }
    m_pAnswer->setText(text + symbol);
    m_pAnswer->setFocus();
}

// A mark or an added tone given to the last chord typed, or taken away when it has it: the chord
// is written again as the notation writes it, so that the line holds only what the answer's
// reader reads. An added tone goes only onto a seventh or ninth chord; a last word that is no
// chord symbol is left alone.
void CDictationPanel::ChangeLastChord(std::uint8_t mark, int addedTone) {
    if (m_pAnswer->isReadOnly())
        return;
    const QString text = m_pAnswer->text();
    const std::vector<CAnswerChord> chords = ParseAnswer(text.toStdString());
    if (chords.empty() || !chords.back().symbol.Readable())
        return;
    CDegreeSymbol symbol = chords.back().symbol;
    if (mark)
        symbol.marks ^= mark;
    if (addedTone) {
        if (symbol.figure == EFigure::kNone || symbol.figure == EFigure::k6 ||
            symbol.figure == EFigure::k64)
            return;
        symbol.addedTone = symbol.addedTone == addedTone ? 0 : addedTone;
    }
    const QString typed = QString::fromStdString(chords.back().typed);
    const int at = static_cast<int>(text.lastIndexOf(typed));
    if (at < 0)
        return;
    m_pAnswer->setText(text.left(at) + QString::fromStdString(FormatSymbol(symbol)) +
                       text.mid(at + typed.size()));
    m_pAnswer->setFocus();
}

void CDictationPanel::RemoveLastChord() {
    if (m_pAnswer->isReadOnly())
        return;
    const std::vector<CAnswerChord> chords = ParseAnswer(m_pAnswer->text().toStdString());
    QString text;
    for (std::size_t i = 0; i + 1 < chords.size(); ++i)
        text += (i ? QStringLiteral(" - ") : QString()) + QString::fromStdString(chords[i].typed);
    m_pAnswer->setText(text);
}

// Check ---------------------------------------------------------------------------------------

void CDictationPanel::OnCheckClicked() {
    if (m_dialog.Progression().empty() || !m_active) {
        m_dialog.ShowMessage(Tr(kNoProgressionText));
        return;
    }
    // Marked and final, or marked and waiting for "Ещё раз" or "Сдаюсь".
    if (m_checked || m_done || m_dialog.IsGenerating())
        return;
    const std::string answer = m_pAnswer->text().toStdString();
    const std::vector<CAnswerChord> heard = ParseAnswer(answer);
    if (RefuseUnreadable(heard))
        return;
    // The answer is in: a playback still running stops.
    if (m_dialog.IsPlaying())
        m_dialog.OnStopClicked();
    const std::vector<CDegreeSymbol> right = RightSymbols(m_dialog.Progression());
    m_mark = MarkAnswer(right, heard);
    m_heard = heard;
    ++m_tries;
    m_checked = true;
    m_pAnswer->setReadOnly(true);
    StoreResult(right, heard);
    const bool allRight = m_mark.halfPoints == m_mark.maxHalfPoints;
    if (allRight) {
        m_done = true;
        m_pCheck->setEnabled(false);
        RevealProgression();
    } else {
        // Another try, or the progression shown: the student chooses.
        ShowTryButtons(true);
    }
    ShowAnswerMarks(right, heard, allRight);
}

// An empty answer, or one with a word that is no chord symbol, is given back unmarked: the word
// is selected in the answer line and named below it; nothing is stored.
bool CDictationPanel::RefuseUnreadable(const std::vector<CAnswerChord>& heard) {
    const int bad = heard.empty() ? -1 : FirstUnreadable(heard);
    if (!heard.empty() && bad < 0)
        return false;
    const QString warning = QStringLiteral("<span style=\"color:%1\">%2</span>");
    if (heard.empty()) {
        SetResult(warning.arg(WrongColour().name(),
                              tr("Ответ пуст: впишите аккорды, например I - IV6 - V7 - "
                                 "I.")));
        m_pAnswer->setFocus();
        return true;
    }
    // Where the word stands in the line: the words are found one after another.
    const QString text = m_pAnswer->text();
    int at = 0;
    for (int i = 0; i <= bad; ++i) {
        const QString word = QString::fromStdString(heard[static_cast<std::size_t>(i)].typed);
        const int found = text.indexOf(word, at);
        if (found < 0)
            break;
        if (i == bad)
            m_pAnswer->setSelection(found, static_cast<int>(word.size()));
        at = found + static_cast<int>(word.size());
    }
    m_pAnswer->setFocus();
    SetResult(warning.arg(
        WrongColour().name(),
        tr("Не прочитано «%1» (аккорд %2 ответа): ответ не проверен. Аккорды пишутся так: V7, "
           "II6, VI6/4м.")
            .arg(QString::fromStdString(heard[static_cast<std::size_t>(bad)].typed).toHtmlEscaped())
            .arg(bad + 1)));
    return true;
}

void CDictationPanel::ShowTryButtons(bool shown) {
    m_pCheck->setVisible(!shown);
    m_pAgain->setVisible(shown);
    m_pGiveUp->setVisible(shown);
}

void CDictationPanel::OnAgainClicked() {
    if (!m_checked || m_done || !m_active || m_dialog.IsGenerating())
        return;
    m_checked = false;
    ShowTryButtons(false);
    m_pAnswer->setReadOnly(false);
    m_pCheck->setEnabled(true);
    m_pAnswer->setFocus();
    if (CanPlay())
        m_dialog.OnPlayClicked();
}

void CDictationPanel::OnGiveUpClicked() {
    if (!m_checked || m_done || !m_active)
        return;
    m_done = true;
    m_gaveUp = true;
    ShowTryButtons(false);
    m_pCheck->setEnabled(false);
#ifdef VARTO_HAVE_HISTORY
    std::string error;
    if (m_lastRecord && !History().MarkGivenUp(m_lastRecord, error))
        m_dialog.ShowMessage(tr("Не удалось сохранить результат в журнал упражнений."),
                             QString::fromStdString(error));
#endif
    RevealProgression();
    ShowAnswerMarks(RightSymbols(m_dialog.Progression()), m_heard, true);
}

void CDictationPanel::RevealProgression() {
    // The progression is shown, its wrong chords coloured in the sequence box and on the staff.
    m_dialog.OnShowClicked();
    const std::size_t n = m_mark.chords.size();
    std::vector<QColor> colours(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!m_mark.chords[i].Right())
            colours[i] = WrongColour();
    if (auto* box = qobject_cast<QTextEdit*>(m_dialog.GetDlgItem(IDC_SEQUENCE))) {
        QTextCharFormat wrong;
        wrong.setForeground(WrongColour());
        QTextCursor cursor(box->document());
        cursor.beginEditBlock();
        for (std::size_t i = 0; i < n; ++i) {
            if (!colours[i].isValid())
                continue;
            const CCharRange r = m_dialog.SymbolRangeOf(static_cast<int>(i));
            cursor.setPosition(r.first);
            cursor.setPosition(r.last, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(wrong);
        }
        cursor.endEditBlock();
        m_dialog.SetSel(0, 0);
    }
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* staff = CStaffPanel::Of(m_dialog))
        staff->View()->Canvas()->SetChordColours(colours);
#endif
}

void CDictationPanel::ShowAnswerMarks(const std::vector<CDegreeSymbol>& right,
                                      const std::vector<CAnswerChord>& heard, bool final) {
    // The score, and the answer as it was lined up with the progression: each chord typed in
    // the colour of its mark, a dash where a chord was left out, an extra chord struck out.
    QString line = tr("Баллы: %1 из %2 (%3%), верных аккордов: %4 из %5")
                       .arg(Points(m_mark.halfPoints), Points(m_mark.maxHalfPoints))
                       .arg(std::lround(m_mark.Score() * 100))
                       .arg(m_mark.RightChords())
                       .arg(right.size());
    if (m_mark.missing)
        line += tr("; пропущено аккордов: %1").arg(m_mark.missing);
    if (m_mark.extra)
        line += tr("; лишних аккордов: %1").arg(m_mark.extra);
    if (m_tries > 1)
        line += tr(" (попытка %1)").arg(m_tries);
    QString answer;
    for (const CAlignedChord& step : m_mark.alignment) {
        const bool ok = step.right >= 0 && step.answer >= 0 &&
                        m_mark.chords[static_cast<std::size_t>(step.right)].Right();
        QString typed =
            step.answer >= 0
                ? QString::fromStdString(heard[static_cast<std::size_t>(step.answer)].typed)
                      .toHtmlEscaped()
                : QStringLiteral("—");
        if (step.right < 0)
            typed = QStringLiteral("<s>%1</s>").arg(typed);
        answer += (answer.isEmpty() ? QString() : QStringLiteral(" - ")) +
                  QStringLiteral("<span style=\"color:%1\">%2</span>")
                      .arg((ok ? RightColour() : WrongColour()).name(), typed);
    }
    if (m_gaveUp)
        line = tr("Последовательность показана. ") + line;
    else if (!final)
        line += tr(". «Ещё раз» — прослушать и ответить снова");
    SetResult(line + QStringLiteral("<br>") + tr("Ваш ответ: %1").arg(answer));
}

void CDictationPanel::SetResult(const QString& text) {
    const bool shown = !text.isEmpty();
    m_pResult->setText(text);
    if (shown == m_resultShown)
        return;
    m_resultShown = shown;
    m_dialog.SetGrowth(m_pResult, {0, shown ? 0 : m_resultShrinkPx, false, -1});
}

void CDictationPanel::StoreResult(const std::vector<CDegreeSymbol>& right,
                                  const std::vector<CAnswerChord>& heard) {
#ifdef VARTO_HAVE_HISTORY
    CExerciseRecord r;
    r.time = std::time(nullptr);
    FillSettings(r, m_exercise.settings);
    r.tempo = m_dialog.m_nTempo;
    r.weakSpots = m_exercise.weakSpots;
    r.source = "window";
    r.hearings = m_hearings;
    r.seconds = m_sinceFirstHearing.isValid() ? m_sinceFirstHearing.elapsed() / 1000.0 : 0.0;
    r.attempt = m_tries;
    FillMarks(r, right, m_pAnswer->text().toStdString(), heard, m_mark);
    std::string error;
    const bool stored = History().Store(r, error);
    m_lastRecord = stored ? r.id : 0;
    if (!stored)
        m_dialog.ShowMessage(tr("Не удалось сохранить результат в журнал упражнений."),
                             QString::fromStdString(error));
    if (m_statistics)
        m_statistics->Refresh();
#else
    (void)right;
    (void)heard;
#endif
}

CStatisticsDialog* CDictationPanel::Statistics() const {
#ifdef VARTO_HAVE_HISTORY
    return m_statistics.data();
#else
    return nullptr;
#endif
}

void CDictationPanel::OnStatisticsClicked() {
#ifdef VARTO_HAVE_HISTORY
    // Not modal: it may stay open beside the exercises, and follows each result stored.
    if (!m_statistics) {
        m_statistics = new CStatisticsDialog(History(), &m_dialog);
        m_statistics->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_statistics->Refresh();
    }
    m_statistics->show();
    m_statistics->raise();
#endif
}

} // namespace varto
