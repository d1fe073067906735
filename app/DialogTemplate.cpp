/*
 * Keeps the layout and wording of the main dialog and the About box in constant tables, and hands
 * them out as read-only spans. The tables are tied together by control id: the relabelling list
 * holds ids only, and FindMainDialogItem leads from an id back to its row with the text to show.
 * QT_TRANSLATE_NOOP leaves a literal unchanged and merely marks it for the translation tools, so
 * the text has to be looked up at run time in the "varto" context. The tables defined here have
 * static storage, so spans and row pointers into them stay valid while the program runs.
 */
#include "DialogTemplate.h"

#include "generator/TopicRules.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace varto {

namespace {

using K = EItemKind;

// clang-format off
// Main dialog, in creation order (which is also the tab order).
//   id                    kind            x    y   cx   cy   created with      shown when open
constexpr CDlgItem kMainItems[] = {
    {IDC_TOPIC,            K::ComboBox,    75,  15, 200, 190, "",               nullptr},
    {IDC_RANDOM,           K::CheckBox,    10,  80,  73,  10, "Any",            QT_TRANSLATE_NOOP("varto", "С&лучайно:")},
    {IDC_MODE,             K::ComboBox,   133,  35,  30, 120, "",               nullptr},
    {IDC_METER,            K::ComboBox,    75,  50,  45,  55, "",               nullptr},
    {IDC_LENGTH,           K::Edit,        75,  65,  33,  12, "",               nullptr},
    {IDC_LENGTH_SPIN,      K::Spin,       109,  65,  11,  12, "",               nullptr},
    {IDOK,                 K::PushButton,  10, 100, 265,  12, "Generate",       QT_TRANSLATE_NOOP("varto", "&Генерация")},
    {IDC_DEVICE,           K::ComboBox,   341,  15, 165, 265, "",               nullptr},
    {IDC_SOPRANO_PROGRAM,  K::ComboBox,   341,  35, 100, 215, "",               nullptr},
    {IDC_ALTO_PROGRAM,     K::ComboBox,   341,  50, 100, 215, "",               nullptr},
    {IDC_TENOR_PROGRAM,    K::ComboBox,   341,  65, 100, 215, "",               nullptr},
    {IDC_BASS_PROGRAM,     K::ComboBox,   341,  80, 100, 215, "",               nullptr},
    {IDC_SOPRANO_VOLUME,   K::Slider,     445,  35,  60,  12, "",               nullptr},
    {IDC_ALTO_VOLUME,      K::Slider,     445,  50,  60,  12, "",               nullptr},
    {IDC_TENOR_VOLUME,     K::Slider,     445,  65,  60,  12, "",               nullptr},
    {IDC_BASS_VOLUME,      K::Slider,     445,  80,  60,  12, "",               nullptr},
    {IDC_TEMPO,            K::Edit,       341, 100,  20,  12, "",               nullptr},
    {IDC_TEMPO_SPIN,       K::Spin,       361, 100,  11,  12, "",               nullptr},
    {IDC_PLAY,             K::PushButton, 390, 100,  51,  12, "Play",           QT_TRANSLATE_NOOP("varto", "&Воспр.")},
    {IDC_STOP,             K::PushButton, 450, 100,  51,  12, "Stop",           QT_TRANSLATE_NOOP("varto", "&Стоп")},
    {IDC_SHOW,             K::PushButton,   5, 200, 250,  12, "Show",           QT_TRANSLATE_NOOP("varto", "&Показать последовательность")},
    {IDC_HIDE,             K::PushButton, 260, 200, 250,  12, "Hide",           QT_TRANSLATE_NOOP("varto", "С&крыть последовательность")},
    {IDC_ABOUT,            K::PushButton, 440, 220,  70,  12, "About...",       QT_TRANSLATE_NOOP("varto", "&О приложении...")},
    {IDC_GENERATION_GROUP, K::GroupBox,     5,   5, 275, 115, "Generating",     QT_TRANSLATE_NOOP("varto", "Генерация:")},
    {IDC_LENGTH_LABEL,     K::Static,      10,  67,  60,   8, "Length:",        QT_TRANSLATE_NOOP("varto", "Число аккордов:")},
    {IDC_METER_LABEL,      K::Static,      10,  52,  49,   8, "Time signature:", QT_TRANSLATE_NOOP("varto", "Метр:")},
    {IDC_PLAYBACK_GROUP,   K::GroupBox,   285,   5, 225, 115, "Playing",        QT_TRANSLATE_NOOP("varto", "Воспроизведение:")},
    {IDC_DEVICE_LABEL,     K::Static,     291,  16,  44,   8, "Device:",        QT_TRANSLATE_NOOP("varto", "Устройство:")},
    {IDC_KEY_LABEL,        K::Static,      10,  36,  45,   8, "Key:",           QT_TRANSLATE_NOOP("varto", "Тональность:")},
    {IDC_TEMPO_LABEL,      K::Static,     291, 102,  25,   8, "Tempo:",         QT_TRANSLATE_NOOP("varto", "Темп:")},
    {IDC_SOPRANO_LABEL,    K::Static,     291,  37,  30,   8, "Soprano:",       nullptr},
    {IDC_ALTO_LABEL,       K::Static,     291,  52,  15,   8, "Alto:",          nullptr},
    {IDC_TENOR_LABEL,      K::Static,     291,  67,  22,   8, "Tenor:",         nullptr},
    {IDC_BASS_LABEL,       K::Static,     291,  82,  22,   8, "Basso:",         nullptr},
    {IDC_TOPIC_LABEL,      K::Static,      10,  17,  60,   8, "Topic:",         QT_TRANSLATE_NOOP("varto", "Трудность:")},
    {IDC_STATIC,           K::Static,     121,  37,   8,   8, "  -",            nullptr},
    {IDC_SEQUENCE,         K::RichEdit,     5, 135, 505,  60, "",               nullptr},
    {IDC_SEQUENCE_LABEL,   K::Static,       5, 125, 125,   8, "Sequence:",      QT_TRANSLATE_NOOP("varto", "Последовательность:")},
    {IDC_STATUS,           K::Static,      50, 223, 280,   8, "",               nullptr},
    {IDC_STATUS_LABEL,     K::Static,       5, 223,  40,   8, "Status:",        QT_TRANSLATE_NOOP("varto", "Состояние:")},
    {IDC_KEY,              K::ComboBox,    75,  35,  45, 120, "",               nullptr},
};

// About box.
constexpr CDlgItem kAboutItems[] = {
    {IDC_STATIC,           K::Icon,        11,  17,  20,  20, "",               nullptr},
    {IDC_ABOUT_TITLE,      K::Static,      40,  10, 119,   8, "Varto",          nullptr},
    {IDC_ABOUT_PURPOSE,    K::Static,      40,  21, 119,   8, "",               nullptr},
    {IDC_ABOUT_CREDIT,     K::Static,      40,  32, 119,   8, "",               nullptr},
    {IDC_ABOUT_WEB,        K::Static,      40,  43, 119,   8, "",               nullptr},
    {IDOK,                 K::PushButton, 178,   7,  50,  14, "OK",             nullptr},
};
// clang-format on

constexpr int kRelabelOrder[] = {
    IDC_GENERATION_GROUP,
    IDC_TOPIC_LABEL,
    IDC_KEY_LABEL,
    IDC_METER_LABEL,
    IDC_LENGTH_LABEL,
    IDC_RANDOM,
    IDOK,
    IDC_PLAYBACK_GROUP,
    IDC_DEVICE_LABEL,
    IDC_TEMPO_LABEL,
    IDC_PLAY,
    IDC_STOP,
    IDC_SHOW,
    IDC_ABOUT,
    IDC_HIDE,
    IDC_SEQUENCE_LABEL,
    IDC_STATUS_LABEL,
};

// The twelve tonics by pitch class, with the German names a harmony course uses.
// Translations give them the names of their language.
constexpr const char* kKeys[] = {
    QT_TRANSLATE_NOOP("varto", "C"),         QT_TRANSLATE_NOOP("varto", "Cis (Des)"),
    QT_TRANSLATE_NOOP("varto", "D"),         QT_TRANSLATE_NOOP("varto", "Dis (Es)"),
    QT_TRANSLATE_NOOP("varto", "E"),         QT_TRANSLATE_NOOP("varto", "F"),
    QT_TRANSLATE_NOOP("varto", "Fis (Ges)"), QT_TRANSLATE_NOOP("varto", "G"),
    QT_TRANSLATE_NOOP("varto", "Gis (As)"),  QT_TRANSLATE_NOOP("varto", "A"),
    QT_TRANSLATE_NOOP("varto", "Ais (B)"),   QT_TRANSLATE_NOOP("varto", "H"),
};

// The order matters: index 0 is major and index 1 minor. CDictationPanel::BuildPalette reads a
// mode the same way, offering the raised VI and natural VII degrees when it is not zero.
constexpr const char* kModes[] = {QT_TRANSLATE_NOOP("varto", "dur"),
                                  QT_TRANSLATE_NOOP("varto", "moll")};
// Not marked for translation, unlike the keys and modes: the figures read the same in each
// language.
constexpr const char* kMeters[] = {"2/4", "3/4", "4/4"};

} // namespace

