"""The exported files read back by other programs, as a user's tools would read them.

export_fixture (its path in VARTO_EXPORT_FIXTURE) writes a progression as MIDI and MusicXML and
lists in expected.json the chords, their spelled notes and the messages that the playback sends
for them. Then:
  - mido reads the MIDI file: the notes, channels, programs, velocities and times must be those
    of the playback, the degree symbols its markers and lyrics;
  - xml.etree reads the MusicXML file: every note of every voice, spelled, on its staff, with its
    stem, the symbols as lyrics under the bass, the key, the meter and the settings;
  - MuseScore 3 converts the MusicXML file to PDF and PNG without an error, and its own MusicXML
    export of what it read still holds every note on its staff and every symbol.
Each check skips, saying why, where its program is not installed.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from unittest_main import lacks

try:
    import mido
except ImportError:  # pragma: no cover - depends on the machine
    mido = None

FIXTURE = os.environ.get("VARTO_EXPORT_FIXTURE")
MUSESCORE = shutil.which("musescore3") or shutil.which("mscore3")

LETTER_PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
ACCIDENTAL_ALTER = {"flat-flat": -2, "flat": -1, "natural": 0, "sharp": 1, "double-sharp": 2}
SHARP_ORDER = "FCGDAEB"
# mido's names of the key signatures, by the number of fifths.
MIDO_MAJOR = {-7: "Cb", -6: "Gb", -5: "Db", -4: "Ab", -3: "Eb", -2: "Bb", -1: "F", 0: "C",
              1: "G", 2: "D", 3: "A", 4: "E", 5: "B", 6: "F#", 7: "C#"}
MIDO_MINOR = {-7: "Abm", -6: "Ebm", -5: "Bbm", -4: "Fm", -3: "Cm", -2: "Gm", -1: "Dm", 0: "Am",
              1: "Em", 2: "Bm", 3: "F#m", 4: "C#m", 5: "G#m", 6: "D#m", 7: "A#m"}
# MusicXML voice number -> voice index (0 bass .. 3 soprano), staff and stem.
VOICES = {"1": (3, "1", "up"), "2": (2, "1", "down"), "3": (1, "2", "up"), "4": (0, "2", "down")}

CASES = {
    "es_moll_3_4": ["--seed", "5", "--key", "3", "--mode", "1", "--meter", "1", "--length", "16"],
    "des_dur": ["--seed", "11", "--key", "1", "--mode", "0", "--length", "15"],
    "gis_moll": ["--seed", "12", "--key", "8", "--mode", "1", "--length", "13"],
    "fis_dur_own_sound": ["--seed", "3", "--key", "6", "--mode", "0", "--meter", "1",
                          "--length", "10", "--tempo", "70", "--programs", "32,42,41,40",
                          "--velocities", "90,100,110,120"],
    "tempo_1": ["--seed", "8", "--key", "9", "--mode", "1", "--length", "5", "--tempo", "1"],
    "composed": ["--compose", "--topic", "12", "--seed", "77", "--key", "10", "--mode", "1",
                 "--length", "40", "--topic-name", "12 - Полная диатоника"],
    "escaped_title": ["--seed", "2", "--length", "3", "--topic-name", 'Тема <&> "x" \'y\''],
    # The keys as named: the other spelling of each pair, and a tempo that sounds faster.
    "ges_dur": ["--seed", "21", "--key", "6", "--key-name", "Ges", "--mode", "0", "--length", "14",
                "--tempo", "400"],
    "dis_moll": ["--seed", "22", "--key", "3", "--key-name", "Dis", "--mode", "1", "--length", "14"],
    "cis_dur": ["--seed", "23", "--key", "1", "--key-name", "Cis", "--mode", "0", "--length", "12"],
    "as_moll": ["--seed", "24", "--key", "8", "--key-name", "As", "--mode", "1", "--length", "12"],
    "ais_moll": ["--seed", "25", "--key", "10", "--key-name", "Ais", "--mode", "1", "--length", "12"],
}

UTF8_BOM = b"\xef\xbb\xbf"


def smf_text(test, text):
    """A MIDI text event as mido gives it (bytes as Latin-1), read as its UTF-8: marked by a byte
    order mark when it holds more than ASCII."""
    raw = text.encode("latin-1")
    if any(b >= 0x80 for b in raw):
        test.assertTrue(raw.startswith(UTF8_BOM), raw)
        raw = raw[len(UTF8_BOM):]
    return raw.decode("utf-8")


def midi_of(step, alter, octave):
    return 12 * (octave + 1) + LETTER_PITCH[step] + alter


def signature_alter(fifths, step):
    if fifths > 0 and step in SHARP_ORDER[:fifths]:
        return 1
    if fifths < 0 and step in SHARP_ORDER[::-1][:-fifths]:
        return -1
    return 0


class Exported:
    """One fixture run: its folder, its expectations and its two files."""

    def __init__(self, name, args, root):
        self.name = name
        self.dir = os.path.join(root, name)
        os.makedirs(self.dir)
        subprocess.run([FIXTURE, "--out", self.dir] + args, check=True, timeout=120)
        with open(os.path.join(self.dir, "expected.json"), encoding="utf-8") as f:
            self.expected = json.load(f)
        self.midi = os.path.join(self.dir, "progression.mid")
        self.xml = os.path.join(self.dir, "progression.musicxml")


class ExportedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not FIXTURE:
            raise unittest.SkipTest("VARTO_EXPORT_FIXTURE is not set: run these through ctest")
        cls.root = tempfile.mkdtemp(prefix="varto-export-")
        cls.runs = [Exported(name, args, cls.root) for name, args in CASES.items()]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_fixture_writes_only_its_files(self):
        for run in self.runs:
            self.assertEqual(sorted(os.listdir(run.dir)),
                             ["expected.json", "progression.mid", "progression.musicxml"])

    # --- MIDI, read by mido ------------------------------------------------------------------

    def test_midi_plays_as_the_playback(self):
        if mido is None:
            self.skipTest(lacks("python3-mido"))
        for run in self.runs:
            with self.subTest(run.name):
                self.check_midi(run)

    def check_midi(self, run):
        e = run.expected
        f = mido.MidiFile(run.midi)
        self.assertEqual(f.type, 1)
        self.assertEqual(f.ticks_per_beat, 480)
        self.assertEqual(len(f.tracks), 5)

        # What mido plays, in seconds: programs, notes with their start and end, and texts.
        programs, notes, sounding, markers, lyrics = {}, [], {}, [], []
        now = 0.0
        for msg in f:  # all tracks merged, times in seconds after the tempo
            now += msg.time
            if msg.type == "program_change":
                self.assertNotIn(msg.channel, programs)
                programs[msg.channel] = msg.program
            elif msg.type == "note_on" and msg.velocity > 0:
                sounding[(msg.channel, msg.note)] = (now, msg.velocity)
            elif msg.type in ("note_off", "note_on"):
                start, velocity = sounding.pop((msg.channel, msg.note))
                notes.append((round(start * 1000, 3), round(now * 1000, 3), msg.channel,
                              msg.note, velocity))
            elif msg.type == "marker":
                markers.append((round(now * 1000, 3), msg.text))
            elif msg.type == "lyrics":
                lyrics.append((round(now * 1000, 3), msg.text))
            elif msg.type == "set_tempo":
                self.assertEqual(msg.tempo, e["microsPerQuarter"])
            elif msg.type == "time_signature":
                self.assertEqual((msg.numerator, msg.denominator), (e["beats"], e["beatUnit"]))
            elif msg.type == "key_signature":
                names = MIDO_MINOR if e["mode"] == "minor" else MIDO_MAJOR
                self.assertEqual(msg.key, names[e["fifths"]])
        self.assertEqual(sounding, {})

        # What the playback sent: a note sounds from its note-on to the next device reset.
        want_programs, want_notes, held = {}, [], []
        for event in e["playback"]:
            time = event[0]
            if event[1] == -1:
                want_notes += [(s, float(time), c, n, v) for (s, c, n, v) in held]
                held = []
            elif event[1] & 0xF0 == 0xC0:
                want_programs[event[1] & 0x0F] = event[2]
            elif event[1] & 0xF0 == 0x90:
                held.append((float(time), event[1] & 0x0F, event[2], event[3]))
        self.assertEqual(held, [])
        self.assertEqual(programs, want_programs)
        self.assertEqual(sorted(notes), sorted(want_notes))
        self.assertEqual(len(notes), 4 * len(e["chords"]))

        # The symbols, at the start of their chords; SMF text is bytes, ours UTF-8.
        symbols = [(float(i * e["chordMs"]), c["symbol"]) for i, c in enumerate(e["chords"])]
        utf8 = [(t, smf_text(self, s)) for t, s in markers]
        self.assertEqual(utf8, symbols)
        self.assertEqual([(t, smf_text(self, s)) for t, s in lyrics], symbols)

        names = [t.name for t in f.tracks]
        self.assertEqual(smf_text(self, names[0]), e["title"])
        self.assertEqual(names[1:], ["Soprano", "Alto", "Tenor", "Basso"])

    # --- MusicXML, read by xml.etree -----------------------------------------------------------

    def test_musicxml_holds_every_note_of_every_voice(self):
        for run in self.runs:
            with self.subTest(run.name):
                self.check_musicxml(run)

    def check_musicxml(self, run):
        e = run.expected
        root = ET.parse(run.xml).getroot()
        self.assertEqual(root.tag, "score-partwise")
        self.assertEqual(root.findtext("work/work-title"), e["title"])
        self.assertEqual(root.findtext("work/work-number"), e["subtitle"])
        misc = {f.get("name"): f.text for f in root.iter("miscellaneous-field")}
        self.assertEqual(misc["key"], e["key"])
        self.assertIn(misc["seed"], e["subtitle"])
        parts = root.findall("part")
        self.assertEqual(len(parts), 1)

        attributes = parts[0].find("measure/attributes")
        self.assertEqual(int(attributes.findtext("key/fifths")), e["fifths"])
        self.assertEqual(attributes.findtext("key/mode"), e["mode"])
        self.assertEqual(int(attributes.findtext("time/beats")), e["beats"])
        self.assertEqual(attributes.findtext("staves"), "2")
        clefs = {c.get("number"): c.findtext("sign") + c.findtext("line")
                 for c in attributes.findall("clef")}
        self.assertEqual(clefs, {"1": "G2", "2": "F4"})
        # The metronome mark is the tempo that sounds, the sound's tempo its exact value.
        direction = parts[0].find("measure/direction")
        self.assertEqual(int(direction.findtext("direction-type/metronome/per-minute")),
                         e["soundingTempo"])
        self.assertAlmostEqual(float(direction.find("sound").get("tempo")),
                               60000 / e["chordMs"], places=3)

        beats = e["beats"]
        voices = {v: [] for v in range(4)}
        lyrics = []
        measures = parts[0].findall("measure")
        self.assertEqual(len(measures), max(1, -(-len(e["chords"]) // beats)))
        for m, measure in enumerate(measures):
            # A reader's accidentals: a sign holds on its line or space to the end of the bar.
            in_force = {"1": {}, "2": {}}
            time = {v: m * beats for v in VOICES}
            for note in measure.findall("note"):
                number = note.findtext("voice")
                voice, staff, stem = VOICES[number]
                self.assertEqual(note.findtext("staff"), staff)
                onset = time[number]
                time[number] += int(note.findtext("duration"))
                if note.find("rest") is not None:
                    self.assertGreaterEqual(onset, len(e["chords"]), "a rest inside the chords")
                    continue
                self.assertEqual(note.findtext("stem"), stem)
                self.assertEqual(note.findtext("type"), "quarter")
                step = note.findtext("pitch/step")
                octave = int(note.findtext("pitch/octave"))
                alter = int(note.findtext("pitch/alter") or 0)
                sign = note.findtext("accidental")
                bar = in_force[staff]
                if sign is not None:
                    bar[(step, octave)] = ACCIDENTAL_ALTER[sign]
                read = bar.get((step, octave), signature_alter(e["fifths"], step))
                self.assertEqual(read, alter, f"bar {m + 1}: {step}{octave} reads wrongly")
                voices[voice].append((onset, [step, alter, octave], midi_of(step, alter, octave)))
                if voice == 0:
                    lyric = note.find("lyric")
                    lyrics.append(lyric.findtext("text") if lyric is not None else "")
            self.assertEqual(set(time.values()), {(m + 1) * beats}, f"bar {m + 1} is not full")

        for v in range(4):
            self.assertEqual([n[0] for n in voices[v]], list(range(len(e["chords"]))))
            self.assertEqual([n[1] for n in voices[v]], [c["spelled"][v] for c in e["chords"]])
            self.assertEqual([n[2] for n in voices[v]], [c["notes"][v] for c in e["chords"]])
        self.assertEqual(lyrics, [c["symbol"] for c in e["chords"]])

    # --- MuseScore 3 -----------------------------------------------------------------------------

    def musescore(self, source, target):
        # MuseScore keeps its settings and caches in the test's own folder, not the user's.
        home = os.path.join(self.root, "musescore-home")
        os.makedirs(home, mode=0o700, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home, XDG_RUNTIME_DIR=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        result = subprocess.run([MUSESCORE, "-o", target, source], env=env, capture_output=True,
                                text=True, timeout=300)
        log = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, log)
        complaints = [line for line in log.splitlines()
                      if "error" in line.lower() or "not a valid" in line.lower()]
        self.assertEqual(complaints, [], log)

    def test_musescore_engraves_and_reads_back_every_note(self):
        if not MUSESCORE:
            self.skipTest(lacks("MuseScore 3 (musescore3)"))
        for run in self.runs:
            with self.subTest(run.name):
                pdf = os.path.join(run.dir, "score.pdf")
                self.musescore(run.xml, pdf)
                with open(pdf, "rb") as f:
                    self.assertEqual(f.read(5), b"%PDF-")
                self.musescore(run.xml, os.path.join(run.dir, "score.png"))
                with open(os.path.join(run.dir, "score-1.png"), "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                again = os.path.join(run.dir, "again.musicxml")
                self.musescore(run.xml, again)
                self.check_read_back(run, again)

    def check_read_back(self, run, path):
        """MuseScore's own export: on each staff, at each beat, the notes of that chord."""
        e = run.expected
        part = ET.parse(path).getroot().find("part")
        found = {}  # (staff, beat) -> sorted MIDI notes
        lyrics = []
        divisions = 1
        start = 0.0
        for measure in part.findall("measure"):
            divisions = int(measure.findtext("attributes/divisions") or divisions)
            pos = longest = 0
            last_onset = 0
            for child in measure:
                if child.tag in ("backup", "forward"):
                    d = int(child.findtext("duration"))
                    pos += -d if child.tag == "backup" else d
                elif child.tag == "note":
                    onset = last_onset if child.find("chord") is not None else pos
                    if child.find("chord") is None:
                        pos += int(child.findtext("duration") or 0)
                    last_onset = onset
                    longest = max(longest, pos)
                    if child.find("rest") is not None:
                        continue
                    beat = round(start + onset / divisions)
                    staff = child.findtext("staff") or "1"
                    note = midi_of(child.findtext("pitch/step"), int(child.findtext("pitch/alter") or 0),
                                   int(child.findtext("pitch/octave")))
                    found.setdefault((staff, beat), []).append(note)
                    for lyric in child.findall("lyric"):
                        lyrics.append((beat, lyric.findtext("text")))
            start += longest / divisions
        want = {}
        for i, c in enumerate(e["chords"]):
            want[("1", i)] = sorted(c["notes"][2:])
            want[("2", i)] = sorted(c["notes"][:2])
        self.assertEqual({k: sorted(v) for k, v in found.items()}, want)
        self.assertEqual(sorted(lyrics), [(i, c["symbol"]) for i, c in enumerate(e["chords"])])


if __name__ == "__main__":
    unittest.main()
