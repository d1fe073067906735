// What the exported files (MIDI, MusicXML) carry besides the chords. They are written with
// WriteFileAtomically (AtomicFile.h).
#pragma once

#include "output/AtomicFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varto {

struct CKeySpelling;

// The exercise's settings. A file written from a score (Score.h) takes its key and meter from
// the score; one written from bare chords spells them in SpellKey(key, mode).
struct CExportSettings {
    int topic = 11;        // topic index 0..11
    std::string topicName; // as the topic list shows it (UTF-8); empty: "Тема <topic + 1>"
    int key = 0;           // tonic pitch class 0..11
    int mode = 0;          // 0 dur, 1 moll
    int meter = 0;         // 0 2/4, 1 3/4: a bar holds meter + 2 chords
    std::optional<std::uint32_t> seed; // the seed of the draws, when it is known
    int tempo = 30; // as the playback takes it: one chord lasts ChordTimeMs(tempo)
    int programs[4] = {56, 56, 56, 56};       // by voice: bass, tenor, alto, soprano; 0..127
    int velocities[4] = {127, 127, 127, 127}; // by voice, 1..127
};

// The texts that name an exercise: "Varto: 12 - Полная диатоника" and "Des dur, 2/4, seed 42".
std::string ExportTitle(const CExportSettings& settings);
std::string ExportSubtitle(const CExportSettings& settings);
std::string ExportSubtitle(const CExportSettings& settings, const CKeySpelling& key);

// The tempo a listener hears, in quarter notes (chords) a minute, rounded: the chord time is
// a whole number of 60 ms steps, so tempo 400 sounds at 500 and tempo 30 at 30.3.
int SoundingTempo(int tempo);

// The voices' names, by voice index: "Basso", "Tenor", "Alto", "Soprano".
extern const char* const kVoiceNames[4];

} // namespace varto