// Rows come in creation order, which is also the tab order, so moving a row moves its control in
// the tab sequence. A Spin row has to stay right behind its Edit row, because the arrows act on
// the edit before them.
std::span<const CDlgItem> MainDialogItems() {
    return kMainItems;
}

// Looks an id up in the main dialog's table only. The About box reuses some numbers, so its ids
// must not be passed here: IDC_ABOUT_TITLE is 1031, as is IDC_ALTO_VOLUME, and would return the
// alto volume slider. IDOK likewise gives the Generate button, not the About box's OK.
const CDlgItem* FindMainDialogItem(int id) {
    auto it = std::find_if(std::begin(kMainItems), std::end(kMainItems),
                           [id](const CDlgItem& item) { return item.id == id; });
    // The end of the table means no row has the id, as with IDCANCEL, and gives null, so callers
    // need to test the result before using it.
    return it == std::end(kMainItems) ? nullptr : &*it;
}

// The ids listed are exactly those of the main rows whose shown text is not null. Keep the two in
// step: a row that gains a shown text needs its id here, and an id here needs a row with such a
// text.
std::span<const int> RelabelOrder() {
    return kRelabelOrder;
}
// These rows have no shown text, and the purpose, credit and web lines are created empty, so their
// wording is not found in this table.
std::span<const CDlgItem> AboutBoxItems() {
    return kAboutItems;
}
// kTopicNames is not one of the tables above, so topics are renamed or added where that array is
// defined.
std::span<const char* const> TopicNames() {
    return kTopicNames;
}
// The index is the pitch class, from 0 for "C" to 11 for "H", so entries must not be sorted or
// dropped. In the German naming, "Ais (B)" at 10 is B flat and "H" at 11 is B natural.
std::span<const char* const> KeyNames() {
    return kKeys;
}
std::span<const char* const> ModeNames() {
    return kModes;
}
std::span<const char* const> MeterNames() {
    return kMeters;
}

} // namespace varto
