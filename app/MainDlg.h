// The main window: the settings of a generation and of a playback, the sequence box, the status
// line, and the commands Generate, Show, Hide, Play and Stop. The window holds a composer
// (CHarmonyCore) and hands it the generation settings as one value when it composes; it keeps
// the playback settings, the texts it shows, the controls, the exchange of values between
// controls and settings, and keeps itself alive while a command runs.
#pragma once

#include <QtGlobal>

#include "DialogUnits.h"
#include "MidiHandle.h"
#include "Rooms.h"
#include "generator/HarmonyCore.h"
#include "output/Notation.h"
#include "output/VoiceSettings.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenu;
class QScrollBar;
class QSettings;
class QSlider;
class QTabBar;
class QTextEdit;

namespace varto {

// What Play (and Export) say when nothing has been generated yet.
inline constexpr const char* kNoProgressionText =
    QT_TRANSLATE_NOOP("varto", "Последовательность аккордов не генерирована");

class CSpinButton;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The generation settings as one value (topic, key, mode, meter, length, random settings,
    // style), as the controls showed them at the last exchange; its seed is unused (where the
    // draws stand is the composer's matter). Generate hands it to the composer.
    CExerciseSettings m_exercise;
    // The settings with a seed, for a record of the exercise; and new settings (the seed is the
    // caller's to use).
    CExerciseSettings Exercise(std::uint32_t seed = 0) const;
    void SetExercise(const CExerciseSettings& exercise);

    // The composer that Generate asks, and the progression it composed (chord 0 first), or that
    // another part put in its place (a checked work, a solution).
    CHarmonyCore& Composer() { return *m_pComposer; }
    const CHarmonyCore& Composer() const { return *m_pComposer; }
    const std::vector<CChord>& Progression() const { return m_pComposer->m_progression; }
    void SetProgression(std::vector<CChord> chords);
    // Another composer in place of the window's own (a test's that scripts the rules' answers);
    // it takes over the progression and the hook that keeps the window alive while composing.
    void UseComposer(std::unique_ptr<CHarmonyCore> composer);

    // Playback settings. The device and the instruments are not set until the dialog opens,
    // which chooses the first device and kProgramSetting.initial for every voice.
    std::int16_t m_nTempo = static_cast<std::int16_t>(kTempoSetting.initial);
    int m_nDevice = -1;         // MIDI output device number: its place in the device list
    int m_nSopranoProgram = -1; // General MIDI program number minus one
    int m_nAltoProgram = -1;
    int m_nTenorProgram = -1;
    int m_nBassProgram = -1;
    int m_nSopranoVolume = kVelocitySetting.initial; // note-on velocities
    int m_nAltoVolume = kVelocitySetting.initial;
    int m_nTenorVolume = kVelocitySetting.initial;
    int m_nBassVolume = kVelocitySetting.initial;

    // What the window shows (UTF-8): the progression in degree notation, when shown, and the
    // status line.
    std::string m_strSequence;
    std::string m_strStatus;
    // Per chord of the progression, a name the sequence box shows instead of the chord's symbol
    // (a checked work's chord that the course does not know); an empty name, or a list of
    // another length, leaves the chords' own symbols.
    std::vector<std::string> m_sequenceNames;

    // Working state.
    bool m_bStop = false;        // ends a playback
    std::int16_t m_nSeconds = 0; // seconds shown in the status line

    // Called by Generate before it draws anything (the random settings included): a dictation
    // seeds the draws of its exercise here.
    std::function<void()> m_onGenerateStart;
    // Says whether the user has typed something the window has not yet used (a dictation's
    // answer, not checked): closing the window asks first then.
    std::function<bool()> m_hasTypedWork;
    // Where the system ends the window (a logout, a kill, Ctrl+C), nobody can be asked: the
    // typed work is kept in the settings, and the next start brings it back.
    std::function<void(QSettings&)> m_keepTypedWork;
    std::function<void(QSettings&)> m_restoreTypedWork;
    // The system ends the window: typed work is kept, and the window closes without asking.
    void OnSystemClose();
    // Composes for Generate when set (a dictation aimed at weak chords), with the composer that
    // holds the settings of this Generate; else the composer's ComposeProgression.
    std::function<CComposeResult()> m_compose;

    // Plays chords through the window's device as Play does. `firstIndex` >= 0: they are the
    // progression's chords from that index on, highlighted as such; -1: other chords (the
    // tonic), nothing highlighted.
    void PlayChords(const std::vector<CChord>& chords, int firstIndex);

    // The playback settings as the members hold them, bass first (Clamped() brings them into
    // their ranges).
    CVoiceSettings VoiceSettings() const;

    // Runs the dialog until it ends, then lets go of the device and the timers.
    int DoModal();

    // The control with this identifier, or null.
    QWidget* GetDlgItem(int id) const;

    // true: reads the controls into the settings; false: writes the settings to the controls,
    // touching a text only where it differs. Reading stops at an edit box that holds no integer
    // (after telling the user so); what was read before it stays read.
    bool UpdateData(bool bSaveAndValidate = true);

    // The clock the playback keeps time by, and the closing window its last events: a
    // millisecond counter, and a wait that dispatches events for at most so many milliseconds.
    // Real time (WaitForEvents) unless a test gives a clock that moves on by itself.
    struct CClock {
        std::function<std::uint32_t()> tick;
        std::function<void(std::uint32_t maxMs)> wait;
    };
    void UseClock(CClock clock) { m_clock = std::move(clock); }

    // The commands.
    void OnOK(); // Generate
    void OnRandomClicked();
    void OnTopicChanged();
    void OnShowClicked();
    void OnHideClicked();
    void OnPlayClicked();
    void OnStopClicked();
    void OnAboutClicked();
    void OnLengthChanged();
    void OnTempoChanged();
    void OnTimer(int nIDEvent);
    void OnSysCommand(int nID);
    void OnClose();
    void DestroyWindow();
    // Before the window closes with typed work (MayClose): asks once whether to close all the
    // same; false keeps it open.
    bool MayClose();
    // Esc: ends the dialog, and with it a generation or a playback that runs meanwhile.
    void reject() override;

    bool IsGenerating() const { return m_nGenerating > 0; }
    bool IsPlaying() const { return m_nPlaying > 0; }
    bool IsDeviceOpen() const { return m_midiOut.IsOpen(); }
    const CComposeResult& LastComposeResult() const { return m_lastCompose; }

    // The characters of chord `index`'s symbol in the sequence text (empty when not shown).
    CCharRange SymbolRangeOf(int index) const;

    // Selects characters [first, last) of the sequence box (nothing for first == last) and
    // puts the caret at `last`.
    void SetSel(int first, int last);

    // Layout, in dialog units of this window's font.
    const CDialogBaseUnits& BaseUnits() const { return m_units; }
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    // Puts a control of a later addition at a place given in dialog units; it then moves with
    // the others when a band is inserted.
    void PlaceControl(QWidget* control, int x, int y, int cx, int cy);
    // Gives a control of the dialog (by identifier) another place, in dialog units.
    void MoveControl(int id, int x, int y, int cx, int cy);
    // How a placed control takes part where the window is larger or smaller than its natural
    // size. Controls that grow widen with the window and share its extra height (each at most
    // maxGrowPx, -1 without limit); where the window is shorter, they give up to maxShrinkPx of
    // their height before anything scrolls. Without one, a control keeps its size (the
    // template's layout above the sequence box keeps its place too).
    struct CGrowth {
        int maxGrowPx = -1;
        int maxShrinkPx = 0;
        bool naturalFromSizeHint = false; // its natural height is its size hint's
        // Where the window is short, controls of a lower order give up their height first.
        int shrinkOrder = 0;
        // Where set (>= 0), the control may give up height down to this many pixels (instead of
        // maxShrinkPx).
        int leastHeightPx = -1;
    };
    void SetGrowth(QWidget* control, const CGrowth& growth);
    // An empty band between rows (dialog units from the top, across the sequence box's width)
    // that a short window closes before it scrolls; it belongs to the rooms whose band it lies
    // in, and moves with the rows below it when a band is inserted above.
    void AddRowGap(int y, int cy);
    // The window's size with every control of the room shown (or of `room`) at its natural
    // size.
    QSize NaturalSize() const;
    QSize NaturalSize(ERoom room) const;
    // Scrolls the window so that the control (one of its own) is in view.
    void EnsureVisible(QWidget* control);
    // Makes the window no larger than the free area of its screen, and moves it onto it.
    void FitToScreen();

    // Makes room below the sequence box: whatever lies below it moves down by `cy` dialog
    // units, the window grows by as much, and the freed band (the sequence box's width) is
    // returned, in dialog units. The band and what is placed in it belong to `rooms` (bits of
    // RoomBit); in the other rooms it takes no room.
    QRect InsertBandBelowSequence(int cy, unsigned rooms = kEveryRoom);

    // The room shown; SelectRoom shows another (one that has controls of its own), gives the
    // focus to its first control and orders the Tab key's way through it.
    ERoom Room() const { return m_room; }
    void SelectRoom(ERoom room);
    bool HasRoom(ERoom room) const;
    // The bar of the rooms' tabs, above the sequence box at its right; hidden while the window
    // has one room only.
    QTabBar* RoomBar() const { return m_pRoomBar; }
    // Is the control placed in the room shown (and so visible with the window)?
    bool InRoomShown(const QWidget* control) const;

    // The menu that the right mouse button opens on the window (the About item).
    static QString AboutMenuText();
    // The window's own menu: About, and "Настройки по умолчанию".
    QMenu* CreateContextMenu();

    // Keeps the settings in this file between runs: read as the dialog opens, written as it
    // ends. Without one (the tests), nothing is kept.
    void UseSettings(std::unique_ptr<QSettings> settings);
    QSettings* Settings() const { return m_pSettings.get(); }
    void SaveSettings();
    // The device that the settings name, by name; chosen when the device list is filled.
    QString m_strWantedDevice;
    // The context menu's "Настройки по умолчанию".
    void OnDefaultSettings();

signals:
    void progressionGenerated();
    void sequenceShown();
    void sequenceHidden();
    // Chord `index` starts to sound; -1 when the playback has ended.
    void chordSounding(int index);
    // A playback begins: `count` chords of the progression from `firstIndex` on, or other
    // chords (firstIndex -1).
    void playbackStarted(int firstIndex, int count);
    // Another room is shown.
    void roomChanged(varto::ERoom room);

public:
    // Every message to the user goes through here, the window's parts' too (tests override it).
    virtual void ShowMessage(const QString& text, const QString& detail = QString());
    // A message with advice on what to do, in the window's language, and the details of a
    // library's own (English) reason.
    virtual void ShowAdvice(const QString& text, const QString& advice, const QString& detail);

protected:
    virtual void RunAboutBox();
    // A question with the answers Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& text, const QString& detail);

    virtual void OnInitDialog();
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CPlacedControl {
        QWidget* widget;
        int x, y, cx, cy; // dialog units
        std::optional<CGrowth> growth;
        bool wanted = true; // shown, as far as its own part is concerned
    };
    // A band of the window (in dialog units, from the top) that only some rooms show.
    struct CSection {
        int y, cy;
        unsigned rooms;
    };

    // MainDlgControls.cpp: the controls and their places.
    void CreateControls();
    // Fills the device list: at once where listing cannot wait, else from a thread of its own,
    // so that the window opens whatever the devices do (DeviceList.cpp).
    void FillDeviceList();
    void Relayout();
    void RelabelControls(); // the texts that replace the template's as the dialog opens
    void FitPopupWidths();  // once the lists are filled
    void ConnectHandlers();
    void CreateScrollBars();
    int NaturalHeight(const CPlacedControl& placed) const;
    std::vector<int> DistributeHeight(int extraHeight, const std::vector<bool>& shown) const;
    // Where the sections that the room does not show take no room: a place (dialog units from
    // the top) moved up by their heights, and whether a control lies in one of them.
    int RoomY(int y, ERoom room) const;
    bool HiddenInRoom(const CPlacedControl& placed, ERoom room) const;
    int RoomHeightDu(ERoom room) const;
    // The status line's row, which stays at the window's bottom while the rest scrolls: its top
    // in dialog units, and its height in pixels.
    int StatusRowY() const;
    int StatusRowHeight() const;
    // The size of the window as it opens: that of the first room shown.
    QSize OpeningSize() const;
    void AddRoomTab(ERoom room);
    void PlaceRoomBar();
    // Shows or hides a control as the room shown and its part want it.
    void SetShownByRoom(const CPlacedControl& placed, bool inRoom);
    void RelabelRoomTabs();
    void OrderTabKey();
    void SetTimer(int nIDEvent, int ms);
    void KillTimer(int nIDEvent);
    void EnableControls(std::span<const int> ids, bool enable);
    void SetDefaultCharFormat();
    // Ends a running generation and playback at once and silences the device (the window is
    // closing).
    void AbortCommands();
    void DispatchDuringGeneration();
    void PumpMessages(std::uint32_t ms);
    CClock m_clock;
    void ClampEdit(std::int16_t& member, const CSettingRange& range);
    void ClampEdit(int& member, const CSettingRange& range);
    bool ReadShort(QLineEdit* edit, std::int16_t& member);
    bool ReadShort(QLineEdit* edit, int& member);

    std::unique_ptr<CHarmonyCore> m_pComposer;
    // The settings last handed to the composer by Generate or while it composes.
    CExerciseSettings m_composing;
    CDialogBaseUnits m_units;
    std::vector<CPlacedControl> m_placed;
    std::vector<CSection> m_sections;
    int m_nHeightDu = 0;
    ERoom m_room = ERoom::Exercise;
    bool m_bShowingRoom = false; // the room, not a control's part, shows and hides controls
    QTabBar* m_pRoomBar = nullptr;
    // The Tab key's way through the window as its parts made it, before any room reordered it.
    QList<QPointer<QWidget>> m_tabChain;
    bool m_bTabReordered = false;
    std::map<int, QWidget*> m_controls;

    QComboBox* m_pTopic = nullptr;
    QCheckBox* m_pRandom = nullptr;
    QComboBox* m_pMode = nullptr;
    QComboBox* m_pMeter = nullptr;
    QLineEdit* m_pLength = nullptr;
    CSpinButton* m_pLengthSpin = nullptr;
    QComboBox* m_pKey = nullptr;
    QComboBox* m_pDevice = nullptr;
    QComboBox* m_pSopranoProgram = nullptr;
    QComboBox* m_pAltoProgram = nullptr;
    QComboBox* m_pTenorProgram = nullptr;
    QComboBox* m_pBassProgram = nullptr;
    QSlider* m_pSopranoVolume = nullptr;
    QSlider* m_pAltoVolume = nullptr;
    QSlider* m_pTenorVolume = nullptr;
    QSlider* m_pBassVolume = nullptr;
    QLineEdit* m_pTempo = nullptr;
    CSpinButton* m_pTempoSpin = nullptr;
    QTextEdit* m_pSequence = nullptr;
    QLabel* m_pStatus = nullptr;
    QScrollBar* m_pHScroll = nullptr; // the window's own, where it is smaller than its controls
    QScrollBar* m_pVScroll = nullptr;
    QWidget* m_pStatusBackdrop = nullptr; // behind the status row, over what scrolls past it
    QMetaObject::Connection m_focusFollower;
    std::unique_ptr<QSettings> m_pSettings;

    bool m_bInitialized = false;
    // The first change notification of each edit box comes while the dialog opens; it is
    // not a user's edit.
    bool m_bFirstLengthChange = true;
    bool m_bFirstTempoChange = true;

    CMidiHandle m_midiOut;
    bool m_bMidiNotOpened = true; // cleared by the first successful open; never set again
    int m_nGenerating = 0;        // generations running (at most one)
    int m_nPlaying = 0;           // playbacks running (at most one)
    bool m_bEnded = false;        // the dialog was told to end
    bool m_bMayClose = false;     // the user agreed to close with typed work, or was not asked
    bool m_bEnding = false;       // a signal ends the window: no message box opens any more
    CComposeResult m_lastCompose;
    QElapsedTimer m_dispatchClock;
    // With a test's clock (UseClock), the status line's timers run on it: when each is next due
    // and its period, checked where the window dispatches events while it composes or plays.
    struct CClockTimer {
        std::uint32_t due;
        std::uint32_t period;
    };
    std::map<int, CClockTimer> m_clockTimers;
    std::uint32_t m_lastDispatchTick = 0;
    void RunDueClockTimers();
    unsigned m_nDrawsSinceCheck = 0;
    std::map<int, int> m_timers; // our timer identifier -> Qt's
};

#ifdef VARTO_HAVE_STAFF_VIEW
// Provided with the staff view: adds it to the window below the sequence box.
void AttachStaffView(CMainDlg& dialog);
#endif
#ifdef VARTO_HAVE_CHECK_PANEL
// Provided with the checker: adds "Проверить..." and the findings below the sequence box.
void AttachCheckPanel(CMainDlg& dialog);
#endif
#ifdef VARTO_HAVE_KEYBOARD_PANEL
// Provided with the checker: the MIDI input chooser and the chord held on it.
void AttachKeyboardPanel(CMainDlg& dialog);
#endif
#ifdef VARTO_HAVE_DICTATION
// Provided with the dictation: adds the answer line, its buttons and the marks below the
// sequence box.
void AttachDictation(CMainDlg& dialog);
#endif

} // namespace varto
