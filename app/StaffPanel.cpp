#include "StaffPanel.h"

#include "Language.h"
#include "Translate.h"
#include "model/Settings.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#include "SolveAction.h"
#include "StaffView.h"
#include "engrave/Worksheet.h"
#include "generator/TopicRules.h"
#include "output/Export.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"
#include "output/Score.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <string>

namespace varto {

namespace {

constexpr const char* kExportText = QT_TRANSLATE_NOOP("varto", "Экспорт...");
constexpr const char* kExportCaption = QT_TRANSLATE_NOOP("varto", "Экспорт");
constexpr const char* kPrintText = QT_TRANSLATE_NOOP("varto", "Печать...");
constexpr const char* kCannotPrintText = QT_TRANSLATE_NOOP("varto", "Невозможно напечатать");
constexpr const char* kCannotWriteText = QT_TRANSLATE_NOOP("varto", "Невозможно записать файл");
constexpr const char* kSavedFormat = QT_TRANSLATE_NOOP("varto", "Сохранено: %1");
constexpr const char* kDefaultBaseName = "varto";

// The context menu's choices for the keys of six accidentals.
constexpr const char* kFisDurText = QT_TRANSLATE_NOOP("varto", "Fis dur (6 диезов)");
constexpr const char* kGesDurText = QT_TRANSLATE_NOOP("varto", "Ges dur (6 бемолей)");
constexpr const char* kDisMollText = QT_TRANSLATE_NOOP("varto", "dis moll (6 диезов)");
constexpr const char* kEsMollText = QT_TRANSLATE_NOOP("varto", "es moll (6 бемолей)");

// The formats a progression is written in: the file dialog's filter, and the suffixes that name
// the format (the first is added to a name that has none of them).
struct CFileFormat {
    CStaffPanel::EFormat format;
    const char* filter;
    std::array<const char*, 2> suffixes;
};
constexpr CFileFormat kFileFormats[] = {
    {CStaffPanel::EFormat::Midi, "MIDI (*.mid *.midi)", {"mid", "midi"}},
    {CStaffPanel::EFormat::MusicXml, "MusicXML (*.musicxml *.xml)", {"musicxml", "xml"}},
};

const CFileFormat& FileFormatOfFilter(const QString& filter) {
    for (const CFileFormat& format : kFileFormats)
        if (filter == QString::fromUtf8(format.filter))
            return format;
    return kFileFormats[0];
}

// The staff stands this far (dialog units) above the row of Show and Hide, as the sequence box
// does; InsertBandBelowSequence keeps that much free above the band.
constexpr int kBandGapDu = 3;

int g_plainDialogScopes = 0;

} // namespace

CPlainDialogScope::CPlainDialogScope() {
    ++g_plainDialogScopes;
}
CPlainDialogScope::~CPlainDialogScope() {
    --g_plainDialogScopes;
}

bool CPlainDialogScope::Active() {
    return g_plainDialogScopes > 0;
}

void AttachStaffView(CMainDlg& dialog) {
    if (g_plainDialogScopes == 0)
        new CStaffPanel(dialog);
}

namespace {

// The smallest the staff is made where the window is short, as a share of its natural staff
// space (which follows the desktop's face): smaller, its figures can no longer be read, and the
// window scrolls instead.
constexpr double kLegibleScale = 0.8;

} // namespace

CStaffPanel::CStaffPanel(CMainDlg& dialog) : QObject(&dialog), m_dialog(dialog) {
    setObjectName(QStringLiteral("staffPanel"));
    m_lastFilter = QString::fromUtf8(kFileFormats[0].filter);

    // The export button takes the place of About's width at the right end of the row of Show
    // and Hide, and the print button as much left of it; Show and Hide share the rest. Export
    // then stands right above About.
    const CDlgItem& show = *FindMainDialogItem(IDC_SHOW);
    const CDlgItem& hide = *FindMainDialogItem(IDC_HIDE);
    const CDlgItem& about = *FindMainDialogItem(IDC_ABOUT);
    const int gap = hide.x - (show.x + show.cx);
    const int exportX = about.x;
    const int printX = exportX - gap - about.cx;
    const int showCx = (printX - gap - show.x - gap + 1) / 2;
    const int hideX = show.x + showCx + gap;
    dialog.MoveControl(IDC_SHOW, show.x, show.y, showCx, show.cy);
    dialog.MoveControl(IDC_HIDE, hideX, hide.y, printX - gap - hideX, hide.cy);

    m_pPrint = new QPushButton(Tr(kPrintText), &dialog);
    m_pPrint->setObjectName(QStringLiteral("printButton"));
    m_pPrint->setAutoDefault(true);
    dialog.PlaceControl(m_pPrint, printX, show.y, about.cx, show.cy);

    m_pExport = new QPushButton(Tr(kExportText), &dialog);
    m_pExport->setObjectName(QStringLiteral("exportButton"));
    m_pExport->setAutoDefault(true);
    dialog.PlaceControl(m_pExport, exportX, show.y, about.cx, show.cy);

    // The band below the sequence box, as tall as the staff with its scroll bar.
    m_pView = new CStaffView(&dialog);
    m_pView->setObjectName(QStringLiteral("staffView"));
    const int height = m_pView->sizeHint().height();
    int cy = 1;
    while (dialog.MapDialogRect(0, 0, 0, cy).height() < height)
        ++cy;
    const QRect band = dialog.InsertBandBelowSequence(cy + kBandGapDu);
    dialog.PlaceControl(m_pView, band.x(), band.y(), band.width(), band.height());
    // The staff shares the window's extra height with the sequence box, and is the first to
    // give up height where the window is short.
    const int natural = m_pView->sizeHint().height();
    dialog.SetGrowth(m_pView, {m_pView->HeightAtScale(CStaffView::kMaxScale) - natural,
                               natural - m_pView->HeightAtScale(kLegibleScale), true, 1});

    // Keyboard order: the staff after the sequence box, export after Hide.
    if (QWidget* sequence = dialog.GetDlgItem(IDC_SEQUENCE))
        QWidget::setTabOrder(sequence, m_pView);
    m_pShow = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_SHOW));
    QWidget::setTabOrder(dialog.GetDlgItem(IDC_HIDE), m_pPrint);
    QWidget::setTabOrder(m_pPrint, m_pExport);

    // Export is enabled exactly when Show is: a playback disables both (they must not be
    // entered while it runs), a generation leaves both enabled.
    m_pExport->setEnabled(m_pShow->isEnabledTo(&dialog));
    m_pPrint->setEnabled(m_pShow->isEnabledTo(&dialog));
    m_pShow->installEventFilter(this);

    connect(m_pExport, &QAbstractButton::clicked, this, [this] { OnExportClicked(); });
    connect(m_pPrint, &QAbstractButton::clicked, this, [this] { OnPrintClicked(); });
    connect(&dialog, &CMainDlg::progressionGenerated, this, [this] { OnProgressionGenerated(); });
    connect(&dialog, &CMainDlg::sequenceShown, this, [this] { OnSequenceShown(); });
    connect(&dialog, &CMainDlg::sequenceHidden, m_pView, &CStaffView::Clear);
    connect(&dialog, &CMainDlg::chordSounding, m_pView, &CStaffView::HighlightChord);

    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = CreateContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_pView->mapToGlobal(at));
    });
}

