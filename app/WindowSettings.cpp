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
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace varto {

namespace {

// Where the spelling of the two keys of six accidentals either way was kept before it was a
// field of the exercise settings (chosen on the staff).
constexpr const char* kFormerGesDurKey = "staff/ges_dur";
constexpr const char* kFormerDisMollKey = "staff/dis_moll";
constexpr const char* kDeviceKey = "play/device";
constexpr const char* kGeometryKey = "window/geometry";

// Where the controls show a setting, for saving what they show rather than what was last read.
enum class EShownIn {
    ComboBox,  // its index
    CheckBox,  // 1 ticked, 0 not
    ShortEdit, // its number, or the member where it holds none
    Slider,    // its value
    Member,    // no control of its own shows it as a number
};

// One setting of the window: its key in the file, its range and first-start value, the member
// that holds it and the control that shows it. Loading, saving and the first-start values all
// go through this table.
struct CWindowSetting {
    std::string key;
    CSettingRange range;
    std::function<int(const CMainDlg&)> get;
    std::function<void(CMainDlg&, int)> set;
    int control;
    EShownIn shownIn;
};

// The controls that show the exercise's fields (declared in kExerciseFields, kept under
// "generate/" and their name).
struct CExerciseControl {
    EExerciseField field;
    int control;
    EShownIn shownIn;
};
constexpr CExerciseControl kExerciseControls[] = {
    {EExerciseField::Topic, IDC_TOPIC, EShownIn::ComboBox},
    {EExerciseField::Key, IDC_KEY, EShownIn::ComboBox},
    {EExerciseField::Mode, IDC_MODE, EShownIn::ComboBox},
    {EExerciseField::Meter, IDC_METER, EShownIn::ComboBox},
    {EExerciseField::Length, IDC_LENGTH, EShownIn::ShortEdit},
    {EExerciseField::Random, IDC_RANDOM, EShownIn::CheckBox},
    {EExerciseField::Style, 0, EShownIn::Member},
    {EExerciseField::GesDur, 0, EShownIn::Member},
    {EExerciseField::DisMoll, 0, EShownIn::Member},
};
static_assert(std::size(kExerciseControls) == kExerciseFields.size());

// The member's getter and setter (the tempo is a 16-bit number).
#define VARTO_MEMBER(name)                                                                         \
    [](const CMainDlg& d) -> int { return d.name; },                                               \
        [](CMainDlg& d, int value) { d.name = static_cast<decltype(d.name)>(value); }

const std::vector<CWindowSetting>& WindowSettings() {
    static const std::vector<CWindowSetting> table = [] {
        std::vector<CWindowSetting> t;
        for (const CExerciseControl& c : kExerciseControls) {
            const CExerciseField& f = ExerciseField(c.field);
            t.push_back({std::string("generate/") + f.name, f.range,
                         [&f](const CMainDlg& d) { return f.get(d.m_exercise); },
                         [&f](CMainDlg& d, int value) { f.set(d.m_exercise, value); }, c.control,
                         c.shownIn});
        }
        const CWindowSetting playback[] = {
            {"play/tempo", kTempoSetting, VARTO_MEMBER(m_nTempo), IDC_TEMPO, EShownIn::ShortEdit},
            {"play/soprano_program", kProgramSetting, VARTO_MEMBER(m_nSopranoProgram),
             IDC_SOPRANO_PROGRAM, EShownIn::ComboBox},
            {"play/soprano_velocity", kVelocitySetting, VARTO_MEMBER(m_nSopranoVolume),
             IDC_SOPRANO_VOLUME, EShownIn::Slider},
            {"play/alto_program", kProgramSetting, VARTO_MEMBER(m_nAltoProgram), IDC_ALTO_PROGRAM,
             EShownIn::ComboBox},
            {"play/alto_velocity", kVelocitySetting, VARTO_MEMBER(m_nAltoVolume), IDC_ALTO_VOLUME,
             EShownIn::Slider},
            {"play/tenor_program", kProgramSetting, VARTO_MEMBER(m_nTenorProgram),
             IDC_TENOR_PROGRAM, EShownIn::ComboBox},
            {"play/tenor_velocity", kVelocitySetting, VARTO_MEMBER(m_nTenorVolume),
             IDC_TENOR_VOLUME, EShownIn::Slider},
            {"play/bass_program", kProgramSetting, VARTO_MEMBER(m_nBassProgram), IDC_BASS_PROGRAM,
             EShownIn::ComboBox},
            {"play/bass_velocity", kVelocitySetting, VARTO_MEMBER(m_nBassVolume), IDC_BASS_VOLUME,
             EShownIn::Slider},
        };
        t.insert(t.end(), std::begin(playback), std::end(playback));
        return t;
    }();
    return table;
}

#undef VARTO_MEMBER

// The value under `key` where it is a whole number within the range; otherwise `fallback`.
int ReadInt(const QSettings& settings, const QString& key, const CSettingRange& range,
            int fallback) {
    const QVariant value = settings.value(key);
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
    if (auto* staff = CStaffPanel::Of(d))
        staff->SetKeyChoice(d.m_exercise.spelling);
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
    for (const CWindowSetting& setting : WindowSettings())
        setting.set(d, ReadInt(settings, QString::fromStdString(setting.key), setting.range,
                               setting.range.initial));
    // A file of an earlier version keeps the spelling where the staff kept it.
    for (const auto& [field, former] : {std::pair{EExerciseField::GesDur, kFormerGesDurKey},
                                        std::pair{EExerciseField::DisMoll, kFormerDisMollKey}}) {
        const CExerciseField& f = ExerciseField(field);
        if (!settings.contains(QStringLiteral("generate/") + QLatin1String(f.name)))
            f.set(d.m_exercise, ReadInt(settings, QLatin1String(former), f.range, f.range.initial));
    }
    ShowSettings(d);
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
    for (const CWindowSetting& setting : WindowSettings())
        settings.setValue(QString::fromStdString(setting.key), ShownValue(d, setting));
    settings.remove(QLatin1String(kFormerGesDurKey));
    settings.remove(QLatin1String(kFormerDisMollKey));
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
    for (const CWindowSetting& setting : WindowSettings())
        setting.set(d, setting.range.initial);
    d.m_nDevice = 0;
    d.m_strWantedDevice.clear();
    ShowSettings(d);
    d.resize(d.NaturalSize());
    d.FitToScreen();
}

} // namespace varto
