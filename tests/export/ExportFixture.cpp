// export_fixture: writes a seeded progression as progression.mid and progression.musicxml in a
// folder, with expected.json listing what the files must hold, for the checks that read them
// back with other programs.
//
//   export_fixture --out DIR [--seed N] [--key 0..11] [--key-name Ges] [--mode 0|1]
//                  [--meter 0|1] [--length N]
//                  [--tempo N] [--programs B,T,A,S] [--velocities B,T,A,S]
//                  [--compose --topic 1..12] [--topic-name TEXT]
//
// Without --compose the chords are drawn one by one with CChord::Randomize (every kind of chord
// and alteration, no voice leading); with it the composer makes a whole exercise. --key-name
// writes the key as named (Ges dur rather than Fis dur); without it the key with fewer
// accidentals is taken.
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/MidiFile.h"
#include "output/MidiMessage.h"
#include "output/MusicXml.h"
#include "output/Notation.h"
#include "output/Playback.h"
#include "output/Score.h"
#include "output/Spelling.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace varto;

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            // The cast in the test above matters: where char is signed, UTF-8 bytes from 0x80 up
            // are negative and would otherwise be taken for control characters. An escape is six
            // characters and a terminator, so eight bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The caller vouches that values holds at least n items. With n of 0 the result is "[]".
