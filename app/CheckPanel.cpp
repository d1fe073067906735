#include "CheckPanel.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#include "SolveAction.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "Translate.h"

#include "checker/GivenLine.h"
#include "checker/Readers.h"
#include "checker/Report.h"
#include "generator/TopicRules.h"
#include "model/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace varto {

namespace {

constexpr const char* kCheckText = QT_TRANSLATE_NOOP("varto", "Проверить...");
constexpr const char* kCheckCaption = QT_TRANSLATE_NOOP("varto", "Проверить");
constexpr const char* kRemarkText = QT_TRANSLATE_NOOP("varto", "Замечание: ");
constexpr const char* kCannotReadText = QT_TRANSLATE_NOOP("varto", "Невозможно прочитать файл");
constexpr const char* kFilters = QT_TRANSLATE_NOOP(
    "varto", "MusicXML, MIDI (*.musicxml *.xml *.mxl *.mid *.midi);;Все файлы (*)");
constexpr const char* kNothingFoundText = QT_TRANSLATE_NOOP("varto", "Ошибок не найдено");
constexpr const char* kSolveText = QT_TRANSLATE_NOOP("varto", "Решить...");
constexpr const char* kSolveCaption = QT_TRANSLATE_NOOP("varto", "Решить");
constexpr const char* kCorrectionsText = QT_TRANSLATE_NOOP("varto", "Исправления");
constexpr const char* kCorrectionText = QT_TRANSLATE_NOOP("varto", "Исправление: ");
constexpr const char* kNoCorrectionText =
    QT_TRANSLATE_NOOP("varto", "Исправить ноты не удаётся: ошибки остаются");

// The findings in the window's language: English where the window is translated.
ECheckLanguage ListLanguage() {
    return Tr(kCheckText) == QString::fromUtf8(kCheckText) ? ECheckLanguage::kRussian
                                                           : ECheckLanguage::kEnglish;
}

// The corrected notes: green, lighter on a dark background.
QColor CorrectedNoteColour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(90, 210, 120)
                                                           : QColor(0, 135, 60);
}

// The findings list, in dialog units: about five lines of text.
constexpr int kListHeightDu = 46;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Rings around the notes of every finding, drawn over the staff; the chosen finding's notes in
// a stronger colour, its chords framed.
class CCheckPanel::COverlay : public QWidget {
public:
    explicit COverlay(CStaffCanvas* canvas) : QWidget(canvas), m_canvas(canvas) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("checkOverlay"));
    }

    const CCheckResult* result = nullptr;
    int selected = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!result)
            return;
        const CStaffLayout& layout = m_canvas->Layout();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = layout.space * 0.85;
        const auto column = [&](int chord) -> const CStaffLayout::CChordColumn* {
            const int i = chord - static_cast<int>(layout.firstChord);
            if (chord < 0 || i < 0 || i >= static_cast<int>(layout.chords.size()))
                return nullptr;
            return &layout.chords[static_cast<std::size_t>(i)];
        };
        for (int pass = 0; pass < 2; ++pass) // the chosen finding last, on top
            for (std::size_t k = 0; k < result->findings.size(); ++k) {
                const bool chosen = static_cast<int>(k) == selected;
                if (chosen != (pass == 1))
                    continue;
                const CFinding& f = result->findings[k];
                const QColor colour = chosen ? QColor(205, 25, 25) : QColor(230, 110, 20, 190);
                p.setPen(QPen(colour, chosen ? layout.space * 0.28 : layout.space * 0.16));
                p.setBrush(Qt::NoBrush);
                for (const int chord : {f.first, f.second}) {
                    const CStaffLayout::CChordColumn* c = column(chord);
                    if (!c)
                        continue;
                    for (int v = 0; v < 4; ++v)
                        if ((f.voices & (1u << v)) && c->heads[static_cast<std::size_t>(v)].present)
                            p.drawEllipse(c->heads[static_cast<std::size_t>(v)].centre, radius,
                                          radius * 0.8);
                    if (chosen) {
                        QColor fill = colour;
                        fill.setAlpha(28);
                        p.save();
                        p.setPen(QPen(colour, 1));
                        p.setBrush(fill);
                        p.drawRoundedRect(c->rect.adjusted(1, 1, -1, -1), 4, 4);
                        p.restore();
                    }
                }
            }
    }

