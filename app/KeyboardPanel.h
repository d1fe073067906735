// Trying a voicing by ear and hand: a chord held on a MIDI keyboard is named, in the key and mode
// the window has set, with its symbol ("V6/5") or as no chord of the course. A band below the
// sequence box holds the input chooser and the chord read.
//
// The inputs are listed when the chooser is opened (the ports library is loaded only then, and
// a keyboard plugged in later is found); no inputs at all is no error, just an empty list. The
// port's keys arrive on its library's thread and are handed to the window's thread.
#pragma once

#include "checker/KeyboardChord.h"
#include "output/MidiInput.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace varto {

class CMainDlg;

class CKeyboardPanel : public QObject {
    Q_OBJECT
public:
    explicit CKeyboardPanel(CMainDlg& dialog);
    ~CKeyboardPanel() override;

    static CKeyboardPanel* Of(const CMainDlg& dialog);

    QComboBox* InputList() const { return m_pInputs; }
    QLabel* ChordLabel() const { return m_pChord; }
    const CKeyboardChord& Chord() const { return m_chord; }

    // Where the inputs come from (tests put their own): the real ports by default.
    using FListInputs = std::function<std::vector<std::string>()>;
    using FOpenInput =
        std::function<std::unique_ptr<CMidiIn>(const std::string&, MidiKeyHook, std::string&)>;
    void SetInputs(FListInputs list, FOpenInput open);

    // Reads the inputs anew, keeping the one chosen when it is still there.
    void RefreshInputs();
    // Opens input `row` of the chooser (0: none).
    void ChooseInput(int row);
    // A key of the open input, on the window's thread.
    void OnKey(const CMidiKey& key);

private:
    class CInputList;
    void OnKeyChanged();
    void ShowReading();

    CMainDlg& m_dialog;
    QComboBox* m_pInputs = nullptr; // a CInputList
    QLabel* m_pChord = nullptr;
    FListInputs m_list;
    FOpenInput m_open;
    std::unique_ptr<CMidiIn> m_input;
    // Counts the inputs opened, so that keys still on their way from a closed one are dropped.
    unsigned m_generation = 0;
    QString m_problem; // why the chosen input cannot be opened
    CKeyboardChord m_chord;
};

// Adds the band to the dialog (which owns the panel).
void AttachKeyboardPanel(CMainDlg& dialog);

} // namespace varto
