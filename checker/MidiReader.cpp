// Standard MIDI files, as notation programs export them and as a keyboard records them.
#include "checker/Readers.h"
#include "checker/Reduction.h"
#include "checker/Timeline.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace varto {

namespace {

// Turns the bytes of a Standard MIDI file into timed notes, grouped by track and channel, and
// passes them on as one timeline. One byte reader walks the file's chunks and a second walks the
// events inside each track. Reads do not check bounds themselves, so each must follow a successful
// Has. Notes are collected at their note-off, the groups become lines ordered by average pitch,
// and the beat reduction gets the timeline first, with the assembly of verticals as the fallback.
class CByteReader {
public:
    explicit CByteReader(std::string_view bytes) : m_bytes(bytes) {}
    bool Has(std::size_t n) const { return m_pos + n <= m_bytes.size(); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(m_bytes[m_pos++]); }
    // The most significant byte comes first: 0x01 0xE0 gives 1 * 256 + 224 = 480. The caller makes
    // sure that n bytes remain.
    std::uint32_t BigEndian(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // A variable-length quantity; false when it runs past the end or over four bytes.
    bool Quantity(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!Has(1))
                return false;
            const std::uint8_t b = Byte();
            // Seven bits per byte, the high bit meaning that more follow: 0x81 0x48 gives 1 * 128
            // + 72 = 200.
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    // The result is a view into the caller's bytes, not a copy, so it must not outlive them.
    std::string_view Take(std::size_t n) {
        const std::string_view s = m_bytes.substr(m_pos, n);
        m_pos += n;
        return s;
    }
    std::size_t Pos() const { return m_pos; }
    void Skip(std::size_t n) { m_pos += n; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// Notes are added as they end, so a long note stands after shorter ones that began later; the list
// is not ordered by start.
struct CStream {
    std::vector<CTimedNote> notes;
};

} // namespace

// On failure `error` says why, and `work` may already hold a meter or key read before the fault. A
// meter or key that is set on entry is kept over the file's.
bool ReadMidiBytes(std::string_view bytes, CReadWork& work, std::string& error) {
    CByteReader in(bytes);
    // Fourteen bytes are the four-letter id, the four-byte length and the three two-byte fields
    // read below.
    if (!in.Has(14) || in.Take(4) != "MThd") {
        error = "not a MIDI file";
        return false;
    }
    const std::uint32_t headerLength = in.BigEndian(4);
    if (headerLength < 6 || !in.Has(headerLength)) {
        error = "a MIDI file with a broken header";
        return false;
    }
    in.BigEndian(2); // format: tracks are read together whatever it says
    const std::uint32_t trackCount = in.BigEndian(2);
    const std::uint32_t division = in.BigEndian(2);
    // A header may declare more than the six bytes read here; the rest is passed over so that the
    // next read starts at a chunk.
    in.Skip(headerLength - 6);
    // The top bit marks frame timing. Otherwise the value is ticks per quarter note, from which
    // the beat's length is computed below.
    if (division & 0x8000 || division == 0) {
        error = "a MIDI file timed in SMPTE frames: save it with beats";
        return false;
    }

    std::map<std::pair<int, int>, CStream> streams; // by track and channel
    std::vector<CTimedText> symbols;
    int beatType = 4;
    std::size_t noteOns = 0;
    for (std::uint32_t track = 0; track < trackCount; ++track) {
        if (!in.Has(8)) {
            error = "a truncated MIDI file";
            return false;
        }
        const std::string_view id = in.Take(4);
        const std::uint32_t length = in.BigEndian(4);
        if (!in.Has(length)) {
            error = "a truncated MIDI file";
            return false;
        }
        if (id != "MTrk") {
            in.Skip(length);
            continue;
        }
        // The track gets its own reader, so a broken event cannot run into the next chunk, and
        // `in` already stands past this one.
        CByteReader t(in.Take(length));
        // Time restarts at zero in each track, which puts all tracks on one common time axis.
        std::uint32_t tick = 0;
        // The last channel status, reused when an event starts directly with a data byte; zero
        // means that none has come yet.
        std::uint8_t status = 0;
        // Sounding notes by channel and key: where each began, the oldest first (a key struck
        // again before it is let go sounds twice, and the first note-off ends the first).
        std::map<std::pair<int, int>, std::deque<std::int64_t>> sounding;
        const auto noteOff = [&](int channel, int key, std::int64_t at) {
            auto it = sounding.find({channel, key});
            if (it == sounding.end() || it->second.empty())
                return;
            CTimedNote n;
            n.start = it->second.front();
            // A note let go on the tick it began still gets one tick of length: start 480, off at
            // 480, end 481.
            n.end = std::max(at, n.start + 1);
            n.note.midi = key;
            it->second.pop_front();
            streams[{static_cast<int>(track), channel}].notes.push_back(n);
        };
        while (t.Has(1)) {
            std::uint32_t delta;
            if (!t.Quantity(delta)) {
                error = "a MIDI track with a broken event";
                return false;
            }
            tick += delta;
            if (!t.Has(1)) {
                error = "a MIDI track with a broken event";
                return false;
            }
            std::uint8_t b = t.Byte();
            if (b == 0xFF) {
                if (!t.Has(1)) {
                    error = "a MIDI track with a broken event";
                    return false;
                }
                const std::uint8_t type = t.Byte();
                std::uint32_t n;
                if (!t.Quantity(n) || !t.Has(n)) {
                    error = "a MIDI track with a broken event";
                    return false;
                }
                const std::string_view data = t.Take(n);
                // Leaves the event loop; notes still sounding are closed after it at the current
                // tick.
                if (type == 0x2F)
                    break;
                if ((type == 0x05 || type == 0x06) && !data.empty()) {
                    // A text beyond ASCII may start with the UTF-8 byte order mark.
                    std::string_view text = data;
                    if (text.substr(0, 3) == "\xEF\xBB\xBF")
                        text.remove_prefix(3);
                    symbols.push_back({tick, std::string(text)});
                } else if (type == 0x58 && n >= 2 && !work.beatsPerBar) {
                    // The numerator, and the denominator as a power of two.
                    const int beats = static_cast<std::uint8_t>(data[0]);
                    if (beats > 0 && beats <= 32)
                        work.beatsPerBar = beats;
                    // The exponent is capped at 4, a sixteenth. For 6/8 the bytes are 6 and 3,
                    // giving six beats of type 8.
                    beatType =
                        1 << std::min(static_cast<int>(static_cast<std::uint8_t>(data[1])), 4);
                } else if (type == 0x59 && n >= 2 && !work.fifths) {
                    // The byte is signed, flats being negative: 0xFD is -3, three flats.
                    work.fifths =
                        std::clamp(static_cast<int>(static_cast<std::int8_t>(data[0])), -7, 7);
                    work.minor = data[1] != 0;
                }
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                std::uint32_t n;
                if (!t.Quantity(n) || !t.Has(n)) {
                    error = "a MIDI track with a broken event";
                    return false;
                }
                t.Skip(n);
                continue;
            }
            // After this branch `b` is the first data byte either way: a new status reads it here,
            // a repeated one has already read it as the event's first byte.
            if (b & 0x80) {
                status = b;
                if (!t.Has(1) && (status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) {
                    error = "a MIDI track with a broken event";
                    return false;
                }
                if (!t.Has(1)) {
                    error = "a MIDI track with a broken event";
                    return false;
                }
                b = t.Byte();
            } else if (status == 0) {
                error = "a MIDI track with a broken event";
                return false;
            }
            const int kind = status & 0xF0, channel = status & 0x0F;
            if (kind == 0xC0 || kind == 0xD0)
                continue; // one data byte, already read
            if (!t.Has(1)) {
                error = "a MIDI track with a broken event";
                return false;
            }
            const std::uint8_t second = t.Byte();
            const int key = b & 0x7F;
            // A note-on with velocity zero counts as a note-off, so it falls to the branch below.
            if (kind == 0x90 && second > 0) {
                // Counted across all tracks as notes begin, so an oversized file is refused before
                // its notes pile up.
                if (++noteOns > kMaxWorkNotes) {
                    error =
                        "too large to check: more than " + std::to_string(kMaxWorkNotes) + " notes";
                    return false;
                }
                sounding[{channel, key}].push_back(tick);
            } else if (kind == 0x80 || kind == 0x90)
                noteOff(channel, key, tick);
        }
        // Notes never let go end at the track's last tick. Each call removes one start from the
        // deque being tested, so the inner loop finishes.
        for (auto& [where, starts] : sounding)
            while (!starts.empty())
                noteOff(where.first, where.second, tick);
        if (streams.size() > std::size_t(kMaxWorkLines)) {
            error = "too large to check: more than " + std::to_string(kMaxWorkLines) +
                    " tracks and channels with notes";
            return false;
        }
    }

    // The lines, highest in register first.
    std::vector<std::pair<double, CStream*>> order;
    for (auto& [where, stream] : streams) {
        if (stream.notes.empty())
            continue;
        double sum = 0;
        for (const CTimedNote& n : stream.notes)
            sum += n.note.midi;
        // The average is negated so that an ascending sort puts the highest first: averages 72 and
        // 48 become -72 and -48.
        order.push_back({-sum / static_cast<double>(stream.notes.size()), &stream});
    }
    if (order.empty()) {
        error = "no notes in the MIDI file";
        return false;
    }
    // Lines of equal average keep their track and channel order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    CTimeline timeline;
    timeline.lines = static_cast<int>(order.size());
    for (std::size_t l = 0; l < order.size(); ++l)
        for (CTimedNote n : order[l].second->notes) {
            n.line = static_cast<int>(l);
            timeline.notes.push_back(n);
        }
    timeline.symbols = std::move(symbols);
    // Symbols were gathered track by track, so they are merged by time here; those on the same
    // tick keep their reading order.
    std::stable_sort(timeline.symbols.begin(), timeline.symbols.end(),
                     [](const CTimedText& a, const CTimedText& b) { return a.at < b.at; });
    // Division counts quarters, so 480 with a beat of type 8 gives 480 * 4 / 8 = 240 ticks. The
    // floor of 1 keeps a coarse division from yielding a zero beat.
    timeline.ticksPerBeat = std::max<std::int64_t>(1, std::int64_t(division) * 4 / beatType);
    // Without a meter the timeline assumes two beats, while `work` itself is left unset here.
    timeline.beatsPerBar = work.beatsPerBar.value_or(2);
    timeline.tolerance = timeline.ticksPerBeat / 8;
    if (!TimelineWithinLimits(timeline, "tracks and channels", error))
        return false;
    // Verticals are assembled from the timeline only when the reduction to beats returns false.
    if (!ReduceToBeats(timeline, work))
        AssembleVerticals(timeline, work);
    return true;
}

} // namespace varto