private:
    CStaffCanvas* m_canvas;
};

void AttachCheckPanel(CMainDlg& dialog) {
    if (CStaffPanel::Of(dialog))
        new CCheckPanel(dialog);
}

CCheckPanel::CCheckPanel(CMainDlg& dialog) : QObject(&dialog), m_dialog(dialog) {
    setObjectName(QStringLiteral("checkPanel"));
    CStaffPanel* staff = CStaffPanel::Of(dialog);
    m_pCanvas = staff->View()->Canvas();

    // A band below the sequence box: the findings, and the button at their right, as wide as
    // About and standing above it.
    const CDlgItem& show = *FindMainDialogItem(IDC_SHOW);
    const CDlgItem& about = *FindMainDialogItem(IDC_ABOUT);
    const QRect band = dialog.InsertBandBelowSequence(kListHeightDu, RoomBit(ERoom::Check));
    const int gap = 4;
    const int buttonCx = about.cx;
    m_pList = new QListWidget(&dialog);
    m_pList->setObjectName(QStringLiteral("findingsList"));
    m_pList->setEnabled(false);
    dialog.PlaceControl(m_pList, band.x(), band.y(), band.width() - buttonCx - gap, band.height());
    m_pCheck = new QPushButton(Tr(kCheckText), &dialog);
    m_pCheck->setObjectName(QStringLiteral("checkButton"));
    m_pCheck->setAutoDefault(true);
    const int buttonX = band.x() + band.width() - buttonCx;
    dialog.PlaceControl(m_pCheck, buttonX, band.y(), buttonCx, show.cy);
    // Below it, a file's given voice solved, and the corrections of the checked work.
    m_pSolve = new QPushButton(Tr(kSolveText), &dialog);
    m_pSolve->setObjectName(QStringLiteral("solveFileButton"));
    m_pSolve->setAutoDefault(true);
    dialog.PlaceControl(m_pSolve, buttonX, band.y() + show.cy + 3, buttonCx, show.cy);
    m_pCorrections = new QCheckBox(Tr(kCorrectionsText), &dialog);
    m_pCorrections->setObjectName(QStringLiteral("correctionsBox"));
    m_pCorrections->setEnabled(false);
    dialog.PlaceControl(m_pCorrections, buttonX, band.y() + 2 * (show.cy + 3), buttonCx, 10);
    if (QWidget* sequence = dialog.GetDlgItem(IDC_SEQUENCE)) {
        QWidget::setTabOrder(sequence, m_pCheck);
        QWidget::setTabOrder(m_pCheck, m_pSolve);
        QWidget::setTabOrder(m_pSolve, m_pCorrections);
        QWidget::setTabOrder(m_pCorrections, m_pList);
    }

    m_pOverlay = new COverlay(m_pCanvas);
    m_pOverlay->setGeometry(m_pCanvas->rect());
    m_pCanvas->installEventFilter(this);

    // Checking is possible exactly when Show is: not during a playback.
    m_pShow = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_SHOW));
    UpdateButtons();
    m_pShow->installEventFilter(this);

    connect(m_pCheck, &QAbstractButton::clicked, this, [this] { OnCheckClicked(); });
    connect(m_pSolve, &QAbstractButton::clicked, this, [this] { OnSolveClicked(); });
    connect(m_pCorrections, &QAbstractButton::toggled, this,
            [this](bool on) { ShowCorrections(on); });
    connect(m_pList, &QListWidget::currentRowChanged, this,
            [this](int row) { SelectFinding(row); });
    // A progression composed anew, or hidden, is no longer the checked work.
    connect(&dialog, &CMainDlg::progressionGenerated, this, [this] {
        if (!m_bShowing)
            Forget();
    });
    connect(&dialog, &CMainDlg::sequenceHidden, this, [this] {
        if (!m_bShowing && m_pOverlay) {
            m_pOverlay->result = nullptr;
            m_pOverlay->update();
        }
    });
    connect(&dialog, &CMainDlg::sequenceShown, this, [this] {
        if (m_result && m_pOverlay) {
            const bool corrected = ShowsCorrections();
            m_pOverlay->result = &Shown();
            m_pOverlay->update();
            if (corrected)
                ColourCorrectedNotes();
        }
    });
}

