#include "output/MidiFile.h"

#include "output/Instruments.h"
#include "output/MidiMessage.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <algorithm>
#include <array>

namespace varto {

namespace {

// The largest tempo a set-tempo meta event holds: 24 bits of microseconds per quarter note.
constexpr std::uint32_t kMaxMicrosPerQuarter = 0xFFFFFF;

// Meta event types.
enum : std::uint8_t {
    kMetaText = 0x01,
    kMetaTrackName = 0x03,
    kMetaInstrument = 0x04,
    kMetaLyric = 0x05,
    kMetaMarker = 0x06,
    kMetaEndOfTrack = 0x2F,
    kMetaTempo = 0x51,
    kMetaTimeSignature = 0x58,
    kMetaKeySignature = 0x59,
};

// Tracks 1..4, top staff first as a score lists them: voice index of each.
constexpr std::array<int, 4> kTrackVoices = {3, 2, 1, 0};

// One track's events, delta times written as they are added.
class CTrackWriter {
public:
    void Event(std::uint32_t tick, std::initializer_list<std::uint8_t> bytes) {
        Delta(tick);
        for (const std::uint8_t b : bytes)
            m_data += static_cast<char>(b);
    }
    void Meta(std::uint32_t tick, std::uint8_t type, const std::string& payload) {
        Delta(tick);
        m_data += '\xFF';
        m_data += static_cast<char>(type);
        Quantity(static_cast<std::uint32_t>(payload.size()));
        m_data += payload;
    }
    // The track chunk, closed by its end-of-track event.
    std::string Chunk(std::uint32_t endTick) {
        Meta(endTick, kMetaEndOfTrack, {});
        std::string chunk = "MTrk";
        AppendBigEndian(chunk, static_cast<std::uint32_t>(m_data.size()), 4);
        return chunk + m_data;
    }

    static void AppendBigEndian(std::string& out, std::uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }

private:
    void Delta(std::uint32_t tick) {
        Quantity(tick - m_tick); // ticks are added in order
        m_tick = tick;
    }
    // A variable-length quantity: seven bits a byte, most significant first.
    void Quantity(std::uint32_t value) {
        char bytes[5];
        int n = 0;
        bytes[n++] = static_cast<char>(value & 0x7F);
        while (value >>= 7)
            bytes[n++] = static_cast<char>(0x80 | (value & 0x7F));
        while (n > 0)
            m_data += bytes[--n];
    }

    std::string m_data;
    std::uint32_t m_tick = 0;
};

std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

CMidiTiming MidiTimingForTempo(int tempo) {
    const std::uint32_t micros = ChordTimeMs(tempo) * 1000u;
    int quarters = 1;
    while (micros / static_cast<std::uint32_t>(quarters) > kMaxMicrosPerQuarter)
        quarters *= 2; // chord times are multiples of 60 ms: the division stays exact
    return {CMidiTiming::kTicksPerQuarter * quarters, micros / static_cast<std::uint32_t>(quarters),
            4 / quarters};
}

std::string BuildMidiFile(const std::vector<CChord>& chords, const CExportSettings& settings) {
    const CMidiTiming timing = MidiTimingForTempo(settings.voices.tempo);
    const auto tickOf = [&](std::size_t i) {
        return static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(timing.ticksPerChord);
    };
    const std::uint32_t end = tickOf(chords.size());

    std::vector<std::string> symbols;
    symbols.reserve(chords.size());
    for (const CChord& chord : chords)
        symbols.push_back(BuildSequenceText(&chord, 1).text);

    std::vector<std::string> tracks;

    CTrackWriter conductor;
    conductor.Meta(0, kMetaTrackName, ExportTitle(settings));
    conductor.Meta(0, kMetaText, ExportSubtitle(settings));
    const int beatUnitPower = timing.beatUnit == 4 ? 2 : timing.beatUnit == 2 ? 1 : 0;
    conductor.Meta(0, kMetaTimeSignature,
                   Bytes({static_cast<std::uint8_t>(settings.meter ? 3 : 2),
                          static_cast<std::uint8_t>(beatUnitPower), 24, 8}));
    const CKeySpelling& key = SpellKey(settings.key, settings.mode != 0);
    conductor.Meta(0, kMetaKeySignature,
                   Bytes({static_cast<std::uint8_t>(static_cast<std::int8_t>(key.fifths)),
                          static_cast<std::uint8_t>(settings.mode ? 1 : 0)}));
    std::string tempo;
    CTrackWriter::AppendBigEndian(tempo, timing.microsPerQuarter, 3);
    conductor.Meta(0, kMetaTempo, tempo);
    for (std::size_t i = 0; i < chords.size(); ++i)
        conductor.Meta(tickOf(i), kMetaMarker, symbols[i]);
    tracks.push_back(conductor.Chunk(end));

    for (const int voice : kTrackVoices) {
        const auto channel = static_cast<std::uint8_t>(voice);
        const auto velocity =
            static_cast<std::uint8_t>(kVelocitySetting.Clamp(settings.voices.velocities[voice]));
        const int program = kProgramSetting.Clamp(settings.voices.programs[voice]);
        CTrackWriter track;
        track.Meta(0, kMetaTrackName, kVoiceNames[voice]);
        track.Meta(0, kMetaInstrument, kInstrumentNames[program]);
        track.Event(
            0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
        for (std::size_t i = 0; i < chords.size(); ++i) {
            const CChord& chord = chords[i];
            if (voice == 0)
                track.Meta(tickOf(i), kMetaLyric, symbols[i]);
            if (chord.m_voices[voice].m_pitch < 0)
                continue; // not composed yet: a rest
            const auto note = static_cast<std::uint8_t>(
                std::clamp(chord.GetNote(static_cast<std::int16_t>(voice)), 0, 127));
            track.Event(tickOf(i), {static_cast<std::uint8_t>(0x90 | channel), note, velocity});
            track.Event(tickOf(i + 1), {static_cast<std::uint8_t>(0x80 | channel), note, 64});
        }
        tracks.push_back(track.Chunk(end));
    }

    std::string file = "MThd";
    CTrackWriter::AppendBigEndian(file, 6, 4);
    CTrackWriter::AppendBigEndian(file, 1, 2); // type 1: tracks played together
    CTrackWriter::AppendBigEndian(file, static_cast<std::uint32_t>(tracks.size()), 2);
    CTrackWriter::AppendBigEndian(file, CMidiTiming::kTicksPerQuarter, 2);
    for (const std::string& t : tracks)
        file += t;
    return file;
}

bool WriteMidiFile(const std::string& path, const std::vector<CChord>& chords,
                   const CExportSettings& settings, std::string& error) {
    try {
        return WriteFileAtomically(path, BuildMidiFile(chords, settings), error);
    } catch (...) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
}

} // namespace varto
