// MusicXML, plain and compressed, as notation programs write it.
#include "checker/MusicXmlScore.h"
#include "checker/MxlModule.h"
#include "checker/Readers.h"
#include "checker/Reduction.h"
#include "checker/Timeline.h"
#include "output/Module.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace varto {

namespace {

// The common clock: ticks per quarter note, divisible by every usual number of divisions.
constexpr std::int64_t kTicksPerQuarter = 10080;

// No place of a score lies beyond this many ticks (about 2.8 million years at a quarter a
// second): every duration is clamped to it and a score that reaches it is too long, so that no
// sum of places can overflow.
constexpr std::int64_t kMaxTick = std::int64_t(1) << 50;

constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

int ToInt(const char* text, int fallback) {
    if (!text)
        return fallback;
    while (*text == ' ' || *text == '\n' || *text == '\t' || *text == '\r')
        ++text;
    int value = fallback;
    const char* end = text;
    while (*end)
        ++end;
    const auto r = std::from_chars(text, end, value);
    return r.ec == std::errc() ? value : fallback;
}

int Letter(char step) {
    static constexpr char kSteps[] = "CDEFGAB";
    for (int i = 0; i < 7; ++i)
        if (kSteps[i] == step)
            return i;
    return -1;
}

// A number as pugixml's as_double reads it (strtod), the plain integers that durations and
// alterations almost always are read without strtod's general machinery.
double ToDouble(const pugi::xml_text& text) {
    const char* p = text.get();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int value = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
        value = value * 10 + (*p - '0');
    if (digits > 0 && *p == '\0')
        return negative ? -double(value) : double(value);
    return text.as_double(0);
}

// An element's name is the word: compared in line, stopping at the first letter that differs
// (the names of a note's children differ at their first or second).
template <std::size_t N> bool Named(const char* name, const char (&word)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != word[i])
            return false;
    return true;
}

bool TypeStop(const pugi::xml_node& node) {
    return Named(node.attribute("type").value(), "stop");
}

// What a <note> holds, its children looked at once each, in order: a lookup by name for each
// field would walk them a dozen times over. The first of each element counts, as a lookup by
// name finds it; a tie stops where any <tie> or <tied> says so.
struct CNoteParts {
    pugi::xml_node duration, staff, voice, pitch, notations;
    const char* lyric = nullptr; // the text of the first lyric that has one
    bool cue = false, grace = false, chord = false, rest = false, tieStop = false;
};

CNoteParts NoteParts(const pugi::xml_node& note) {
    CNoteParts n;
    for (pugi::xml_node c = note.first_child(); c; c = c.next_sibling()) {
        const char* name = c.name();
        switch (name[0]) {
        case 'c':
            n.chord = n.chord || Named(name, "chord");
            n.cue = n.cue || Named(name, "cue");
            break;
        case 'd':
            if (!n.duration && Named(name, "duration"))
                n.duration = c;
            break;
        case 'g':
            n.grace = n.grace || Named(name, "grace");
            break;
        case 'l':
            if (!n.lyric && Named(name, "lyric"))
                if (const char* text = c.child("text").text().get(); *text)
                    n.lyric = text;
            break;
        case 'n':
            if (Named(name, "notations")) {
                if (!n.notations)
                    n.notations = c;
                for (pugi::xml_node tied : c.children("tied"))
                    n.tieStop = n.tieStop || TypeStop(tied);
            }
            break;
        case 'p':
            if (!n.pitch && Named(name, "pitch"))
                n.pitch = c;
            break;
        case 'r':
            n.rest = n.rest || Named(name, "rest");
            break;
        case 's':
            if (!n.staff && Named(name, "staff"))
                n.staff = c;
            break;
        case 't':
            if (Named(name, "tie"))
                n.tieStop = n.tieStop || TypeStop(c);
            break;
        case 'v':
            if (!n.voice && Named(name, "voice"))
                n.voice = c;
            break;
        default:
            break;
        }
    }
    return n;
}

