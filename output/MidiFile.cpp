/*
 * Serialises a score into the bytes of a MIDI file in memory and hands them to the atomic writer.
 * A chord list is first turned into a score, so both kinds of input go through one builder. The
 * builder derives the chord length from the tempo, fills one CTrackWriter for the conductor track
 * and one for each voice, then joins their chunks behind the header. A track writer keeps the tick
 * of its last event and stores differences, so events must be added in time order and Chunk called
 * last.
 */
#include "output/MidiFile.h"

#include "output/Instruments.h"
#include "output/MidiMessage.h"
#include "output/Score.h"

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

const std::string kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Tracks 1..4, top staff first as a score lists them: voice index of each.
constexpr std::array<int, 4> kTrackVoices = {3, 2, 1, 0};

// One track's events, delta times written as they are added.
class CTrackWriter {
public:
    // The status byte is written out for each event, so no event depends on the one before it.
    void Event(std::uint32_t tick, std::initializer_list<std::uint8_t> bytes) {
        Delta(tick);
        for (const std::uint8_t b : bytes)
            m_data += static_cast<char>(b);
    }
    // A text event: UTF-8, marked by a byte order mark at its start when it holds anything
    // beyond ASCII, so that a reader that follows the MIDI Association's practice for
    // lyric and display text takes it as Unicode. ASCII texts ("V7") stay as they are.
    void Text(std::uint32_t tick, std::uint8_t type, const std::string& utf8) {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char ch) {
            // Where char is signed, a byte from 0x80 up is negative and would pass as ASCII
            // without the cast.
            return static_cast<unsigned char>(ch) < 0x80;
        });
        Meta(tick, type, ascii ? utf8 : kUtf8ByteOrderMark + utf8);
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
        // The end event goes into m_data before the length is taken, because the chunk length has
        // to count it. A second call would add a second end event.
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
        // The subtraction is unsigned: a tick earlier than the last one would wrap to a huge
        // delta.
        Quantity(tick - m_tick); // ticks are added in order
        m_tick = tick;
    }
    // A variable-length quantity: seven bits a byte, most significant first.
    void Quantity(std::uint32_t value) {
        // Five groups of seven bits cover 32 bits. The groups are collected lowest first and
        // written out backwards, and each but the last carries the high bit: 480 is 3 * 128 + 96
        // and becomes 83 60 in hex. Zero still yields one byte.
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
    // Built from a range rather than a C string, so zero bytes in a payload survive.
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

CMidiTiming MidiTimingForTempo(int tempo) {
    const std::uint32_t micros = ChordTimeMs(tempo) * 1000u;
    int quarters = 1;
    // A chord of 60000 ms is 60,000,000 microseconds. Two doublings bring the quarter to
    // 15,000,000, which fits 24 bits, so the chord becomes 1920 ticks with beat unit 1.
    while (micros / static_cast<std::uint32_t>(quarters) > kMaxMicrosPerQuarter)
        quarters *= 2; // chord times are multiples of 60 ms: the division stays exact
    return {CMidiTiming::kTicksPerQuarter * quarters, micros / static_cast<std::uint32_t>(quarters),
            4 / quarters};
}

std::string BuildMidiFile(const CScore& score, const CExportSettings& settings) {
    const CMidiTiming timing = MidiTimingForTempo(settings.voices.tempo);
    const auto tickOf = [&](std::size_t i) {
        return static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(timing.ticksPerChord);
    };
    const std::size_t n = score.chords.size();
    // With no chords this is tick 0, and the tracks hold just their setup events and end marker.
    const std::uint32_t end = tickOf(n);

    std::vector<std::string> symbols;
    symbols.reserve(n);
    for (const CScoreChord& chord : score.chords)
        symbols.push_back(chord.symbol.Text());

    std::vector<std::string> tracks;

    CTrackWriter conductor;
    conductor.Text(0, kMetaTrackName, ExportTitle(settings));
    conductor.Text(0, kMetaText, ExportSubtitle(settings, score.key));
    // The time signature stores its lower number as a power of two: 4 is written as 2, 2 as 1 and
    // 1 as 0.
    const int beatUnitPower = timing.beatUnit == 4 ? 2 : timing.beatUnit == 2 ? 1 : 0;
    conductor.Meta(0, kMetaTimeSignature,
                   Bytes({static_cast<std::uint8_t>(score.beats),
                          static_cast<std::uint8_t>(beatUnitPower), 24, 8}));
    // The count of fifths is a signed byte, negative for flats: five flats are written as FB in
    // hex.
    conductor.Meta(0, kMetaKeySignature,
                   Bytes({static_cast<std::uint8_t>(static_cast<std::int8_t>(score.key.fifths)),
                          static_cast<std::uint8_t>(score.key.minor ? 1 : 0)}));
    std::string tempo;
    CTrackWriter::AppendBigEndian(tempo, timing.microsPerQuarter, 3);
    conductor.Meta(0, kMetaTempo, tempo);
    for (std::size_t i = 0; i < n; ++i)
        conductor.Text(tickOf(i), kMetaMarker, symbols[i]);
    tracks.push_back(conductor.Chunk(end));

    for (const int voice : kTrackVoices) {
        const auto channel = static_cast<std::uint8_t>(voice);
        const auto velocity =
            static_cast<std::uint8_t>(kVelocitySetting.Clamp(settings.voices.velocities[voice]));
        // Clamped before it serves as an index into the instrument names.
        const int program = kProgramSetting.Clamp(settings.voices.programs[voice]);
        CTrackWriter track;
        track.Text(0, kMetaTrackName, kVoiceNames[voice]);
        track.Text(0, kMetaInstrument, kInstrumentNames[program]);
        track.Event(
            0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
        for (std::size_t i = 0; i < n; ++i) {
            const CScoreNote& written = score.chords[i].voices[static_cast<std::size_t>(voice)];
            // Placed ahead of the rest check, so a chord whose bass is missing still shows its
            // symbol.
            if (voice == 0)
                track.Text(tickOf(i), kMetaLyric, symbols[i]);
            if (!written.present)
                continue; // not composed yet: a rest
            // A data byte above 127 would be read as a status byte.
            const auto note = static_cast<std::uint8_t>(std::clamp(written.midi, 0, 127));
            track.Event(tickOf(i), {static_cast<std::uint8_t>(0x90 | channel), note, velocity});
            // This note-off shares its tick with the next chord's note-on but is added first. In
            // the other order, a repeated pitch would be cut off as soon as it started.
            track.Event(tickOf(i + 1), {static_cast<std::uint8_t>(0x80 | channel), note, 64});
        }
        tracks.push_back(track.Chunk(end));
    }

    std::string file = "MThd";
    CTrackWriter::AppendBigEndian(file, 6, 4);
    CTrackWriter::AppendBigEndian(file, 1, 2); // type 1: tracks played together
    CTrackWriter::AppendBigEndian(file, static_cast<std::uint32_t>(tracks.size()), 2);
    // The division stays at 480 for slow tempos too; a longer chord spans more ticks instead.
    CTrackWriter::AppendBigEndian(file, CMidiTiming::kTicksPerQuarter, 2);
    for (const std::string& t : tracks)
        file += t;
    return file;
}

std::string BuildMidiFile(const std::vector<CChord>& chords, const CExportSettings& settings) {
    return BuildMidiFile(
        BuildScore(chords, SpellKey(settings.key, settings.mode != 0), settings.meter), settings);
}

bool WriteMidiFile(const std::string& path, const CScore& score, const CExportSettings& settings,
                   std::string& error) {
    // Building the bytes allocates memory and may throw; callers get false and a message instead
    // of an exception.
    try {
        return WriteFileAtomically(path, BuildMidiFile(score, settings), error);
    } catch (...) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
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
