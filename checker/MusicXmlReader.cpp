// MusicXML, plain and compressed, as notation programs write it.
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

bool HasTieStop(const pugi::xml_node& note) {
    for (pugi::xml_node tie : note.children("tie"))
        if (std::string_view(tie.attribute("type").value()) == "stop")
            return true;
    for (pugi::xml_node notations : note.children("notations"))
        for (pugi::xml_node tied : notations.children("tied"))
            if (std::string_view(tied.attribute("type").value()) == "stop")
                return true;
    return false;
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

} // namespace

bool ReadMusicXmlText(std::string_view xml, CReadWork& work, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("not readable as XML: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
        return false;
    }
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
    CTimeline timeline;
    timeline.ticksPerBeat = kTicksPerQuarter;
    int beatType = 4;
    bool timeSeen = false, keySeen = false;
    std::map<CLineKey, std::vector<std::size_t>> lineNotes, lineRests; // indexes, line unknown yet
    std::vector<CLineKey> noteLine, restLine;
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
            const auto ticks = [&](const pugi::xml_node& node) {
                const double d =
                    node.child("duration").text().as_double(0) * kTicksPerQuarter / divisions;
                if (!(d > 0))
                    return std::int64_t(0);
                return d >= double(kMaxTick) ? kMaxTick
                                             : static_cast<std::int64_t>(std::llround(d));
            };
            for (pugi::xml_node e : measure.children()) {
                const std::string_view name = e.name();
                if (name == "attributes") {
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
                } else if (name == "backup") {
                    cursor = std::max<std::int64_t>(0, cursor - ticks(e));
                } else if (name == "forward") {
                    cursor += ticks(e);
                    longest = std::max(longest, cursor);
                    if (measureStart + cursor > kMaxTick)
                        return tooLong();
                } else if (name == "note") {
                    if (e.child("cue"))
                        continue;
                    if (e.child("grace")) {
                        CFinding f;
                        f.check = ECheck::kGraceNote;
                        f.bar = ToInt(measure.attribute("number").value(), measureIndex);
                        f.beat = static_cast<int>(std::min<std::int64_t>(
                                     cursor / timeline.ticksPerBeat, kMaxWorkBeats)) +
                                 1;
                        work.findings.push_back(f);
                        continue;
                    }
                    const bool chord = e.child("chord");
                    const std::int64_t onset = chord ? lastOnset : cursor;
                    const std::int64_t length = ticks(e);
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
                    CLineKey line{partIndex, ToInt(e.child("staff").text().get(), 1),
                                  ToInt(e.child("voice").text().get(), 1),
                                  e.child("voice").text().get()};
                    const std::int64_t start = measureStart + onset;
                    if (e.child("rest")) {
                        timeline.rests.push_back({start, start + length, 0});
                        restLine.push_back(line);
                        continue;
                    }
                    const pugi::xml_node pitch = e.child("pitch");
                    if (!pitch)
                        continue; // unpitched
                    const int letter = Letter(pitch.child("step").text().get()[0]);
                    if (letter < 0)
                        continue;
                    // Alterations and octaves far out of range only have to stay out of range.
                    const double alterValue = pitch.child("alter").text().as_double(0);
                    const int alter =
                        alterValue == alterValue
                            ? static_cast<int>(std::lround(std::clamp(alterValue, -12.0, 12.0)))
                            : 0;
                    const int octave =
                        std::clamp(ToInt(pitch.child("octave").text().get(), 4), -2, 12);
                    CTimedNote n;
                    n.start = start;
                    n.end = start + std::max<std::int64_t>(length, 1);
                    n.note.midi = 12 * (octave + 1) + kLetterPitch[letter] + alter;
                    n.note.letter = letter;
                    n.note.alter = std::clamp(alter, -2, 2);
                    n.tiedFromBefore = HasTieStop(e);
                    n.fermata = static_cast<bool>(e.child("notations").child("fermata"));
                    if (n.note.midi < 0 || n.note.midi > 127)
                        continue;
                    timeline.notes.push_back(n);
                    noteLine.push_back(line);
                    for (pugi::xml_node lyric : e.children("lyric"))
                        if (const char* text = lyric.child("text").text().get(); *text) {
                            timeline.symbols.push_back({start, text});
                            break;
                        }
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

    // Number the lines top to bottom: parts in order, then staves, then voices.
    std::map<CLineKey, int> lines;
    for (const CLineKey& k : noteLine)
        lines.emplace(k, 0);
    int next = 0;
    for (auto& [k, id] : lines)
        id = next++;
    timeline.lines = next;
    for (std::size_t i = 0; i < timeline.notes.size(); ++i)
        timeline.notes[i].line = lines[noteLine[i]];
    for (std::size_t i = 0; i < timeline.rests.size(); ++i) {
        const auto it = lines.find(restLine[i]);
        timeline.rests[i].line = it == lines.end() ? -1 : it->second;
    }
    timeline.beatsPerBar = work.beatsPerBar.value_or(2);
    if (!TimelineWithinLimits(timeline, "voices", error))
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
