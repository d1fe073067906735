// The progression as a MusicXML score (partwise, version 4.0) that notation programs open: one
// part on a grand staff, soprano (stems up) and alto (stems down) in the treble clef, tenor
// (up) and bass (down) in the bass clef, the key and time signatures, one chord per beat as a
// quarter note, each chord's degree symbol as a lyric under the bass, and the exercise's
// settings in the title, the subtitle and the identification.
#pragma once

#include "model/Chord.h"
#include "output/Export.h"

#include <string>
#include <vector>

namespace varto {

struct CScore;

// The score as UTF-8 text. A last bar that the chords do not fill is filled with rests.
std::string BuildMusicXml(const CScore& score, const CExportSettings& settings);
// The chords' score in the settings' key (SpellKey) and meter.
std::string BuildMusicXml(const std::vector<CChord>& chords, const CExportSettings& settings);

// Builds the score and writes it atomically (see WriteFileAtomically); false with a reason in
// `error` when it cannot be written.
bool WriteMusicXmlFile(const std::string& path, const CScore& score,
                       const CExportSettings& settings, std::string& error);
bool WriteMusicXmlFile(const std::string& path, const std::vector<CChord>& chords,
                       const CExportSettings& settings, std::string& error);

// Text made safe for XML content and attribute values: & < > " ' escaped, and the control
// characters that XML 1.0 forbids dropped.
std::string XmlEscape(const std::string& text);

} // namespace varto