CCheckPanel* CCheckPanel::Of(const CMainDlg& dialog) {
    return dialog.findChild<CCheckPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CCheckPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pShow && event->type() == QEvent::EnabledChange)
        UpdateButtons();
    if (watched == m_pCanvas && event->type() == QEvent::Resize)
        m_pOverlay->setGeometry(m_pCanvas->rect());
    return QObject::eventFilter(watched, event);
}

void CCheckPanel::UpdateButtons() {
    // Checking, solving and correcting are possible exactly when Show is: not during a playback.
    const bool idle = m_pShow->isEnabledTo(&m_dialog);
    m_pCheck->setEnabled(idle);
    m_pSolve->setEnabled(idle);
    m_pCorrections->setEnabled(idle && m_result.has_value());
}

QString CCheckPanel::ChooseFileInDialog(const char* caption) {
    const QString directory = m_lastDirectory.isEmpty() ? QDir::homePath() : m_lastDirectory;
    const QString path =
        QFileDialog::getOpenFileName(&m_dialog, Tr(caption), directory, Tr(kFilters));
    if (!path.isEmpty())
        m_lastDirectory = QFileInfo(path).absolutePath();
    return path;
}

void CCheckPanel::OnCheckClicked() {
    // The progression is the composer's while it composes and the playback's while it plays.
    if (m_dialog.IsGenerating() || m_dialog.IsPlaying())
        return;
    const QString path = m_chooseFile ? m_chooseFile() : ChooseFileInDialog(kCheckCaption);
    if (path.isEmpty() || m_dialog.IsGenerating() || m_dialog.IsPlaying())
        return;
    CheckFile(path);
}

void CCheckPanel::OnSolveClicked() {
    if (m_dialog.IsGenerating() || m_dialog.IsPlaying())
        return;
    const QString path = m_chooseFile ? m_chooseFile() : ChooseFileInDialog(kSolveCaption);
    if (path.isEmpty() || m_dialog.IsGenerating() || m_dialog.IsPlaying())
        return;
    SolveFile(path);
}

bool CCheckPanel::SolveFile(const QString& path) {
    CGivenLine line;
    std::string error;
    if (!ReadGivenLine(QFile::encodeName(path).toStdString(), {}, -1, line, error)) {
        m_dialog.ShowMessage(Tr(kCannotReadText), QFileInfo(path).fileName() +
                                                      QStringLiteral(": ") +
                                                      Utf8(ReaderErrorText(error, ListLanguage())));
        return false;
    }
    // The file's key and meter, in the window's topic and style.
    m_dialog.UpdateData(true);
    m_dialog.m_exercise.key = line.key.tonic;
    m_dialog.m_exercise.mode = line.key.minor ? 1 : 0;
    m_dialog.m_exercise.meter = line.beatsPerBar - 2;
    m_dialog.m_exercise.length = static_cast<std::int16_t>(kLengthSetting.Clamp(
        static_cast<int>(std::min<std::size_t>(line.notes.size(), kLengthSetting.high))));
    m_dialog.UpdateData(false);
    return SolveGivenLine(m_dialog, line.voice, line.notes);
}

