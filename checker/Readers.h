// Reading a student's work: MusicXML (.musicxml, .xml, compressed .mxl), standard MIDI files,
// and the text form "C3 G3 E4 C5 | D3 G3 F4 B4" (bass, tenor, alto, soprano).
//
// Layouts read: one part on two staves with two voices each (soprano and alto on the upper
// staff, tenor and bass on the lower), or the upper and lower voice of a staff as two-note
// chords in one voice; four parts of one voice each; in MIDI four tracks or four channels of
// one voice each (ordered by their register, the lowest the bass) or one track of four-note
// chords.
#pragma once

#include "checker/Work.h"

#include <string>
#include <string_view>

namespace varto {

// Each returns false, with a one-line reason in `error`, when the input is not readable at all;
// what it reads but cannot take as one four-part chord a beat it reports as findings.
bool ReadMusicXmlText(std::string_view xml, CReadWork& work, std::string& error);
bool ReadMxlBytes(std::string_view zip, CReadWork& work, std::string& error);
bool ReadMidiBytes(std::string_view bytes, CReadWork& work, std::string& error);
// Bars and beats follow `beatsPerBar`, one chord a beat.
bool ReadNoteText(std::string_view text, int beatsPerBar, CReadWork& work, std::string& error);

// Reads a file of any of the kinds above, told apart by their content.
bool ReadWorkFile(const std::string& path, CReadWork& work, std::string& error);

} // namespace varto