// The voice the exercise gave, as the score says it: Varto's identification field `given`
// (bass, soprano, none), else a part named for the given voice ("Bass (given)", "Given melody",
// "Бас (задан)", "Заданное сопрано"). Nothing when the score does not say.
std::optional<std::uint8_t> GivenVoiceOf(const pugi::xml_node& score) {
    for (pugi::xml_node f :
         score.child("identification").child("miscellaneous").children("miscellaneous-field")) {
        if (std::string_view(f.attribute("name").value()) != "given")
            continue;
        const std::string_view value = f.text().get();
        if (value == "bass")
            return std::uint8_t{0x01};
        if (value == "soprano")
            return std::uint8_t{0x08};
        if (value == "none")
            return std::uint8_t{0};
    }
    std::optional<std::uint8_t> given;
    for (pugi::xml_node p : score.child("part-list").children("score-part")) {
        std::string name = p.child_value("part-name");
        for (char& ch : name) // the Latin letters; the Cyrillic words are matched as written
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto has = [&](std::initializer_list<const char*> words) {
            return std::any_of(words.begin(), words.end(),
                               [&](const char* w) { return name.find(w) != std::string::npos; });
        };
        if (!has({"given", "задан", "Задан"}))
            continue;
        const bool bass = has({"bass", "бас", "Бас"});
        const bool soprano = has({"soprano", "melody", "сопрано", "Сопрано", "мелоди", "Мелоди"});
        if (bass != soprano)
            given = bass ? 0x01 : 0x08;
    }
    return given;
}

// A line of the score: a voice of a staff of a part.
struct CLineKey {
    int part, staff, voice;
    std::string voiceText;
    bool operator<(const CLineKey& o) const {
        return std::tie(part, staff, voice, voiceText) <
               std::tie(o.part, o.staff, o.voice, o.voiceText);
    }
};

// The lines met in the walk, each given a number as it is first met; the note before's line,
// which the next note is on almost always, is found without a search.
class CLinesMet {
public:
    int Of(int part, int staff, int voice, std::string_view voiceText) {
        if (m_last) {
            const CLineKey& k = m_last->first;
            if (k.part == part && k.staff == staff && k.voice == voice && k.voiceText == voiceText)
                return m_last->second;
        }
        m_last = &*m_index
                       .try_emplace(CLineKey{part, staff, voice, std::string(voiceText)},
                                    static_cast<int>(m_index.size()))
                       .first;
        return m_last->second;
    }
    // The numbers of the lines in score order (parts, then staves, then voices) counting only
    // the lines `sounds` says have notes, by the number each was met under; -1 for the others.
    std::vector<int> InScoreOrder(const std::vector<bool>& sounds, int& count) const {
        std::vector<int> order(m_index.size(), -1);
        count = 0;
        for (const auto& [key, met] : m_index)
            if (sounds[std::size_t(met)])
                order[std::size_t(met)] = count++;
        return order;
    }
    std::size_t Size() const { return m_index.size(); }

private:
    std::map<CLineKey, int> m_index;
    const std::pair<const CLineKey, int>* m_last = nullptr;
};

} // namespace

