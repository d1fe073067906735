#include "WindowSettings.h"

#include "DataExchange.h"
#include "DialogTemplate.h"
#include "MainDlg.h"
#include "StaffPanel.h"
#include "model/Settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>

#include <array>
#include <cstdio>

namespace varto {

namespace {

// The spelling of the two keys that have six accidentals either way, chosen on the staff.
constexpr const char* kGesDurKey = "staff/ges_dur";
constexpr const char* kDisMollKey = "staff/dis_moll";
constexpr CSettingRange kChoiceSetting{0, 1, 0};
constexpr const char* kDeviceKey = "play/device";
constexpr const char* kGeometryKey = "window/geometry";

constexpr CSettingRange kRandomSetting{0, 1, 0};

// Where the controls show a setting, for saving what they show rather than what was last read.
enum class EShownIn {
    ComboBox,  // its index
    CheckBox,  // 1 ticked, 0 not
    ShortEdit, // its number, or the member where it holds none
    Slider,    // its value
    Member,    // no control of its own shows it as a number
};

// One setting of the window, declared once: its key in the file, its range and first-start
// value, the member that holds it and the control that shows it. Loading, saving and the
// first-start values all go through this table.
struct CWindowSetting {
    const char* key;
    const CSettingRange& range;
    int (*get)(const CMainDlg&);
    void (*set)(CMainDlg&, int);
    int control;
    EShownIn shownIn;
};

// The member's getter and setter (the tempo is a 16-bit number, random settings a flag).
#define VARTO_MEMBER(name)                                                                         \
    [](const CMainDlg& d) -> int { return d.name; },                                               \
        [](CMainDlg& d, int value) { d.name = static_cast<decltype(d.name)>(value); }

const CWindowSetting kWindowSettings[] = {
    {"generate/topic", kTopicSetting, VARTO_MEMBER(m_exercise.topic), IDC_TOPIC,
     EShownIn::ComboBox},
    {"generate/key", kKeySetting, VARTO_MEMBER(m_exercise.key), IDC_KEY, EShownIn::ComboBox},
    {"generate/mode", kModeSetting, VARTO_MEMBER(m_exercise.mode), IDC_MODE, EShownIn::ComboBox},
    {"generate/meter", kMeterSetting, VARTO_MEMBER(m_exercise.meter), IDC_METER,
     EShownIn::ComboBox},
    {"generate/length", kLengthSetting, VARTO_MEMBER(m_exercise.length), IDC_LENGTH,
     EShownIn::ShortEdit},
    {"generate/random", kRandomSetting, VARTO_MEMBER(m_exercise.random), IDC_RANDOM,
     EShownIn::CheckBox},
    {"generate/style", kStyleSetting, VARTO_MEMBER(m_exercise.style), 0, EShownIn::Member},
    {"play/tempo", kTempoSetting, VARTO_MEMBER(m_nTempo), IDC_TEMPO, EShownIn::ShortEdit},
    {"play/soprano_program", kProgramSetting, VARTO_MEMBER(m_nSopranoProgram), IDC_SOPRANO_PROGRAM,
     EShownIn::ComboBox},
    {"play/soprano_velocity", kVelocitySetting, VARTO_MEMBER(m_nSopranoVolume), IDC_SOPRANO_VOLUME,
     EShownIn::Slider},
    {"play/alto_program", kProgramSetting, VARTO_MEMBER(m_nAltoProgram), IDC_ALTO_PROGRAM,
     EShownIn::ComboBox},
    {"play/alto_velocity", kVelocitySetting, VARTO_MEMBER(m_nAltoVolume), IDC_ALTO_VOLUME,
     EShownIn::Slider},
    {"play/tenor_program", kProgramSetting, VARTO_MEMBER(m_nTenorProgram), IDC_TENOR_PROGRAM,
     EShownIn::ComboBox},
    {"play/tenor_velocity", kVelocitySetting, VARTO_MEMBER(m_nTenorVolume), IDC_TENOR_VOLUME,
     EShownIn::Slider},
    {"play/bass_program", kProgramSetting, VARTO_MEMBER(m_nBassProgram), IDC_BASS_PROGRAM,
     EShownIn::ComboBox},
    {"play/bass_velocity", kVelocitySetting, VARTO_MEMBER(m_nBassVolume), IDC_BASS_VOLUME,
     EShownIn::Slider},
};

#undef VARTO_MEMBER

// The value under `key` where it is a whole number within the range; otherwise `fallback`.
int ReadInt(const QSettings& settings, const char* key, const CSettingRange& range, int fallback) {
    const QVariant value = settings.value(QLatin1String(key));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && range.Holds(number) ? number : fallback;
}

// What the controls show of a setting, without the message box of a failed exchange: an edit box
// that holds no number gives the member's value.
int ShownValue(CMainDlg& d, const CWindowSetting& setting) {
    QWidget* control = setting.control ? d.GetDlgItem(setting.control) : nullptr;
    switch (setting.shownIn) {
    case EShownIn::ComboBox:
        return qobject_cast<QComboBox*>(control)->currentIndex();
    case EShownIn::CheckBox:
        return qobject_cast<QAbstractButton*>(control)->isChecked() ? 1 : 0;
    case EShownIn::ShortEdit: {
        std::int16_t value = static_cast<std::int16_t>(setting.get(d));
        const auto* edit = qobject_cast<QLineEdit*>(control);
        return ParseDialogShort(edit->text().toStdString(), value) ? value : setting.get(d);
    }
    case EShownIn::Slider:
        return control->property("value").toInt();
    case EShownIn::Member:
        break;
    }
    return setting.get(d);
}

// After the members changed: the controls show them, and those that random settings or the
// harmonic-major topic disable are disabled as a click would.
void ShowSettings(CMainDlg& d) {
    {
        // Each edit box, as its text changes, would read the other back before it is written.
        const QSignalBlocker length(d.GetDlgItem(IDC_LENGTH));
        const QSignalBlocker tempo(d.GetDlgItem(IDC_TEMPO));
        d.UpdateData(false);
    }
    d.OnRandomClicked();
    d.OnTopicChanged();
}

} // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("varto"), QStringLiteral("varto"));
}