bool CCheckPanel::CheckFile(const QString& path) {
    CReadWork work;
    std::string error;
    if (!ReadWorkFile(QFile::encodeName(path).toStdString(), work, error)) {
        m_dialog.ShowMessage(Tr(kCannotReadText), QFileInfo(path).fileName() +
                                                      QStringLiteral(": ") +
                                                      Utf8(ReaderErrorText(error, ListLanguage())));
        return false;
    }
    m_dialog.UpdateData(true);
    CCheckOptions options;
    options.topic = kTopicSetting.Clamp(m_dialog.m_exercise.topic);
    // Judged in the style the "Строгий стиль" box composes in.
    options.strict = m_dialog.m_exercise.style == kStyleStrict;
    m_options = options;
    Show(CheckWork(std::move(work), options));
    return true;
}

void CCheckPanel::Show(CCheckResult result) {
    m_result = std::move(result);
    DropCorrections();
    Display();
}

void CCheckPanel::ShowCorrections(bool corrected) {
    if (!m_result)
        return;
    if (m_pCorrections->isChecked() != corrected) {
        const QSignalBlocker quiet(m_pCorrections);
        m_pCorrections->setChecked(corrected);
    }
    if (corrected && !m_mended)
        m_mended = MendAll(*m_result, m_options, KeptVoices(*m_result));
    Display();
}

void CCheckPanel::ColourCorrectedNotes() {
    if (!m_result || !m_mended)
        return;
    const CReadWork& before = m_result->work;
    const CReadWork& after = m_mended->result.work;
    const QColor changed = CorrectedNoteColour(m_pCanvas->palette());
    CStaffCanvas::CNoteColours colours(after.verticals.size());
    for (std::size_t i = 0; i < after.verticals.size() && i < before.verticals.size(); ++i)
        for (int v = 0; v < 4; ++v)
            if (after.verticals[i].notes[v].midi != before.verticals[i].notes[v].midi)
                colours[i][static_cast<std::size_t>(v)] = changed;
    m_pCanvas->SetNoteColours(colours);
}

