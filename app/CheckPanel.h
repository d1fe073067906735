// Checking a student's own writing in the window: "Проверить..." below the sequence box opens a
// MusicXML or MIDI file; its progression takes the place of a composed one in the sequence box
// and on the staff (so that Play plays it), the notes of every finding are ringed on the staff,
// and the findings are listed below the sequence box; choosing one marks its chords.
// "Исправления" shows the work corrected in its place (checker/Mend.h): the changed notes in
// another colour, the changes named in the list, Play playing the corrected chords.
// "Решить..." opens a file with one given voice and realises it (SolveAction.h).
#pragma once

#include "checker/Checker.h"
#include "checker/Mend.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace varto {

class CMainDlg;
class CStaffCanvas;

class CCheckPanel : public QObject {
    Q_OBJECT
public:
    // Adds the button and the list to the dialog (which owns the panel). The staff must be
    // there already.
    explicit CCheckPanel(CMainDlg& dialog);

    static CCheckPanel* Of(const CMainDlg& dialog);

    QPushButton* CheckButton() const { return m_pCheck; }
    QPushButton* SolveButton() const { return m_pSolve; }
    QCheckBox* CorrectionsBox() const { return m_pCorrections; }
    QListWidget* FindingsList() const { return m_pList; }
    // The work last checked, if any (and the dialog still shows it).
    const std::optional<CCheckResult>& Result() const { return m_result; }

    // Asks which file to check; an empty path means the user cancelled. The default opens a
    // file dialog.
    using FChooseFile = std::function<QString()>;
    void SetFileChooser(FChooseFile choose) { m_chooseFile = std::move(choose); }

    // The button: choose a file and check it.
    void OnCheckClicked();
    // Checks the file and shows it; false (after telling the user) when it cannot be read.
    bool CheckFile(const QString& path);
    // The button "Решить...": choose a file with one given voice and realise it.
    void OnSolveClicked();
    // Realises the given voice of the file (the bass or the soprano, by its register) in the
    // file's key and meter; false (after telling the user) when it cannot be read.
    bool SolveFile(const QString& path);
    // Shows the checked work corrected (every finding that can be mended), or as written.
    void ShowCorrections(bool corrected);
    // The corrections of the work last checked, once shown.
    const std::optional<CMendedWork>& Mended() const { return m_mended; }
    // The finding chosen in the list; -1 none.
    void SelectFinding(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class COverlay;
    void Show(CCheckResult result);
    // Puts the checked work (or its corrected version) into the dialog and lists its findings.
    void Display();
    void Forget();
    QString ChooseFileInDialog(const char* caption);
    void UpdateButtons();
    // Colours the notes that the corrections changed.
    void ColourCorrectedNotes();
    // The rows above the findings in the list: the corrections, when they are shown.
    int ListOffset() const;
    // The corrections are shown (made and ticked), and the work as shown: corrected or as
    // written.
    bool ShowsCorrections() const;
    const CCheckResult& Shown() const;
    // The corrections forgotten and the box unticked, as for a work checked anew.
    void DropCorrections();

    CMainDlg& m_dialog;
    QPushButton* m_pCheck = nullptr;
    QPushButton* m_pShow = nullptr;
    QPushButton* m_pSolve = nullptr;
    QCheckBox* m_pCorrections = nullptr;
    QListWidget* m_pList = nullptr;
    COverlay* m_pOverlay = nullptr;
    CStaffCanvas* m_pCanvas = nullptr;
    FChooseFile m_chooseFile;
    QString m_lastDirectory;
    std::optional<CCheckResult> m_result;
    std::optional<CMendedWork> m_mended;
    CCheckOptions m_options; // as the work was checked
    bool m_bShowing = false; // the panel itself is putting the work into the dialog
};

// Adds the panel to a dialog that has its staff.
void AttachCheckPanel(CMainDlg& dialog);

} // namespace varto
