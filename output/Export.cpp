/*
 * Turns an exercise's settings into the title, subtitle and tempo figure of an exported file; the
 * shorter subtitle overload spells the key from the settings and forwards to the other.
 */
#include "output/Export.h"
#include "model/Settings.h"

#include "output/MidiMessage.h"
#include "output/Spelling.h"

#include <cmath>

namespace varto {

const char* const kVoiceNames[4] = {"Basso", "Tenor", "Alto", "Soprano"};

std::string ExportTitle(const CExportSettings& s) {
    if (!s.topicName.empty())
        return "Varto: " + s.topicName;
    // The topic index counts from 0, so index 11 is shown as 12.
    return (s.language == ELanguage::English ? "Varto: Topic " : "Varto: Тема ") +
           std::to_string(s.topic + 1);
}

const char* ChoirPartName(ELanguage language) {
    return language == ELanguage::English ? "Choir" : "Хор";
}

std::string ExportSubtitle(const CExportSettings& s) {
    return ExportSubtitle(s, SpellKey(s.key, s.mode != 0));
}

std::string ExportSubtitle(const CExportSettings& s, const CKeySpelling& key) {
    std::string text = key.name;
    text += std::string(", ") + MeterName(s.meter);
    if (s.seed)
        text += ", seed " + std::to_string(*s.seed);
    return text;
}

int SoundingTempo(int tempo) {
    // 1980 ms a chord gives 30.3, which rounds to 30.
    return static_cast<int>(std::lround(60000.0 / ChordTimeMs(tempo)));
}

} // namespace varto
