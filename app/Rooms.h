#pragma once

namespace varto {

// The window's rooms, one for each thing it is used for: composing (the window's template
// itself: generate, show, play, export, print), dictation (the answer and its marks) and checking
// a student's work (a file or a MIDI keyboard). The generation and playback settings at the top,
// the sequence box, the staff and the status line are in every room; a room shows its own
// controls only.
enum class ERoom { Exercise, Dictation, Check };
inline constexpr int kRoomCount = 3;
constexpr unsigned RoomBit(ERoom room) {
    return 1u << static_cast<unsigned>(room);
}
inline constexpr unsigned kEveryRoom = (1u << kRoomCount) - 1;

} // namespace varto