void CCheckPanel::Display() {
    const bool corrected = ShowsCorrections();
    const CCheckResult& r = Shown();

    // The work takes the place of a composed progression: the chords as named (a vertical that
    // is no chord of the course keeps its notes; one that is not four notes sounds nothing).
    std::vector<CChord> chords;
    chords.reserve(r.chords.size());
    for (std::size_t i = 0; i < r.chords.size(); ++i) {
        CChord c = r.chords[i].chord;
        if (!r.work.verticals[i].Complete()) {
            for (CVoiceNote& v : c.m_voices)
                v.m_pitch = -1;
            c.m_tonic = static_cast<std::int16_t>(r.key.tonic);
            c.m_minor = r.key.minor ? 1 : 0;
        }
        chords.push_back(c);
    }
    // A chord the course does not know is shown as the findings name it: one outside the
    // course by its name ("V7/V", "N6"), one the checker cannot name by its notes from the bass
    // up. Its words are joined by narrow no-break spaces, so that the box takes it as one symbol
    // (and keeps them when its text is read back, as it does not a no-break space).
    std::vector<std::string> names(r.chords.size());
    for (std::size_t i = 0; i < r.chords.size(); ++i) {
        const int at = static_cast<int>(i);
        const ERecognition status = r.chords[i].status;
        // Where the music turns to a close key, or back, the key is named before the chord.
        std::string name = KeyPrefixAt(r, at);
        if (status == ERecognition::kOutsideTheCourse) {
            name += ChordSymbol(r, at, ListLanguage());
        } else if (r.work.verticals[i].Complete() && status != ERecognition::kCourseChord &&
                   status != ERecognition::kFaultyChord) {
            name += "?(";
            for (int v = 0; v < 4; ++v) {
                if (v)
                    name += ' ';
                name += VerticalNoteName(r, at, v);
            }
            name += ")";
        }
        for (const char ch : name) {
            if (ch == ' ')
                names[i] += "\u202f";
            else
                names[i] += ch;
        }
    }
    m_bShowing = true;
    m_dialog.SetProgression(std::move(chords));
    m_dialog.m_sequenceNames = std::move(names);
    m_dialog.m_exercise.key = r.key.tonic;
    m_dialog.m_exercise.mode = r.key.minor ? 1 : 0;
    if (r.beatsPerBar >= 2 && r.beatsPerBar <= 4)
        m_dialog.m_exercise.meter = r.beatsPerBar - 2;
    m_dialog.m_exercise.length = static_cast<std::int16_t>(kLengthSetting.Clamp(
        static_cast<int>(std::min<std::size_t>(r.chords.size(), kLengthSetting.high))));
    m_dialog.UpdateData(false);
    emit m_dialog.progressionGenerated();
    m_dialog.OnShowClicked();
    m_bShowing = false;

    m_pList->clear();
    if (corrected) {
        // The changes first, in the order they were made, each named as check --fix names it,
        // from the notes it found (an earlier correction may have moved them already).
        for (std::size_t k = 0; k < m_mended->corrections.size(); ++k)
            m_pList->addItem(Tr(kCorrectionText) +
                             Utf8(CorrectionText(m_mended->before[k], m_mended->corrections[k],
                                                 ListLanguage())));
        if (m_mended->corrections.empty())
            m_pList->addItem(Tr(kNoCorrectionText));
    }
    for (const CFinding& f : r.findings) {
        // A remark, which a teacher may accept, says so.
        const bool remark = CheckRow(f.check).severity == ESeverity::kRemark;
        m_pList->addItem((remark ? Tr(kRemarkText) : QString()) +
                         Utf8(FindingText(r, f, ListLanguage())));
    }
    m_pList->addItem(Utf8(SummaryText(r, ListLanguage())));
    if (r.mark.findings == 0)
        m_pList->insertItem(ListOffset(), Tr(kNothingFoundText));
    m_pList->setEnabled(true);
    m_pOverlay->result = &r;
    m_pOverlay->selected = -1;
    m_pOverlay->update();
    if (corrected)
        ColourCorrectedNotes();
}

bool CCheckPanel::ShowsCorrections() const {
    return m_mended && m_pCorrections->isChecked();
}

const CCheckResult& CCheckPanel::Shown() const {
    return ShowsCorrections() ? m_mended->result : *m_result;
}

void CCheckPanel::DropCorrections() {
    m_mended.reset();
    {
        const QSignalBlocker quiet(m_pCorrections);
        m_pCorrections->setChecked(false);
    }
    UpdateButtons();
}

int CCheckPanel::ListOffset() const {
    if (!ShowsCorrections())
        return 0;
    return static_cast<int>(std::max<std::size_t>(m_mended->corrections.size(), 1));
}

void CCheckPanel::SelectFinding(int index) {
    if (!m_result)
        return;
    const CCheckResult& r = Shown();
    const int count = static_cast<int>(r.findings.size());
    // The corrections, then "nothing found", before the findings.
    const int offset = ListOffset() + (r.mark.findings == 0 ? 1 : 0);
    const int finding = index - offset;
    m_pOverlay->selected = finding >= 0 && finding < count ? finding : -1;
    m_pOverlay->update();
    if (m_pOverlay->selected < 0)
        return;
    const CFinding& f = r.findings[static_cast<std::size_t>(finding)];
    // The sequence box and the staff mark the chord the fault comes to, as they mark the
    // sounding chord during Play.
    const int chord = f.second >= 0 ? f.second : f.first;
    if (chord >= 0)
        emit m_dialog.chordSounding(chord);
}

void CCheckPanel::Forget() {
    m_result.reset();
    DropCorrections();
    m_dialog.m_sequenceNames.clear();
    m_pList->clear();
    m_pList->setEnabled(false);
    m_pOverlay->result = nullptr;
    m_pOverlay->selected = -1;
    m_pOverlay->update();
}

} // namespace varto