template <typename T> std::string JsonList(const T* values, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

// Reads four integers with one separator character between them, as in "0,40,41,42"; no separator
// is looked for after the fourth. The numbers go straight into out, so a failed call may have
// changed some of them, and main stops at once in that case.
bool ParseFour(const char* text, int (&out)[4]) {
    std::istringstream in(text);
    char comma = 0;
    for (int i = 0; i < 4; ++i)
        if (!(in >> out[i]) || (i < 3 && !(in >> comma)))
            return false;
    return true;
}

// Gives 2 for a bad command line, so that callers can tell it from the 1 that main returns when an
// export cannot be written.
int Usage(const char* why) {
    std::cerr << "export_fixture: " << why << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::uint32_t seed = 1;
    int length = 12;
    bool compose = false;
    CExportSettings s;
    s.seed = seed;
    std::string keyName;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // v only looks at the following argument and is null at the last one; next() is what
        // consumes it by moving i. Each branch that takes a value must call next() exactly once,
        // or the value would be read as an option in the next round.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto next = [&]() -> const char* {
            ++i;
            return v;
        };
        // Tested before the check for a missing value because this option takes none and may stand
        // last.
        if (a == "--compose") {
            compose = true;
        } else if (!v) {
            return Usage(("missing value of " + a).c_str());
        } else if (a == "--out") {
            out = next();
        } else if (a == "--seed") {
            seed = static_cast<std::uint32_t>(std::strtoul(next(), nullptr, 10));
            s.seed = seed;
        } else if (a == "--key") {
            s.key = std::atoi(next());
        } else if (a == "--key-name") {
            keyName = next();
        } else if (a == "--mode") {
            s.mode = std::atoi(next());
        } else if (a == "--meter") {
            s.meter = std::atoi(next());
        } else if (a == "--length") {
            length = std::atoi(next());
        } else if (a == "--tempo") {
            s.voices.tempo = std::atoi(next());
        } else if (a == "--topic") {
            // Topics count from 1 on the command line and from 0 in the settings: --topic 1 stores
            // 0.
            s.topic = std::atoi(next()) - 1;
        } else if (a == "--topic-name") {
            s.topicName = next();
        } else if (a == "--programs") {
            if (!ParseFour(next(), s.voices.programs))
                return Usage("--programs takes four numbers");
        } else if (a == "--velocities") {
            if (!ParseFour(next(), s.voices.velocities))
                return Usage("--velocities takes four numbers");
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (out.empty())
        return Usage("--out DIR is required");

    std::vector<CChord> chords;
    // Seeding has to come before both branches, so that the same seed and options give the same
    // chords again.
    Srand(seed);
    if (compose) {
        CHarmonyCore core;
        core.m_nTopic = s.topic;
        core.m_nKey = s.key;
        core.m_nMode = s.mode;
        core.m_nMeter = s.meter;
        core.m_nLength = static_cast<std::int16_t>(length);
        core.ComposeProgression();
        chords = core.m_progression;
    } else {
        chords.resize(static_cast<std::size_t>(length));
        for (CChord& c : chords) {
            c.m_tonic = static_cast<std::int16_t>(s.key);
            // Any non-zero mode counts as minor here, as it does for the key spelling and the
            // "mode" field further down.
            c.m_minor = s.mode ? 1 : 0;
            c.Randomize();
        }
    }

    // named is null both when no name was given and when the name is unknown, which is why the
    // check below looks at keyName as well.
    const CKeySpelling* named = keyName.empty() ? nullptr : KeyNamed(keyName, s.mode != 0);
    // The chords are already built on --key, so a name may only choose how that tonic is written:
    // Ges goes with --key 6 and is refused with any other.
    if (!keyName.empty() && (!named || named->Tonic() != s.key))
        return Usage("--key-name does not name the tonic of --key");
    // Both writers and the spelled notes in expected.json use this one score, so they share the
    // same key and bar layout.
    const CScore score = BuildScore(chords, named ? *named : SpellKey(s.key, s.mode != 0), s.meter);
    std::string error;
    // The second writer runs only if the first succeeded, so error holds the reason of the first
    // failure.
    if (!WriteMidiFile(out + "/progression.mid", score, s, error) ||
        !WriteMusicXmlFile(out + "/progression.musicxml", score, s, error)) {
        std::cerr << "export_fixture: " << error << "\n";
        return 1;
    }

    // What the playback sends for the same chords, on a clock that the waits move on.
    std::uint32_t clock = 0;
    // The device and hooks.tick read the same counter that hooks.wait advances. All three hold it
    // by reference, so it must outlive the playback, and the recorded times depend on the
    // requested waits, not on the speed of the machine.
    CRecordingMidiOut device([&] { return clock; });
    CPlaybackHooks hooks;
    hooks.tick = [&] { return clock; };
    hooks.wait = [&](std::uint32_t ms) { clock += ms; };
    const bool stop = false;
    PlayProgression(device, chords, BuildSequenceText(chords).text, s.voices, stop, hooks);

    // Taken from the score, not from the options, because the name can differ from the one asked
    // for: Des in minor is written as cis moll.
    const CKeySpelling& key = score.key;
    const CMidiTiming timing = MidiTimingForTempo(s.voices.tempo);
    std::ostringstream j;
    // The meter is an index, so beats is meter + 2: 0 gives two beats in a bar and 1 gives three.
    j << "{\"title\":" << JsonString(ExportTitle(s))
      << ",\"subtitle\":" << JsonString(ExportSubtitle(s, key))
      << ",\"key\":" << JsonString(key.name) << ",\"fifths\":" << key.fifths
      << ",\"mode\":" << JsonString(s.mode ? "minor" : "major") << ",\"beats\":" << s.meter + 2
      << ",\"beatUnit\":" << timing.beatUnit << ",\"chordMs\":" << ChordTimeMs(s.voices.tempo)
      << ",\"soundingTempo\":" << SoundingTempo(s.voices.tempo)
      << ",\"ticksPerChord\":" << timing.ticksPerChord
      << ",\"microsPerQuarter\":" << timing.microsPerQuarter
      << ",\"programs\":" << JsonList(s.voices.programs, 4)
      << ",\"velocities\":" << JsonList(s.voices.velocities, 4) << ",\"playback\":[";
    // [time, -1] for a reset, [time, status, data1, data2] for a message.
    for (std::size_t i = 0; i < device.Events().size(); ++i) {
        const CRecordedEvent& e = device.Events()[i];
        // A message is packed with its status in the lowest byte and the data bytes above it:
        // 0x643C90 is listed as 144, 60, 100.
        j << (i ? "," : "") << "[" << e.time;
        if (e.reset)
            j << ",-1]";
        else
            j << "," << (e.word & 0xFF) << "," << (e.word >> 8 & 0xFF) << ","
              << (e.word >> 16 & 0xFF) << "]";
    }
    j << "],\"chords\":[";
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const CChord& c = chords[i];
        // notes holds the sounding numbers and spelled the written form of the same voices, both
        // from bass (0) to soprano (3), so a reader can check one against the other.
        int notes[4];
        std::string spelled = "[";
        for (int v = 0; v < 4; ++v) {
            notes[v] = c.GetNote(static_cast<std::int16_t>(v));
            const CSpelledNote& n = score.chords[i].voices[static_cast<std::size_t>(v)].note;
            // letter counts from C as 0 to B as 6 and indexes the literal directly, so it must
            // stay in that range. Letter 4 with alter 1 and octave 3 becomes ["G",1,3]. The
            // std::string around the comma makes the + signs join text; two plain literals could
            // not be added.
            spelled += std::string(v ? "," : "") + "[\"" + "CDEFGAB"[n.letter] + "\"," +
                       std::to_string(n.alter) + "," + std::to_string(n.octave) + "]";
        }
        // Passing a single chord to the sequence text gives that chord's symbol by itself.
        j << (i ? "," : "") << "{\"symbol\":" << JsonString(BuildSequenceText(&c, 1).text)
          << ",\"notes\":" << JsonList(notes, 4) << ",\"spelled\":" << spelled << "]}";
    }
    j << "]}\n";
    // Written last, so a run that fails in the options or the exports does not produce a new
    // expected.json.
    std::ofstream(out + "/expected.json") << j.str();
    return 0;
}