CStaffPanel* CStaffPanel::Of(const CMainDlg& dialog) {
    return dialog.findChild<CStaffPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CStaffPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pShow && event->type() == QEvent::EnabledChange) {
        m_pExport->setEnabled(m_pShow->isEnabledTo(&m_dialog));
        m_pPrint->setEnabled(m_pShow->isEnabledTo(&m_dialog));
    }
    return QObject::eventFilter(watched, event);
}

// What was composed ---------------------------------------------------------------------------

void CStaffPanel::OnProgressionGenerated() {
    m_composed = m_dialog.Exercise();
}

CStaffPanel::CComposedWith CStaffPanel::ComposedWith() const {
    // During a generation, and for a progression that no generation made, the settings are
    // those the dialog holds; afterwards they are those of the last generation, whatever the
    // lists show by now.
    CComposedWith with = m_composed && !m_dialog.IsGenerating() ? *m_composed : m_dialog.Exercise();
    with.topic = kTopicSetting.Clamp(with.topic);
    with.meter = kMeterSetting.Clamp(with.meter);
    return with;
}

CScore CStaffPanel::Score() const {
    const std::vector<CChord>& chords = m_dialog.Progression();
    const int meter = ComposedWith().meter;
    if (chords.empty() || chords.front().m_tonic < 0) {
        CScore empty;
        empty.beats = meter + 2;
        return empty;
    }
    return BuildScore(chords, meter, m_dialog.m_exercise.spelling);
}

