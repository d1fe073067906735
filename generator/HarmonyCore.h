// The settings of a generation and the composer that works on them, without any window: the
// window holds one and hands it its settings as one value, the command-line program uses it
// directly.
#pragma once

#include "model/Chord.h"
#include "model/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varto {

// What one composition cost.
struct CComposeResult {
    int attempts = 0;       // builder attempts in all, the fallback ones included
    int fallbackBuilds = 0; // attempts made with the step-back builder
    bool aborted = false;   // m_bAbort ended it; the progression is then incomplete
};

// The styles of composition: the rulebook alone, or the strict style of a harmony teacher.
inline constexpr int kStyleRulebook = 0;
inline constexpr int kStyleStrict = 1;
static_assert(kStyleSetting.low == kStyleRulebook && kStyleSetting.high == kStyleStrict);

// The style's name on the command line, in JSON and in exported tables: "rulebook", "strict".
inline const char* StyleName(int style) {
    return style == kStyleStrict ? "strict" : "rulebook";
}
// kStyleStrict for "strict", kStyleRulebook for anything else.
inline int StyleNamed(const std::string& name) {
    return name == "strict" ? kStyleStrict : kStyleRulebook;
}

// The settings of one exercise as one value: what the window, the command line and the history
// pass to composing. The same settings composed from the same seed give the same progression.
struct CExerciseSettings {
    int topic = kTopicSetting.initial; // topic index
    int key = kKeySetting.initial;     // tonic pitch class
    int mode = kModeSetting.initial;   // 0 dur, 1 moll
    int meter = kMeterSetting.initial; // 0 2/4, 1 3/4
    int length = kLengthSetting.initial;
    bool random = false; // length, key, mode and meter drawn before composing
    int style = kStyleRulebook;
    std::uint32_t seed = 0; // where the draws stand when composing begins
    CKeyChoice spelling;    // how a key of six sharps or six flats is written

    friend bool operator==(const CExerciseSettings&, const CExerciseSettings&) = default;
};

// The fields of the exercise settings (the seed is none: it is where the draws stand), each
// declared once with the name that the window's settings file (after "generate/"), the kept
// exercise of a window closed by the system and the command line's JSON give it, its range
// and first-start value, and how it is read and set. In this order.
enum class EExerciseField {
    Topic,
    Key,
    Mode,
    Meter,
    Length,
    Random,
    Style,
    GesDur,
    DisMoll,
    Count
};
struct CExerciseField {
    const char* name;
    CSettingRange range;
    int (*get)(const CExerciseSettings&);
    void (*set)(CExerciseSettings&, int);
};
inline constexpr CSettingRange kFlagSetting{0, 1, 0}; // a setting that is on or off, off at first
extern const std::array<CExerciseField, static_cast<std::size_t>(EExerciseField::Count)>
    kExerciseFields;
inline const CExerciseField& ExerciseField(EExerciseField field) {
    return kExerciseFields[static_cast<std::size_t>(field)];
}

class CHarmonyCore {
public:
    // The settings of a generation, with the values of a first start (ranges in
    // model/Settings.h).
    int m_nTopic = kTopicSetting.initial; // topic index
    int m_nKey = kKeySetting.initial;     // tonic pitch class
    int m_nMode = kModeSetting.initial;   // 0 dur, 1 moll
    int m_nMeter = kMeterSetting.initial; // 0 2/4, 1 3/4, 2 4/4
    std::int16_t m_nLength = static_cast<std::int16_t>(kLengthSetting.initial); // chords
    int m_bRandom = 0; // draw length, key, mode and meter on Generate
    // kStyleRulebook or kStyleStrict; random settings leave it alone. The core composes by the
    // rulebook unless told otherwise; the window and the command line start in the style of
    // kStyleSetting.initial.
    int m_nStyle = kStyleRulebook;
    // How the key is written where it has six sharps or six flats: the composer does not read
    // it, it travels with the settings (Exercise, SetExercise).
    CKeyChoice m_spelling;

    // The composed progression, chord 0 first.
    std::vector<CChord> m_progression;
    bool m_bAbort = false; // ends a composition at its next draw (the window is closing)

    // Called before every chord draw of the builder; a window dispatches its pending events
    // here. Settings changed meanwhile take effect where the builder reads them.
    std::function<void()> m_onDraw;

    // One attempt of BuildProgression settles at most this many positions (acceptances and
    // give-ups of every position after the first).
    static constexpr int kDecisionBudget = 5000;
    // ComposeProgression turns to the builder that steps back after this many attempts in a row
    // have run out of budget, and keeps it for the rest of the composition.
    static constexpr int kFailedAttemptsBeforeStepBack = 10;
    // The builder that steps back gives up the position before after this many give-ups in a row
    // of one position.
    static constexpr int kGiveUpsBeforeStepBack = 100;

    virtual ~CHarmonyCore() = default;

    // May chord `index` of m_progression follow chord index - 1 (mode and meter as now set)?
    // Virtual so that a test can script the answers the builder gets.
    virtual bool CheckVoiceLeading(int index) const;
    // One attempt at a whole progression of m_nLength chords; false when its decision budget
    // ran out (or m_bAbort was set).
    bool BuildProgression();
    // The same draws and rules as BuildProgression, without a budget: when a position has been
    // given up kGiveUpsBeforeStepBack times in a row, the position before it is given up too and
    // drawn anew, as far back as needed. False only when m_bAbort was set.
    bool BuildProgressionSteppingBack();
    // Does the progression contain a chord that marks m_nTopic?
    bool HasTopicFeature() const;
    // Draws length, key, mode and meter, in that order (the mode stays dur at topic index 6).
    void DrawRandomSettings();
    // The settings as one value (its seed is `seed`: the composer does not know where the draws
    // stand), and the settings from one (its seed is the caller's to use).
    CExerciseSettings Exercise(std::uint32_t seed = 0) const;
    void SetExercise(const CExerciseSettings& exercise);
    // Builds until an attempt succeeds, and again while the topic's chord is missing from a
    // progression longer than one chord. Long progressions that the plain builder cannot finish
    // are completed by a builder that steps back. In the strict style the strict composer
    // (StrictComposer.h) composes instead.
    CComposeResult ComposeProgression();

private:
    bool DrawAdmittedChord(std::int16_t position);
    bool PlaceChord(std::int16_t position);
};

} // namespace varto
