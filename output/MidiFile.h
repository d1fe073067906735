// The progression as a Standard MIDI File (type 1), timed as the playback times it: track 0
// holds the tempo, the meter, the key and a marker with each chord's degree symbol; tracks 1..4
// hold soprano, alto, tenor and bass, each on its playback channel (bass 0 .. soprano 3) with
// its program and velocity, a note-on and a note-off per chord, and the bass the degree symbols
// as lyrics as well.
#pragma once

#include "model/Chord.h"
#include "output/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varto {

// How a chord maps onto the file's clock. One chord is one beat of ticksPerChord ticks; the
// beat is a quarter note, unless the chord is longer than a quarter can be in a MIDI file
// (about 16.7 s: tempos 1 to 3), when it becomes a half or a whole note.
struct CMidiTiming {
    static constexpr int kTicksPerQuarter = 480;
    int ticksPerChord;              // 480, 960 or 1920
    std::uint32_t microsPerQuarter; // the tempo meta event
    int beatUnit;                   // the time signature's lower number: 4, 2 or 1
};
CMidiTiming MidiTimingForTempo(int tempo);

struct CScore;

// The bytes of the file. Chords not composed yet (voices without pitch) sound nothing. Texts
// are UTF-8; those beyond ASCII (the Cyrillic marks and topic names) begin with a UTF-8 byte
// order mark, which marks Unicode text in a MIDI file.
std::string BuildMidiFile(const CScore& score, const CExportSettings& settings);
// The chords' score in the settings' key (SpellKey) and meter.
std::string BuildMidiFile(const std::vector<CChord>& chords, const CExportSettings& settings);

// Builds the file and writes it atomically (see WriteFileAtomically); false with a reason in
// `error` when it cannot be written.
bool WriteMidiFile(const std::string& path, const CScore& score, const CExportSettings& settings,
                   std::string& error);
bool WriteMidiFile(const std::string& path, const std::vector<CChord>& chords,
                   const CExportSettings& settings, std::string& error);

} // namespace varto