void CStaffPanel::OnSequenceShown() {
    m_pView->SetScore(Score());
}

CKeyChoice CStaffPanel::KeyChoice() const {
    return m_dialog.m_exercise.spelling;
}

void CStaffPanel::SetKeyChoice(CKeyChoice choice) {
    m_dialog.m_exercise.spelling = choice;
    if (choice == m_keyChoice)
        return;
    m_keyChoice = choice;
    // A shown staff is written anew, keeping the sounding chord marked.
    if (m_pView->Canvas()->Layout().hasKey) {
        const int sounding = m_pView->Canvas()->HighlightedChord();
        m_pView->Canvas()->SetScore(Score());
        m_pView->Canvas()->HighlightChord(sounding);
    }
    emit keyChoiceChanged();
}

QMenu* CStaffPanel::CreateContextMenu() {
    auto* menu = new QMenu(m_pView);
    menu->setObjectName(QStringLiteral("staffMenu"));
    const auto add = [&](const char* text, bool checked, auto set) {
        QAction* action = menu->addAction(Tr(text));
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, set] {
            CKeyChoice choice = m_keyChoice;
            set(choice);
            SetKeyChoice(choice);
        });
    };
    add(kFisDurText, !m_keyChoice.gesDur, [](CKeyChoice& c) { c.gesDur = false; });
    add(kGesDurText, m_keyChoice.gesDur, [](CKeyChoice& c) { c.gesDur = true; });
    menu->addSeparator();
    add(kDisMollText, m_keyChoice.disMoll, [](CKeyChoice& c) { c.disMoll = true; });
    add(kEsMollText, !m_keyChoice.disMoll, [](CKeyChoice& c) { c.disMoll = false; });
    return menu;
}

// Export ---------------------------------------------------------------------------------------

QStringList CStaffPanel::Filters() {
    QStringList filters;
    for (const CFileFormat& format : kFileFormats)
        filters << QString::fromUtf8(format.filter);
    return filters;
}

CStaffPanel::EFormat CStaffPanel::FormatFor(QString& path, const QString& filter) {
    const QString suffix = QFileInfo(path).suffix();
    for (const CFileFormat& format : kFileFormats)
        for (const char* known : format.suffixes)
            if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return format.format;
    const CFileFormat& chosen = FileFormatOfFilter(filter);
    path += QLatin1Char('.') + QLatin1String(chosen.suffixes[0]);
    return chosen.format;
}

CExportSettings CStaffPanel::ExportSettings() const {
    const CComposedWith with = ComposedWith();
    const CMainDlg& d = m_dialog;
    CExportSettings settings;
    settings.topic = with.topic;
    settings.language = WindowLanguage();
    settings.topicName = TopicName(with.topic, settings.language);
    settings.meter = with.meter;
    settings.voices = d.VoiceSettings().Clamped();
    // A realisation of the exercise's bass or soprano says which voice was given, so that the
    // checker never corrects it.
    settings.givenVoice = RealisedFromVoice(d);
    return settings;
}

