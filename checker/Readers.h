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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varto {

// What one work may hold. A file beyond these is refused as too large to check, with a reason
// naming what is too many; a class's exercises are far smaller, and reading stays within a few
// times the file's size in memory.
inline constexpr std::size_t kMaxWorkBytes = std::size_t(64) << 20; // read from a file at most
inline constexpr int kMaxWorkLines = 64;              // voices of a score, tracks and channels
inline constexpr std::size_t kMaxWorkNotes = 100000;  // notes, rests included
inline constexpr std::int64_t kMaxWorkBeats = 100000; // from the first beat to the last note

// Each returns false, with a one-line reason in `error`, when the input is not readable at all;
// what it reads but cannot take as one four-part chord a beat it reports as findings.
bool ReadMusicXmlText(std::string_view xml, CReadWork& work, std::string& error);
bool ReadMxlBytes(std::string_view zip, CReadWork& work, std::string& error);
bool ReadMidiBytes(std::string_view bytes, CReadWork& work, std::string& error);
// Bars and beats follow `beatsPerBar`, one chord a beat.
bool ReadNoteText(std::string_view text, int beatsPerBar, CReadWork& work, std::string& error);

// Reads a file of any of the kinds above, told apart by their content; "-" reads standard
// input. Anything but a regular file (a folder, a device, a pipe) is refused at once, by its
// kind, and a file over kMaxWorkBytes as too large.
bool ReadWorkFile(const std::string& path, CReadWork& work, std::string& error);

} // namespace varto