void SelectDeviceByName(CMainDlg& d, const QString& name) {
    auto* list = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_DEVICE));
    const int found = name.isEmpty() ? -1 : list->findText(name, Qt::MatchExactly);
    d.m_nDevice = found >= 0 ? found : 0;
    list->setCurrentIndex(d.m_nDevice < list->count() ? d.m_nDevice : -1);
}

void LoadWindowSettings(CMainDlg& d, QSettings& settings) {
    // An unreadable or malformed file reads as empty: every value keeps its default.
    // A setting missing from the file takes its first-start value: the strict style at the
    // first start, while a saved style is kept.
    for (const CWindowSetting& setting : kWindowSettings)
        setting.set(d, ReadInt(settings, setting.key, setting.range, setting.range.initial));
    ShowSettings(d);
    if (auto* staff = CStaffPanel::Of(d)) {
        CKeyChoice choice;
        choice.gesDur = ReadInt(settings, kGesDurKey, kChoiceSetting, 0) == 1;
        choice.disMoll = ReadInt(settings, kDisMollKey, kChoiceSetting, 0) == 1;
        staff->SetKeyChoice(choice);
    }
    d.m_strWantedDevice = settings.value(QLatin1String(kDeviceKey)).toString();
    SelectDeviceByName(d, d.m_strWantedDevice);

    const QByteArray geometry = settings.value(QLatin1String(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty()) {
        const QRect before = d.geometry();
        // Refuses what it cannot read; a size down at the window's least (where a value cut
        // short ends) is no size the user chose: the window keeps its own.
        const bool restored = d.restoreGeometry(geometry);
        if (restored && (d.width() <= d.minimumWidth() || d.height() <= d.minimumHeight()))
            d.setGeometry(before);
    }
    d.FitToScreen();
}

void SaveWindowSettings(CMainDlg& d, QSettings& settings) {
    for (const CWindowSetting& setting : kWindowSettings)
        settings.setValue(QLatin1String(setting.key), ShownValue(d, setting));
    if (const auto* staff = CStaffPanel::Of(d)) {
        settings.setValue(QLatin1String(kGesDurKey), staff->KeyChoice().gesDur ? 1 : 0);
        settings.setValue(QLatin1String(kDisMollKey), staff->KeyChoice().disMoll ? 1 : 0);
    }
    // A list still being filled keeps the device the settings named.
    const auto* devices = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_DEVICE));
    settings.setValue(QLatin1String(kDeviceKey),
                      devices->count() > 0 ? devices->currentText() : d.m_strWantedDevice);
    settings.setValue(QLatin1String(kGeometryKey), d.saveGeometry());
    settings.sync();
    // Settings that cannot be kept are said once a run, on standard error: the window itself
    // has closed by now, and they are no reason to bother the user every time.
    static bool said = false;
    if (!said && (settings.status() == QSettings::AccessError || !settings.isWritable())) {
        said = true;
        std::fprintf(stderr, "varto: cannot save the settings to %s\n",
                     QFile::encodeName(settings.fileName()).constData());
    }
}

void RestoreDefaultSettings(CMainDlg& d) {
    for (const CWindowSetting& setting : kWindowSettings)
        setting.set(d, setting.range.initial);
    d.m_nDevice = 0;
    d.m_strWantedDevice.clear();
    if (auto* staff = CStaffPanel::Of(d))
        staff->SetKeyChoice(CKeyChoice{});
    ShowSettings(d);
    d.resize(d.NaturalSize());
    d.FitToScreen();
}

} // namespace varto