QString CStaffPanel::ChooseFileInDialog(const QStringList& filters, QString& filter) {
    const QString directory = m_lastDirectory.isEmpty() ? QDir::homePath() : m_lastDirectory;
    QFileDialog dialog(&m_dialog, Tr(kExportCaption), directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filter);
    // The dialog adds the chosen format's suffix itself, so that its question before replacing
    // a file is asked about the file that will be written.
    const auto suffixOf = [](const QString& name) {
        return QString::fromUtf8(FileFormatOfFilter(name).suffixes[0]);
    };
    dialog.setDefaultSuffix(suffixOf(filter));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString& name) { dialog.setDefaultSuffix(suffixOf(name)); });
    dialog.selectFile(QLatin1String(kDefaultBaseName) + QLatin1Char('.') + suffixOf(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    filter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

void CStaffPanel::OnExportClicked() {
    // The button is disabled during a playback; this is the last guard.
    if (m_dialog.IsPlaying())
        return;
    if (m_dialog.Progression().empty()) {
        m_dialog.ShowMessage(Tr(kNoProgressionText));
        return;
    }
    // The playback settings as the controls show them, as Play reads them; on failure they
    // stay as they were read.
    m_dialog.UpdateData(true);

    QString filter = m_lastFilter;
    QString path =
        m_chooseFile ? m_chooseFile(Filters(), filter) : ChooseFileInDialog(Filters(), filter);
    if (path.isEmpty())
        return;
    const EFormat format = FormatFor(path, filter);
    m_lastFilter =
        QString::fromUtf8((format == EFormat::Midi ? kFileFormats[0] : kFileFormats[1]).filter);
    m_lastDirectory = QFileInfo(path).absolutePath();

    const CScore score = Score();
    CExportSettings settings = ExportSettings();
    settings.key = score.key.Tonic();
    settings.mode = score.key.minor ? 1 : 0;
    const std::string file = QFile::encodeName(path).toStdString();
    std::string error;
    const bool written = format == EFormat::Midi ? WriteMidiFile(file, score, settings, error)
                                                 : WriteMusicXmlFile(file, score, settings, error);
    if (!written) {
        m_dialog.ShowMessage(Tr(kCannotWriteText), QString::fromLocal8Bit(error));
        return;
    }
    // Said in the status line, where it stays until the window has something else to say.
    m_dialog.m_strStatus = Tr(kSavedFormat).arg(QDir::toNativeSeparators(path)).toStdString();
    m_dialog.UpdateData(false);
}

} // namespace varto

// Printing -------------------------------------------------------------------------------------

namespace varto {

bool CStaffPanel::ChoosePrinterInDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, &m_dialog);
    dialog.setWindowTitle(Tr(kPrintText).remove(QStringLiteral("...")));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

void CStaffPanel::OnPrintClicked() {
    // The button is disabled during a playback; this is the last guard.
    if (m_dialog.IsPlaying())
        return;
    if (m_dialog.Progression().empty()) {
        m_dialog.ShowMessage(Tr(kNoProgressionText));
        return;
    }
    // The progression as the staff shows it, on a page with its topic and key: the printer's
    // own dialog chooses the printer, the paper, or a PDF file.
    const CScore score = Score();
    const CComposedWith with = ComposedWith();
    CWorksheet sheet;
    sheet.language = WindowLanguage();
    sheet.topicName = TopicName(with.topic, sheet.language);
    sheet.task = score.key.name + std::string(", ") + MeterName(score.beats - 2);
    sheet.exercises.push_back({m_dialog.Progression(), &score.key, with.meter, std::nullopt});

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Varto"));
    printer.setCreator(QStringLiteral("Varto"));
    if (!m_lastPrintFile.isEmpty())
        printer.setOutputFileName(m_lastPrintFile);
    const bool chosen = m_choosePrinter ? m_choosePrinter(printer) : ChoosePrinterInDialog(printer);
    if (!chosen)
        return;
    m_lastPrintFile = printer.outputFileName();
    const CWorksheetPages pages = PaintWorksheet(printer, sheet, true);
    if (pages.count == 0 || printer.printerState() == QPrinter::Error)
        m_dialog.ShowMessage(Tr(kCannotPrintText), printer.outputFileName());
}

} // namespace varto
