// The main window's controls as data: identifier, kind, place and size in dialog units, the text
// the control is created with and the Russian text it shows once the dialog has opened.
#pragma once

#include <span>

namespace varto {

// Control identifiers of the main dialog and of the About box.
enum : int {
    IDC_STATIC = -1,
    IDOK = 1, // the Generate button
    IDCANCEL = 2,
    IDC_SHOW = 3,
    IDC_STOP = 4,
    IDC_PLAY = 5,
    IDC_HIDE = 6,
    IDC_LENGTH = 1000,
    IDC_KEY = 1004,
    IDC_RANDOM = 1005,
    IDC_MODE = 1006,
    IDC_METER = 1007,
    IDC_ABOUT = 1008,
    IDC_DEVICE = 1009,
    IDC_SOPRANO_PROGRAM = 1010,
    IDC_TEMPO = 1011,
    IDC_ALTO_PROGRAM = 1012,
    IDC_TEMPO_SPIN = 1013,
    IDC_TENOR_PROGRAM = 1014,
    IDC_BASS_PROGRAM = 1015,
    IDC_TOPIC = 1016,
    IDC_TOPIC_LABEL = 1017,
    IDC_KEY_LABEL = 1018,
    IDC_METER_LABEL = 1019,
    IDC_LENGTH_LABEL = 1020,
    IDC_GENERATION_GROUP = 1021,
    IDC_PLAYBACK_GROUP = 1022,
    IDC_DEVICE_LABEL = 1023,
    IDC_SOPRANO_LABEL = 1024,
    IDC_ALTO_LABEL = 1025,
    IDC_TENOR_LABEL = 1026,
    IDC_BASS_LABEL = 1027,
    IDC_TEMPO_LABEL = 1028,
    IDC_SOPRANO_VOLUME = 1030,
    IDC_ALTO_VOLUME = 1031,
    IDC_TENOR_VOLUME = 1032,
    IDC_LENGTH_SPIN = 1033,
    IDC_BASS_VOLUME = 1034,
    IDC_SEQUENCE = 1035,
    IDC_SEQUENCE_LABEL = 1036,
    IDC_STATUS_LABEL = 1037,
    IDC_STATUS = 1038,
};

// About box.
enum : int {
    IDC_ABOUT_TITLE = 1031,
    IDC_ABOUT_PURPOSE = 1032,
    IDC_ABOUT_WEB = 1033,
    IDC_ABOUT_CREDIT = 1034,
};

enum class EItemKind {
    ComboBox, // drop-down list; its height is that of the opened list
    CheckBox, // automatic, text left of the box
    Edit,     // single line
    Spin,     // up-down arrows that set the integer of the edit before it
    PushButton,
    GroupBox, // frame with a centred title
    Static,   // text label
    Slider,   // horizontal
    RichEdit, // the sequence box
    Icon,
};

struct CDlgItem {
    int id;
    EItemKind kind;
    int x, y, cx, cy;  // dialog units
    const char* text;  // as created (UTF-8)
    const char* shown; // set when the dialog opens, or null
};

// The main dialog: 517 by 237 dialog units, controls in creation (and tab) order.
inline constexpr int kMainDialogWidth = 517;
inline constexpr int kMainDialogHeight = 237;
std::span<const CDlgItem> MainDialogItems();
const CDlgItem* FindMainDialogItem(int id);

// The seventeen controls relabelled when the dialog opens, in the order they are relabelled.
std::span<const int> RelabelOrder();

// The About box: 235 by 61 dialog units.
inline constexpr int kAboutBoxWidth = 235;
inline constexpr int kAboutBoxHeight = 61;
std::span<const CDlgItem> AboutBoxItems();

// The lists that come with the dialog.
std::span<const char* const> TopicNames(); // "1 - Главные трезвучия" .. "12 - Полная диатоника"
std::span<const char* const> KeyNames();   // "C", "Cis (Des)", .. "H"
std::span<const char* const> ModeNames();  // "dur", "moll"
std::span<const char* const> MeterNames(); // "2/4", "3/4", "4/4"

// The menu item that opens the About box from the window's own menu.
inline constexpr const char* kAboutMenuText = "&About Varto...";

} // namespace varto
