#include "WindowSettings.h"

#include "DataExchange.h"
#include "DialogTemplate.h"
#include "MainDlg.h"
#include "StaffPanel.h"
#include "model/Settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>

#include <array>

namespace varto {

namespace {

// The keys of the file, by group.
constexpr const char* kTopicKey = "generate/topic";
constexpr const char* kKeyKey = "generate/key";
constexpr const char* kModeKey = "generate/mode";
constexpr const char* kMeterKey = "generate/meter";
constexpr const char* kLengthKey = "generate/length";
constexpr const char* kRandomKey = "generate/random";
constexpr const char* kStyleKey = "generate/style";
// The spelling of the two keys that have six accidentals either way, chosen on the staff.
constexpr const char* kGesDurKey = "staff/ges_dur";
constexpr const char* kDisMollKey = "staff/dis_moll";
constexpr CSettingRange kChoiceSetting{0, 1, 0};
constexpr const char* kDeviceKey = "play/device";
constexpr const char* kTempoKey = "play/tempo";
constexpr const char* kGeometryKey = "window/geometry";
// Voices from the top, as the window lists them.
constexpr std::array<const char*, 4> kVoiceKeys = {"soprano", "alto", "tenor", "bass"};

constexpr CSettingRange kRandomSetting{0, 1, 0};

// The value under `key` where it is a whole number within the range; otherwise `fallback`.
int ReadInt(const QSettings& settings, const char* key, const CSettingRange& range, int fallback) {
    const QVariant value = settings.value(QLatin1String(key));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && range.Holds(number) ? number : fallback;
}

// The members that hold the instruments and velocities, from the top voice down.
std::array<int*, 4> Programs(CMainDlg& d) {
    return {&d.m_nSopranoProgram, &d.m_nAltoProgram, &d.m_nTenorProgram, &d.m_nBassProgram};
}
std::array<int*, 4> Volumes(CMainDlg& d) {
    return {&d.m_nSopranoVolume, &d.m_nAltoVolume, &d.m_nTenorVolume, &d.m_nBassVolume};
}

QString VoiceKey(const char* voice, const char* what) {
    return QStringLiteral("play/%1_%2").arg(QLatin1String(voice), QLatin1String(what));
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
    d.m_nTopic = ReadInt(settings, kTopicKey, kTopicSetting, d.m_nTopic);
    d.m_nKey = ReadInt(settings, kKeyKey, kKeySetting, d.m_nKey);
    d.m_nMode = ReadInt(settings, kModeKey, kModeSetting, d.m_nMode);
    d.m_nMeter = ReadInt(settings, kMeterKey, kMeterSetting, d.m_nMeter);
    d.m_nLength =
        static_cast<std::int16_t>(ReadInt(settings, kLengthKey, kLengthSetting, d.m_nLength));
    d.m_bRandom = ReadInt(settings, kRandomKey, kRandomSetting, d.m_bRandom);
    // A first start (no saved style) is in the strict style; a saved style is kept.
    d.m_nStyle = ReadInt(settings, kStyleKey, kStyleSetting, kStyleSetting.initial);
    d.m_nTempo = static_cast<std::int16_t>(ReadInt(settings, kTempoKey, kTempoSetting, d.m_nTempo));
    const std::array<int*, 4> programs = Programs(d);
    const std::array<int*, 4> volumes = Volumes(d);
    for (std::size_t v = 0; v < 4; ++v) {
        *programs[v] = ReadInt(settings, VoiceKey(kVoiceKeys[v], "program").toLatin1().constData(),
                               kProgramSetting, *programs[v]);
        *volumes[v] = ReadInt(settings, VoiceKey(kVoiceKeys[v], "velocity").toLatin1().constData(),
                              kVelocitySetting, *volumes[v]);
    }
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
    if (!geometry.isEmpty())
        d.restoreGeometry(geometry); // refuses what it cannot read
    d.FitToScreen();
}

void SaveWindowSettings(CMainDlg& d, QSettings& settings) {
    // What the controls show, without the message box of a failed exchange: an edit box that
    // holds no number keeps the member's value.
    const auto readShort = [&d](int id, std::int16_t member) {
        std::int16_t value = member;
        const auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(id));
        return ParseDialogShort(edit->text().toStdString(), value) ? value : member;
    };
    const auto index = [&d](int id) {
        return qobject_cast<QComboBox*>(d.GetDlgItem(id))->currentIndex();
    };
    settings.setValue(QLatin1String(kTopicKey), index(IDC_TOPIC));
    settings.setValue(QLatin1String(kKeyKey), index(IDC_KEY));
    settings.setValue(QLatin1String(kModeKey), index(IDC_MODE));
    settings.setValue(QLatin1String(kMeterKey), index(IDC_METER));
    settings.setValue(QLatin1String(kLengthKey), readShort(IDC_LENGTH, d.m_nLength));
    settings.setValue(QLatin1String(kRandomKey),
                      qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_RANDOM))->isChecked() ? 1
                                                                                            : 0);
    settings.setValue(QLatin1String(kStyleKey), d.m_nStyle);
    if (const auto* staff = CStaffPanel::Of(d)) {
        settings.setValue(QLatin1String(kGesDurKey), staff->KeyChoice().gesDur ? 1 : 0);
        settings.setValue(QLatin1String(kDisMollKey), staff->KeyChoice().disMoll ? 1 : 0);
    }
    // A list still being filled keeps the device the settings named.
    const auto* devices = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_DEVICE));
    settings.setValue(QLatin1String(kDeviceKey),
                      devices->count() > 0 ? devices->currentText() : d.m_strWantedDevice);
    settings.setValue(QLatin1String(kTempoKey), readShort(IDC_TEMPO, d.m_nTempo));
    constexpr std::array<int, 4> programIds = {IDC_SOPRANO_PROGRAM, IDC_ALTO_PROGRAM,
                                               IDC_TENOR_PROGRAM, IDC_BASS_PROGRAM};
    constexpr std::array<int, 4> volumeIds = {IDC_SOPRANO_VOLUME, IDC_ALTO_VOLUME, IDC_TENOR_VOLUME,
                                              IDC_BASS_VOLUME};
    for (std::size_t v = 0; v < 4; ++v) {
        settings.setValue(VoiceKey(kVoiceKeys[v], "program"), index(programIds[v]));
        settings.setValue(VoiceKey(kVoiceKeys[v], "velocity"),
                          d.GetDlgItem(volumeIds[v])->property("value").toInt());
    }
    settings.setValue(QLatin1String(kGeometryKey), d.saveGeometry());
    settings.sync();
}

void RestoreDefaultSettings(CMainDlg& d) {
    d.m_nTopic = kTopicSetting.initial;
    d.m_nKey = kKeySetting.initial;
    d.m_nMode = kModeSetting.initial;
    d.m_nMeter = kMeterSetting.initial;
    d.m_nLength = static_cast<std::int16_t>(kLengthSetting.initial);
    d.m_bRandom = kRandomSetting.initial;
    d.m_nStyle = kStyleSetting.initial;
    d.m_nTempo = static_cast<std::int16_t>(kTempoSetting.initial);
    for (int* program : Programs(d))
        *program = kProgramSetting.initial;
    for (int* volume : Volumes(d))
        *volume = kVelocitySetting.initial;
    d.m_nDevice = 0;
    d.m_strWantedDevice.clear();
    if (auto* staff = CStaffPanel::Of(d))
        staff->SetKeyChoice(CKeyChoice{});
    ShowSettings(d);
    d.resize(d.NaturalSize());
    d.FitToScreen();
}

} // namespace varto
