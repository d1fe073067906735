/*
 * Turns a chord score into MusicXML text and writes it to a file. The text grows in one
 * CXmlWriter: first the header, then each bar with its four voices one after another, the time
 * position set back to the bar's start between them. The overloads that take chords build a CScore
 * from the settings and hand it to the overloads that take a score. The file writers report a
 * failure, exceptions included, through `error` and a false result.
 */
#include "output/MusicXml.h"
#include "model/Settings.h"

#include "output/Instruments.h"
#include "output/MidiMessage.h"
#include "output/Score.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace varto {

namespace {

// The four voices as the score writes them, in the order they are written in each bar.
struct CVoiceLine {
    int voice;  // voice index: 0 bass .. 3 soprano
    int number; // the MusicXML voice number
    int staff;  // 1 treble, 2 bass
    const char* stem;
    bool leadsStaff; // the staff's upper voice, whose rests are shown
};
// BuildMusicXml walks this table in order for each bar and sets the time back before every entry
// but the first. `voice` indexes the chord's voices from the bass up, while `number` counts from
// the soprano down, so the two must not be mixed up.
constexpr std::array<CVoiceLine, 4> kLines = {{
    {3, 1, 1, "up", true},
    {2, 2, 1, "down", false},
    {1, 3, 2, "up", true},
    {0, 4, 2, "down", false},
}};

// The accidental element's value for an alteration -2..+2.
constexpr std::array<const char*, 5> kAccidentalNames = {"flat-flat", "flat", "natural", "sharp",
                                                         "double-sharp"};

// Page layout in tenths of a staff space (40 tenths = 7 mm): A4 portrait.
constexpr int kPageWidth = 1200;
constexpr int kPageHeight = 1697;
constexpr int kMargin = 80;

// Collects the document as indented lines. It does not track open elements: the caller writes each
// closing tag and passes the depth itself. Line takes its text as finished markup, so free text
// has to go through Element, Attr or XmlEscape first.
class CXmlWriter {
public:
    void Line(int depth, const std::string& text) {
        m_out.append(static_cast<std::size_t>(2 * depth), ' ');
        m_out += text;
        m_out += '\n';
    }
    // <name>escaped text</name>
    void Element(int depth, const std::string& name, const std::string& text) {
        Line(depth, "<" + name + ">" + XmlEscape(text) + "</" + name + ">");
    }
    // A reference to the writer's own buffer, so that BuildMusicXml can move the finished text out
    // instead of copying it.
    std::string& Text() { return m_out; }

private:
    std::string m_out;
};

// The result includes the surrounding quotes, so callers put it straight after the equals sign.
std::string Attr(const std::string& value) {
    std::string quoted(1, '"');
    quoted += XmlEscape(value);
    quoted += '"';
    return quoted;
}

void WriteHeader(CXmlWriter& w, const CScore& score, const CExportSettings& s) {
    const std::string title = ExportTitle(s);
    const std::string subtitle = ExportSubtitle(s, score.key);
    w.Line(0, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    w.Line(0, R"(<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN" )"
              R"("http://www.musicxml.org/dtds/partwise.dtd">)");
    w.Line(0, R"(<score-partwise version="4.0">)");
    // Notation programs show the work title as the title and the work number as the subtitle.
    w.Line(1, "<work>");
    // MusicXML fixes the order of elements here: the number has to come before the title.
    w.Element(2, "work-number", subtitle);
    w.Element(2, "work-title", title);
    w.Line(1, "</work>");
    w.Line(1, "<identification>");
    w.Line(2, R"(<creator type="composer">Varto</creator>)");
    w.Line(2, "<encoding>");
    w.Element(3, "software", "Varto");
    w.Line(3, R"(<supports element="accidental" type="yes"/>)");
    w.Line(3, R"(<supports element="stem" type="yes"/>)");
    w.Line(3, R"(<supports element="print" type="no"/>)");
    w.Line(2, "</encoding>");
    w.Line(2, "<miscellaneous>");
    const auto field = [&](const char* name, const std::string& value) {
        w.Line(3, "<miscellaneous-field name=" + Attr(name) + ">" + XmlEscape(value) +
                      "</miscellaneous-field>");
    };
    // Without a name the topic is given by its number counted from 1: topic 0 reads "1".
    field("topic", s.topicName.empty() ? std::to_string(s.topic + 1) : s.topicName);
    field("key", score.key.name);
    field("mode", score.key.minor ? "moll" : "dur");
    // MeterName takes an index that starts at two beats, so 3 beats ask for index 1.
    field("meter", MeterName(score.beats - 2));
    if (s.seed)
        field("seed", std::to_string(*s.seed));
    field("tempo", std::to_string(s.voices.tempo));
    // Only the outer voices, 0 and 3, can be named as given; with any other value the field is
    // left out.
    if (s.givenVoice == 0 || s.givenVoice == 3)
        field("given", s.givenVoice == 0 ? "bass" : "soprano");
    w.Line(2, "</miscellaneous>");
    w.Line(1, "</identification>");

    w.Line(1, "<defaults>");
    w.Line(2, "<scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>");
    w.Line(2, "<page-layout>");
    w.Line(3, "<page-height>" + std::to_string(kPageHeight) + "</page-height>");
    w.Line(3, "<page-width>" + std::to_string(kPageWidth) + "</page-width>");
    const std::string m = std::to_string(kMargin);
    w.Line(3, "<page-margins type=\"both\"><left-margin>" + m + "</left-margin><right-margin>" + m +
                  "</right-margin><top-margin>" + m + "</top-margin><bottom-margin>" + m +
                  "</bottom-margin></page-margins>");
    w.Line(2, "</page-layout>");
    w.Line(1, "</defaults>");

    w.Line(1, "<part-list>");
    w.Line(2, R"(<score-part id="P1">)");
    w.Element(3, "part-name", ChoirPartName(s.language));
    // One instrument for the part: the soprano's, which carries the tune.
    const int program = kProgramSetting.Clamp(s.voices.programs[3]);
    w.Line(3, R"(<score-instrument id="P1-I1">)");
    w.Element(4, "instrument-name", kInstrumentNames[program]);
    w.Line(3, "</score-instrument>");
    w.Line(3, R"(<midi-instrument id="P1-I1">)");
    w.Line(4, "<midi-channel>1</midi-channel>");
    // MusicXML counts MIDI programs from 1, the settings from 0: program 0 is written as 1.
    w.Line(4, "<midi-program>" + std::to_string(program + 1) + "</midi-program>");
    w.Line(3, "</midi-instrument>");
    w.Line(2, "</score-part>");
    w.Line(1, "</part-list>");
}

void WriteAttributes(CXmlWriter& w, const CScore& score, const CExportSettings& s) {
    w.Line(3, "<attributes>");
    // One division per quarter makes every chord last one unit. The durations of notes and rests
    // and the length of each backup rely on this value.
    w.Line(4, "<divisions>1</divisions>");
    w.Line(4, "<key><fifths>" + std::to_string(score.key.fifths) + "</fifths><mode>" +
                  (score.key.minor ? "minor" : "major") + "</mode></key>");
    w.Line(4, "<time><beats>" + std::to_string(score.beats) +
                  "</beats><beat-type>4</beat-type></time>");
    w.Line(4, "<staves>2</staves>");
    w.Line(4, R"(<clef number="1"><sign>G</sign><line>2</line></clef>)");
    w.Line(4, R"(<clef number="2"><sign>F</sign><line>4</line></clef>)");
    w.Line(3, "</attributes>");
    // The tempo as the playback keeps it: one chord, one quarter note, lasts the chord time
    // (tempo 30 sounds at 60000 / 1980 = 30.3 beats a minute, tempo 400 at 500). The mark
    // shows it rounded, the sound carries it exactly.
    char tempo[32];
    // The floating-point numerator keeps the fraction. Tempo 120 gives 1000 / 120 = 8, a chord
    // time of 8 * 60 = 480 ms, and so 125 beats a minute; tempo 30 gives 1980 ms and the text
    // "30.303".
    std::snprintf(tempo, sizeof tempo, "%.6g", 60000.0 / ChordTimeMs(s.voices.tempo));
    w.Line(3, R"(<direction placement="above"><direction-type>)");
    w.Line(4, "<metronome><beat-unit>quarter</beat-unit><per-minute>" +
                  std::to_string(SoundingTempo(s.voices.tempo)) + "</per-minute></metronome>");
    w.Line(3, "</direction-type><sound tempo=\"" + std::string(tempo) + "\"/></direction>");
}

void WriteRest(CXmlWriter& w, const CVoiceLine& line) {
    // A lower voice's rest is hidden but still written: it takes up its beat, so the voice fills
    // the bar and the following backup lands on the bar's start.
    w.Line(3, line.leadsStaff ? "<note>" : R"(<note print-object="no">)");
    w.Line(4, "<rest/>");
    w.Line(4, "<duration>1</duration>");
    w.Line(4, "<voice>" + std::to_string(line.number) + "</voice>");
    w.Line(4, "<type>quarter</type>");
    w.Line(4, "<staff>" + std::to_string(line.staff) + "</staff>");
    w.Line(3, "</note>");
}

void WriteNote(CXmlWriter& w, const CVoiceLine& line, const CScoreNote& written,
               const std::string* lyric) {
    const CSpelledNote& note = written.note;
    const int sign = written.sign;
    // The children of a note follow the order MusicXML prescribes: pitch, duration, voice, type,
    // accidental, stem, staff, lyric. A new element has to go in at its proper place.
    w.Line(3, "<note>");
    // The letter is an index from 0 (C) to 6 (B).
    std::string pitch = "<pitch><step>" + std::string(1, "CDEFGAB"[note.letter]) + "</step>";
    if (note.alter != 0)
        pitch += "<alter>" + std::to_string(note.alter) + "</alter>";
    pitch += "<octave>" + std::to_string(note.octave) + "</octave></pitch>";
    w.Line(4, pitch);
    w.Line(4, "<duration>1</duration>");
    w.Line(4, "<voice>" + std::to_string(line.number) + "</voice>");
    w.Line(4, "<type>quarter</type>");
    // The alteration in the pitch tells what sounds, this element what is printed. An F sharp that
    // the key signature already covers has an alter of 1 and no sign. kNoSign must be ruled out
    // before the lookup, where adding 2 turns -2..+2 into 0..4: a sharp, 1, reads entry 3.
    if (sign != CAccidentalTracker::kNoSign)
        w.Element(4, "accidental", kAccidentalNames[static_cast<std::size_t>(sign + 2)]);
    w.Element(4, "stem", line.stem);
    w.Line(4, "<staff>" + std::to_string(line.staff) + "</staff>");
    // Only the bass line gets a symbol to print; the other voices pass null. An empty symbol
    // writes no lyric element.
    if (lyric && !lyric->empty()) {
        w.Line(4, R"(<lyric number="1" placement="below">)");
        w.Line(5, "<syllabic>single</syllabic>");
        w.Element(5, "text", *lyric);
        w.Line(4, "</lyric>");
    }
    w.Line(3, "</note>");
}

} // namespace

// Works byte by byte, which suits UTF-8: the characters to escape are all ASCII, and no byte of a
// longer sequence can be mistaken for one.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out += ch;
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would compare as negative,
            // and every Cyrillic letter would be dropped.
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F)
                out += ch;
        }
    }
    return out;
}