bool MusicXmlTimeline(const pugi::xml_document& doc, CTimeline& timeline, CReadWork& work,
                      std::string& error) {
    const pugi::xml_node score = doc.child("score-partwise");
    if (!score) {
        error = doc.child("score-timewise") ? "a timewise MusicXML score: save it partwise"
                                            : "not a MusicXML score";
        return false;
    }

    work.given = GivenVoiceOf(score);

    const auto tooLong = [&] {
        error = "too large to check: longer than " + std::to_string(kMaxWorkBeats) + " beats";
        return false;
    };
    timeline.ticksPerBeat = kTicksPerQuarter;
    int beatType = 4;
    bool timeSeen = false, keySeen = false;
    CLinesMet linesMet; // the notes' and rests' lines hold the numbers met under until the end
    // A score with instruments beside the choir (horns, trumpets, timpani over a chorale):
    // the four parts named for the voices are the work, the others are left out.
    std::set<std::string> choir;
    int parts = 0;
    for (pugi::xml_node part : score.children("part")) {
        (void)part;
        ++parts;
    }
    if (parts > 4) {
        for (pugi::xml_node p : score.child("part-list").children("score-part")) {
            std::string name = p.child_value("part-name");
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (const char* voice : {"soprano", "sopran", "alto", "alt", "tenor", "bass", "bas",
                                      "сопрано", "альт", "тенор", "бас"})
                if (name == voice)
                    choir.insert(p.attribute("id").value());
        }
        if (choir.size() != 4)
            choir.clear();
    }
    int partIndex = 0;
    for (pugi::xml_node part : score.children("part")) {
        if (!choir.empty() && !choir.count(part.attribute("id").value()))
            continue;
        std::int64_t measureStart = 0;
        int divisions = 1;
        int measureIndex = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            ++measureIndex;
            if (partIndex == 0)
                timeline.bars.push_back(
                    {measureStart, ToInt(measure.attribute("number").value(), measureIndex)});
            std::int64_t cursor = 0, longest = 0, lastOnset = 0;
            // A duration in ticks: none for what is not a positive number, at most kMaxTick.
            const auto ticks = [&](const pugi::xml_node& duration) {
                const double d = ToDouble(duration.text()) * kTicksPerQuarter / divisions;
                if (!(d > 0))
                    return std::int64_t(0);
                return d >= double(kMaxTick) ? kMaxTick
                                             : static_cast<std::int64_t>(std::llround(d));
            };
            for (pugi::xml_node e : measure.children()) {
                const char* name = e.name();
                // The notes first: a score is mostly notes.
                if (Named(name, "note")) {
                    const CNoteParts fields = NoteParts(e);
                    if (fields.cue)
                        continue;
                    if (fields.grace) {
                        CFinding f;
                        f.check = ECheck::kGraceNote;
                        f.bar = ToInt(measure.attribute("number").value(), measureIndex);
                        f.beat = static_cast<int>(std::min<std::int64_t>(
                                     cursor / timeline.ticksPerBeat, kMaxWorkBeats)) +
                                 1;
                        work.findings.push_back(f);
                        continue;
                    }
                    const bool chord = fields.chord;
                    const std::int64_t onset = chord ? lastOnset : cursor;
                    const std::int64_t length = ticks(fields.duration);
                    if (!chord) {
                        lastOnset = cursor;
                        cursor += length;
                        longest = std::max(longest, cursor);
                        if (measureStart + cursor > kMaxTick)
                            return tooLong();
                    }
                    if (timeline.notes.size() + timeline.rests.size() >= kMaxWorkNotes) {
                        error = "too large to check: more than " + std::to_string(kMaxWorkNotes) +
                                " notes and rests";
                        return false;
                    }
                    const char* voiceText = fields.voice.text().get();
                    const int line = linesMet.Of(partIndex, ToInt(fields.staff.text().get(), 1),
                                                 ToInt(voiceText, 1), voiceText);
                    const std::int64_t start = measureStart + onset;
                    if (fields.rest) {
                        timeline.rests.push_back({start, start + length, line});
                        continue;
                    }
                    if (!fields.pitch)
                        continue; // unpitched
                    pugi::xml_node step, alterNode, octaveNode;
                    for (pugi::xml_node c = fields.pitch.first_child(); c; c = c.next_sibling()) {
                        const char* field = c.name();
                        if (!step && Named(field, "step"))
                            step = c;
                        else if (!alterNode && Named(field, "alter"))
                            alterNode = c;
                        else if (!octaveNode && Named(field, "octave"))
                            octaveNode = c;
                    }
                    const int letter = Letter(step.text().get()[0]);
                    if (letter < 0)
                        continue;
                    // Alterations and octaves far out of range only have to stay out of range.
                    const double alterValue = ToDouble(alterNode.text());
                    const int alter =
                        alterValue == alterValue
                            ? static_cast<int>(std::lround(std::clamp(alterValue, -12.0, 12.0)))
                            : 0;
                    const int octave = std::clamp(ToInt(octaveNode.text().get(), 4), -2, 12);
                    CTimedNote n;
                    n.start = start;
                    n.end = start + std::max<std::int64_t>(length, 1);
                    n.note.midi = 12 * (octave + 1) + kLetterPitch[letter] + alter;
                    n.note.letter = letter;
                    n.note.alter = std::clamp(alter, -2, 2);
                    n.line = line;
                    n.tiedFromBefore = fields.tieStop;
                    n.fermata = static_cast<bool>(fields.notations.child("fermata"));
                    if (n.note.midi < 0 || n.note.midi > 127)
                        continue;
                    timeline.notes.push_back(n);
                    if (fields.lyric)
                        timeline.symbols.push_back({start, fields.lyric});
                } else if (Named(name, "attributes")) {
                    if (pugi::xml_node d = e.child("divisions"))
                        divisions = std::max(1, ToInt(d.text().get(), 1));
                    if (pugi::xml_node key = e.child("key"); key && !keySeen) {
                        if (pugi::xml_node f = key.child("fifths")) {
                            keySeen = true;
                            work.fifths = std::clamp(ToInt(f.text().get(), 0), -7, 7);
                            const std::string_view mode = key.child("mode").text().get();
                            if (mode == "minor")
                                work.minor = true;
                            else if (mode == "major")
                                work.minor = false;
                        }
                    }
                    if (pugi::xml_node time = e.child("time"); time && !timeSeen) {
                        timeSeen = true;
                        const int beats = ToInt(time.child("beats").text().get(), 0);
                        beatType = ToInt(time.child("beat-type").text().get(), 4);
                        if (beats > 0 && beats <= 32)
                            work.beatsPerBar = beats;
                        if (beatType != 1 && beatType != 2 && beatType != 4 && beatType != 8 &&
                            beatType != 16)
                            beatType = 4;
                        timeline.ticksPerBeat = kTicksPerQuarter * 4 / beatType;
                    }
                } else if (Named(name, "backup")) {
                    cursor = std::max<std::int64_t>(0, cursor - ticks(e.child("duration")));
                } else if (Named(name, "forward")) {
                    cursor += ticks(e.child("duration"));
                    longest = std::max(longest, cursor);
                    if (measureStart + cursor > kMaxTick)
                        return tooLong();
                }
            }
            measureStart += longest;
            if (measureStart > kMaxTick)
                return tooLong();
        }
        ++partIndex;
    }
    if (timeline.notes.empty()) {
        error = "no notes in the score";
        return false;
    }

    // Number the lines top to bottom: parts in order, then staves, then voices; a line of rests
    // alone is none.
    std::vector<bool> sounds(linesMet.Size(), false);
    for (const CTimedNote& n : timeline.notes)
        sounds[std::size_t(n.line)] = true;
    const std::vector<int> order = linesMet.InScoreOrder(sounds, timeline.lines);
    for (CTimedNote& n : timeline.notes)
        n.line = order[std::size_t(n.line)];
    for (CTimedRest& r : timeline.rests)
        r.line = order[std::size_t(r.line)];
    timeline.beatsPerBar = work.beatsPerBar.value_or(2);
    return TimelineWithinLimits(timeline, "voices", error);
}

bool ReadMusicXmlText(std::string_view xml, CReadWork& work, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("not readable as XML: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
        return false;
    }
    CTimeline timeline;
    if (!MusicXmlTimeline(doc, timeline, work, error))
        return false;
    if (!ReduceToBeats(timeline, work))
        AssembleVerticals(timeline, work);
    return true;
}

const detail::CMxlApi* detail::MxlModule(std::string& reason) {
    return CModule::LoadApi<CMxlApi>("varto-mxl", "varto_mxl_api", reason);
}

bool ReadMxlBytes(std::string_view bytes, CReadWork& work, std::string& error) {
    const detail::CMxlApi* mxl = detail::MxlModule(error);
    if (!mxl) {
        error = "cannot read compressed MusicXML files here: " + error;
        return false;
    }
    std::string xml;
    if (!mxl->extractScore(bytes, xml, error))
        return false;
    return ReadMusicXmlText(xml, work, error);
}

} // namespace varto
