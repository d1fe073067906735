// Harmonic dictation in the window: after Generate the student types (or clicks together) the
// chords heard in the answer line, orients on the tonic, replays the progression or any one chord
// (a click on its place in the answer line or on the staff, or the keys 1 to 9), and has the
// answer marked: the score, the progression shown with the wrong chords coloured, the answer
// beside it, the result kept in the history. An answer that cannot be read is given back unmarked.
// After a wrong answer "Ещё раз" plays the progression again for another try, "Сдаюсь" shows it.
// "Следующее" composes the next exercise and plays it, aimed at the chords most often got wrong
// when "Слабые места" is ticked.
#pragma once

#include "dictation/Answer.h"
#include "dictation/Marking.h"
#include "generator/HarmonyCore.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace varto {

class CMainDlg;
class CHistory;
class CStatisticsDialog;

class CDictationPanel : public QObject {
    Q_OBJECT
public:
    // Makes room below the sequence box and follows the dialog's commands. Owned by the dialog.
    explicit CDictationPanel(CMainDlg& dialog);
    ~CDictationPanel() override;

    static CDictationPanel* Of(const CMainDlg& dialog);

    QLineEdit* AnswerLine() const { return m_pAnswer; }
    QPushButton* CheckButton() const { return m_pCheck; }
    QPushButton* TonicButton() const { return m_pTonic; }
    QPushButton* ReplayButton() const { return m_pReplay; }
    QPushButton* NextButton() const { return m_pNext; }
    // Offered after a wrong answer, in the place of the check button.
    QPushButton* AgainButton() const { return m_pAgain; }
    QPushButton* GiveUpButton() const { return m_pGiveUp; }
    QPushButton* StatisticsButton() const { return m_pStatistics; }
    QCheckBox* CadenceBox() const { return m_pCadence; }
    QCheckBox* WeakSpotsBox() const { return m_pWeakSpots; }
    QLabel* ResultLabel() const { return m_pResult; }
    QLabel* HearingsLabel() const { return m_pHearings; }
    // The palette's buttons, in their order.
    const std::vector<QPushButton*>& PaletteButtons() const { return m_palette; }

    // The commands.
    void OnCheckClicked();
    void OnNextClicked();
    void OnAgainClicked();
    void OnGiveUpClicked();
    void OnTonicClicked();
    void OnReplayClicked();
    void OnStatisticsClicked();
    // Plays chord `index` (0-based) of the progression alone.
    void PlayChord(int index);

    // What the exercise and its marking came to; empty before a check.
    int Hearings() const { return m_hearings; }
    // The answer in the line is marked (and waits for "Ещё раз" or "Сдаюсь" when it is wrong).
    bool Checked() const { return m_checked; }
    // The exercise is over: answered right, or given up.
    bool Done() const { return m_done; }
    // The tries marked at this exercise; whether the student gave up.
    int Tries() const { return m_tries; }
    bool GaveUp() const { return m_gaveUp; }
    const CExerciseMark& LastMark() const { return m_mark; }
    std::uint32_t Seed() const { return m_seed; }
    // What the exercise was composed with.
    const CExerciseSettings& Exercise() const { return m_exercise.settings; }
    // Colours of the marked chords, as the sequence box and the staff show them.
    static QColor WrongColour();
    static QColor RightColour();

#ifdef VARTO_HAVE_HISTORY
    // The history, opened at its first use (a problem with it is told to the user then).
    CHistory& History();
#endif

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the exercise was composed with, and whether it was aimed at a weak chord.
    struct CExercise {
        CExerciseSettings settings;
        bool weakSpots = false;
    };

    void OnGenerateStart();
    void OnProgressionGenerated();
    void OnPlaybackStarted(int firstIndex, int count);
    CComposeResult Compose();
    void BuildPalette(int topic, int mode);
    void LayoutPalette();
    void AppendChord(const QString& symbol);
    void RemoveLastChord();
    void ChangeLastChord(std::uint8_t mark, int addedTone);
    int ChordAtAnswerPosition(int position) const;
    bool CanPlay() const;
    bool RefuseUnreadable(const std::vector<CAnswerChord>& heard);
    void ShowAnswerMarks(const std::vector<CDegreeSymbol>& right,
                         const std::vector<CAnswerChord>& heard, bool final);
    void RevealProgression();
    void ShowTryButtons(bool shown);
    // The marks under the answer; while there are none, a short window may take their lines.
    void SetResult(const QString& text);
    void StoreResult(const std::vector<CDegreeSymbol>& right,
                     const std::vector<CAnswerChord>& heard);
    void UpdateHearings();
    void LoadChoices();
    void SaveChoice(const char* key, bool on);

    CMainDlg& m_dialog;
    QLineEdit* m_pAnswer = nullptr;
    QPushButton* m_pCheck = nullptr;
    QPushButton* m_pAgain = nullptr;
    QPushButton* m_pGiveUp = nullptr;
    QWidget* m_pPaletteBox = nullptr;
    std::vector<QPushButton*> m_palette;
    QPushButton* m_pTonic = nullptr;
    QCheckBox* m_pCadence = nullptr;
    QPushButton* m_pReplay = nullptr;
    QLabel* m_pHearings = nullptr;
    QCheckBox* m_pWeakSpots = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pStatistics = nullptr;
    QLabel* m_pResult = nullptr;
    int m_resultShrinkPx = 0; // the marks' height, which a short window may take while empty
    bool m_resultShown = false;
    int m_paletteSparePx = -1; // the palette's empty rows' height, which a short window may take

    CExercise m_exercise;
    std::uint32_t m_seed = 0; // drawn at the start of each Generate
    bool m_aimed = false;     // the last composition holds a weak chord
    bool m_active = false;    // an exercise waits for its answer
    bool m_checked = false;   // the answer in the line is marked
    bool m_done = false;      // the exercise is over: right, or given up
    bool m_gaveUp = false;
    int m_tries = 0;
    std::int64_t m_lastRecord = 0; // the history's id of the last try stored
    bool m_choicesLoaded = false;
    int m_hearings = 0;
    QElapsedTimer m_sinceFirstHearing;
    CExerciseMark m_mark;
    std::vector<CAnswerChord> m_heard; // the answer of the last try, as read
#ifdef VARTO_HAVE_HISTORY
    std::unique_ptr<CHistory> m_history;
#endif
    QPointer<CStatisticsDialog> m_statistics;

public:
    // The statistics window, while it is open.
    CStatisticsDialog* Statistics() const;
};

} // namespace varto