std::string BuildMusicXml(const CScore& score, const CExportSettings& settings) {
    CXmlWriter w;
    WriteHeader(w, score, settings);

    const int beats = score.beats;
    const std::size_t n = score.chords.size();
    // The symbols are built once and kept for the whole run, because WriteNote receives pointers
    // into this vector.
    std::vector<std::string> symbols;
    symbols.reserve(n);
    for (const CScoreChord& chord : score.chords)
        symbols.push_back(chord.symbol.Text());

    w.Line(1, R"(<part id="P1">)");
    const int bars = score.Bars();
    for (int bar = 0; bar < bars; ++bar) {
        w.Line(2, "<measure number=\"" + std::to_string(bar + 1) + "\">");
        // Key, meter, clefs and tempo stand in the first bar only and hold for the rest of the
        // piece.
        if (bar == 0)
            WriteAttributes(w, score, settings);
        const std::size_t first = static_cast<std::size_t>(bar * beats);
        for (std::size_t l = 0; l < kLines.size(); ++l) {
            const CVoiceLine& line = kLines[l];
            // Each voice moves the time position on by a whole bar, so the next one must first go
            // back by the same number of units. Without this the voices would follow one another
            // instead of sounding together.
            if (l > 0)
                w.Line(3, "<backup><duration>" + std::to_string(beats) + "</duration></backup>");
            for (int b = 0; b < beats; ++b) {
                const std::size_t i = first + static_cast<std::size_t>(b);
                const CScoreNote* note =
                    i < n ? &score.chords[i].voices[static_cast<std::size_t>(line.voice)] : nullptr;
                // A rest stands for a voice absent from its chord and for a beat past the last
                // chord. With 7 chords in bars of 3, the third bar covers indexes 6 to 8, and 7
                // and 8 become rests. The symbol is read only for a note that exists, so its index
                // stays below n.
                if (!note || !note->present)
                    WriteRest(w, line);
                else
                    WriteNote(w, line, *note, line.voice == 0 ? &symbols[i] : nullptr);
            }
        }
        if (bar + 1 == bars)
            w.Line(3, R"(<barline location="right"><bar-style>light-heavy</bar-style></barline>)");
        w.Line(2, "</measure>");
    }
    w.Line(1, "</part>");
    w.Line(0, "</score-partwise>");
    // Text() returns a reference, so without the move the whole document would be copied.
    return std::move(w.Text());
}

// Any nonzero mode is passed to SpellKey as true.
std::string BuildMusicXml(const std::vector<CChord>& chords, const CExportSettings& settings) {
    return BuildMusicXml(
        BuildScore(chords, SpellKey(settings.key, settings.mode != 0), settings.meter), settings);
}

bool WriteMusicXmlFile(const std::string& path, const CScore& score,
                       const CExportSettings& settings, std::string& error) {
    // The text is complete before WriteFileAtomically is called, so an exception while building it
    // leaves the file at `path` untouched. Whatever is thrown is reported as lack of memory.
    try {
        return WriteFileAtomically(path, BuildMusicXml(score, settings), error);
    } catch (...) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
}

bool WriteMusicXmlFile(const std::string& path, const std::vector<CChord>& chords,
                       const CExportSettings& settings, std::string& error) {
    // BuildScore runs here, before the other overload and its own handler are entered, so an
    // exception from it has to be caught at this level too.
    try {
        return WriteMusicXmlFile(
            path, BuildScore(chords, SpellKey(settings.key, settings.mode != 0), settings.meter),
            settings, error);
    } catch (...) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
}

} // namespace varto
