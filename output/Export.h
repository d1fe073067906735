// What the exported files (MIDI, MusicXML) carry besides the chords. They are written with
// WriteFileAtomically (AtomicFile.h).
#pragma once

#include "model/Language.h"
#include "model/Settings.h"
#include "output/AtomicFile.h"
#include "output/VoiceSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varto {

struct CKeySpelling;

// The exercise's settings. A file written from a score (Score.h) takes its key and meter from
// the score; one written from bare chords spells them in SpellKey(key, mode).
struct CExportSettings {
    int topic = kTopicSetting.initial; // topic index 0..11
    std::string topicName; // as the topic list shows it (UTF-8); empty: "Тема <topic + 1>"
    // The language of the texts written into the file (the title, the part's name); the
    // topic's name comes in it.
    ELanguage language = ELanguage::Russian;
    int key = kKeySetting.initial;     // tonic pitch class 0..11
    int mode = kModeSetting.initial;   // 0 dur, 1 moll
    int meter = kMeterSetting.initial; // 0 2/4, 1 3/4, 2 4/4: a bar holds meter + 2 chords
    std::optional<std::uint32_t> seed; // the seed of the draws, when it is known
    // Instruments, velocities and the tempo, as the playback takes them: one chord lasts
    // ChordTimeMs(voices.tempo).
    CVoiceSettings voices;
    // The voice an exercise gave (0 bass, 3 soprano) when the chords are a realisation of it;
    // -1 none. A checker reading the file keeps that voice as given.
    int givenVoice = -1;
};

// The texts that name an exercise: "Varto: 12 - Полная диатоника" and "Des dur, 2/4, seed 42".
std::string ExportTitle(const CExportSettings& settings);
std::string ExportSubtitle(const CExportSettings& settings);
std::string ExportSubtitle(const CExportSettings& settings, const CKeySpelling& key);

// The tempo a listener hears, in quarter notes (chords) a minute, rounded: the chord time is
// a whole number of 60 ms steps, so tempo 400 sounds at 500 and tempo 30 at 30.3.
int SoundingTempo(int tempo);

// The name of the one part that holds the four voices: "Хор", "Choir".
const char* ChoirPartName(ELanguage language);

// The voices' names, by voice index: "Basso", "Tenor", "Alto", "Soprano".
extern const char* const kVoiceNames[4];

} // namespace varto
