// The user's settings: the range of each and the value a first start shows. The composer, the
// window and the command line all take them from here.
#pragma once

namespace varto {

struct CSettingRange {
    int low;     // smallest value
    int high;    // largest value
    int initial; // what a first start shows

    constexpr bool Holds(int value) const { return value >= low && value <= high; }
    constexpr int Clamp(int value) const { return value < low ? low : value > high ? high : value; }
};

inline constexpr CSettingRange kTopicSetting{0, 11, 11}; // topic index: "12 - Полная диатоника"
inline constexpr CSettingRange kKeySetting{0, 11, 0};       // tonic pitch class: "C"
inline constexpr CSettingRange kModeSetting{0, 1, 0};       // 0 dur, 1 moll
inline constexpr CSettingRange kMeterSetting{0, 2, 0};      // 0 2/4, 1 3/4, 2 4/4
inline constexpr CSettingRange kLengthSetting{1, 999, 7};   // chords
inline constexpr CSettingRange kStyleSetting{0, 1, 1};      // 0 the rulebook, 1 strict
inline constexpr CSettingRange kTempoSetting{1, 999, 30};   // one chord lasts 1000 / tempo * 60 ms
inline constexpr CSettingRange kProgramSetting{0, 127, 56}; // General MIDI program - 1: Trumpet
inline constexpr CSettingRange kVelocitySetting{1, 127, 127}; // note-on velocity

// Which way the two keys of six sharps or six flats are written: Fis dur or Ges dur, dis moll
// or es moll (output/Spelling.h writes them). The other tonics have one spelling with fewer
// accidentals. It changes how an exercise is written, never what is composed.
struct CKeyChoice {
    bool gesDur = false;  // Ges dur (6 flats) rather than Fis dur (6 sharps)
    bool disMoll = false; // dis moll (6 sharps) rather than es moll (6 flats)
    bool operator==(const CKeyChoice&) const = default;
};

// The meters: a bar holds meter + 2 chords, one a beat (quarter note).
inline constexpr int MeterBeats(int meter) {
    return kMeterSetting.Clamp(meter) + 2;
}
// "2/4", "3/4", "4/4", as the settings, the command line and the exported files name them.
inline constexpr const char* MeterName(int meter) {
    constexpr const char* kNames[] = {"2/4", "3/4", "4/4"};
    return kNames[kMeterSetting.Clamp(meter)];
}

} // namespace varto
