// MIDI short messages as the output devices take them, and the length of one chord.
#pragma once

#include <cstdint>

namespace varto {

// One 32-bit word: bits 0..7 the status byte, 8..15 the first data byte, 16..23 the second.
// Each value is cut to its low 8 bits.
constexpr std::uint32_t PackShortMessage(int status, int data1, int data2) {
    return (static_cast<std::uint32_t>(data2 & 0xFF) << 16) |
           (static_cast<std::uint32_t>(data1 & 0xFF) << 8) |
           static_cast<std::uint32_t>(status & 0xFF);
}

constexpr std::uint32_t ProgramChange(int channel, int program) {
    return PackShortMessage(0xC0 + channel, program, 0);
}
constexpr std::uint32_t NoteOn(int channel, int note, int velocity) {
    return PackShortMessage(0x90 + channel, note, velocity);
}

// How long one chord sounds, in milliseconds: 1000 / tempo (integer division) times 60.
constexpr std::uint32_t ChordTimeMs(int tempo) {
    return tempo > 0 ? static_cast<std::uint32_t>(1000 / tempo) * 60u : 60000u;
}

} // namespace varto
