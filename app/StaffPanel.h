// The main window's staff and its export: the grand staff below the sequence box, which shows
// the progression when the sequence box does and highlights the sounding chord during Play, and
// the "Экспорт..." button beside Show and Hide, which writes the progression as a MIDI file or
// a MusicXML score.
#pragma once

#include "generator/HarmonyCore.h"
#include "output/Spelling.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;
class QPrinter;
class QPushButton;

namespace varto {

class CMainDlg;
class CStaffView;
struct CExportSettings;
struct CScore;

class CStaffPanel : public QObject {
    Q_OBJECT
public:
    enum class EFormat { Midi, MusicXml };

    // Makes room below the sequence box for the staff, puts the export button beside Show and
    // Hide, and follows the dialog's commands from then on. Owned by the dialog.
    explicit CStaffPanel(CMainDlg& dialog);

    // The panel of a dialog, or null.
    static CStaffPanel* Of(const CMainDlg& dialog);

    CStaffView* View() const { return m_pView; }
    QPushButton* ExportButton() const { return m_pExport; }
    QPushButton* PrintButton() const { return m_pPrint; }

    // Asks the user where to save. `filter` comes in as the filter to preselect and goes out as
    // the one chosen; an empty path means the user cancelled. The default opens a file dialog.
    using FChooseFile = std::function<QString(const QStringList& filters, QString& filter)>;
    void SetFileChooser(FChooseFile choose) { m_chooseFile = std::move(choose); }

    // The export button.
    void OnExportClicked();

    // The print button: the shown progression on a page, through the printer dialog (which
    // also saves as PDF). The chooser sets up the printer as the user wants it and says whether
    // to print; the default opens the print dialog.
    using FChoosePrinter = std::function<bool(QPrinter& printer)>;
    void SetPrinterChooser(FChoosePrinter choose) { m_choosePrinter = std::move(choose); }
    void OnPrintClicked();

    // How the keys of six sharps or flats are written (Fis or Ges dur, dis or es moll), on the
    // staff and in the exported files: the spelling of the dialog's exercise settings. Chosen
    // in the staff's context menu; keyChoiceChanged tells whoever keeps the settings.
    CKeyChoice KeyChoice() const;
    void SetKeyChoice(CKeyChoice choice);
    // The staff's context menu, as it opens at a right click (the caller owns it).
    QMenu* CreateContextMenu();

    // The progression as it is shown and exported: its chords' key as chosen, the meter it was
    // composed in.
    CScore Score() const;

signals:
    void keyChoiceChanged();

public:
    // The file dialog's filters, MIDI first.
    static QStringList Filters();
    // The format of a chosen file: its suffix decides where it is one of the filters' ("mid",
    // "midi", "musicxml", "xml", in any case); otherwise the chosen filter does, and its suffix
    // is added to `path`.
    static EFormat FormatFor(QString& path, const QString& filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the progression was composed with (the controls may have moved on since); its key
    // is the chords' own.
    using CComposedWith = CExerciseSettings;

    void OnProgressionGenerated();
    void OnSequenceShown();
    CComposedWith ComposedWith() const;
    CExportSettings ExportSettings() const;
    QString ChooseFileInDialog(const QStringList& filters, QString& filter);
    bool ChoosePrinterInDialog(QPrinter& printer);

    CMainDlg& m_dialog;
    CStaffView* m_pView = nullptr;
    QPushButton* m_pExport = nullptr;
    QPushButton* m_pPrint = nullptr;
    FChoosePrinter m_choosePrinter;
    QString m_lastPrintFile;
    QPushButton* m_pShow = nullptr;
    FChooseFile m_chooseFile;
    QString m_lastFilter;
    QString m_lastDirectory;
    std::optional<CComposedWith> m_composed;
    CKeyChoice m_keyChoice; // what the staff is written with
};

// While one of these lives, new main dialogs are made as their template alone, without the
// staff and the export button (for tests of the template's own layout).
class CPlainDialogScope {
public:
    CPlainDialogScope();
    ~CPlainDialogScope();
    CPlainDialogScope(const CPlainDialogScope&) = delete;
    CPlainDialogScope& operator=(const CPlainDialogScope&) = delete;
    // Is one living? Later additions to the window stay away then too.
    static bool Active();
};

} // namespace varto
