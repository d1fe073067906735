"""varto-cli check as a teacher runs it: exit statuses, the three formats, a class's folder, and
real files: Varto's MusicXML opened and saved again by MuseScore 3 reads and checks the same.

VARTO_CLI is the program's path. The MuseScore checks skip, saying why, where it is missing.
"""

import csv
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from unittest_main import lacks

CLI = os.environ.get("VARTO_CLI")
MUSESCORE = shutil.which("mscore3") or shutil.which("musescore3")

# Clean by the rulebook; the strict style refuses its soprano's leap 5-1 into the close.
CLEAN = "C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5"
# Consecutive fifths and octaves from I to II, all voices rising.
FAULTY = "C3 G3 E4 C5 | D3 A3 F4 D5 | G2 G3 D4 B4 | C3 G3 E4 C5"

STEPS = "CDEFGAB"


def run(*args, **kw):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, **kw)


def score_xml(chords, fifths=0, mode="major", beats=2):
    """A grand-staff MusicXML score as a notation program writes it: soprano and alto in voices
    1 and 2 of the upper staff, tenor and bass in voices 5 and 6 of the lower one. Chords are
    lists of note names from the bass up ("C3", "F#4", "Bb2")."""
    def pitch(name):
        step, rest = name[0], name[1:]
        alter = rest.count("#") - rest.count("b")
        octave = rest.strip("#b")
        a = f"<alter>{alter}</alter>" if alter else ""
        return f"<pitch><step>{step}</step>{a}<octave>{octave}</octave></pitch>"

    lines = [(3, 1, 1), (2, 1, 2), (1, 2, 5), (0, 2, 6)]  # voice index, staff, voice number
    bars = [chords[i:i + beats] for i in range(0, len(chords), beats)]
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<score-partwise version="3.1">',
           '<part-list><score-part id="P1"><part-name>Choir</part-name></score-part></part-list>',
           '<part id="P1">']
    for n, bar in enumerate(bars, 1):
        out.append(f'<measure number="{n}">')
        if n == 1:
            out.append(f"<attributes><divisions>1</divisions><key><fifths>{fifths}</fifths>"
                       f"<mode>{mode}</mode></key><time><beats>{beats}</beats>"
                       "<beat-type>4</beat-type></time><staves>2</staves>"
                       '<clef number="1"><sign>G</sign><line>2</line></clef>'
                       '<clef number="2"><sign>F</sign><line>4</line></clef></attributes>')
        for k, (voice, staff, number) in enumerate(lines):
            if k:
                out.append(f"<backup><duration>{len(bar)}</duration></backup>")
            for chord in bar:
                out.append(f"<note>{pitch(chord[voice])}<duration>1</duration>"
                           f"<voice>{number}</voice><type>quarter</type>"
                           f"<staff>{staff}</staff></note>")
        out.append("</measure>")
    out += ["</part>", "</score-partwise>"]
    return "\n".join(out)


def chords_of(text):
    return [c.split() for c in text.split("|")]


@unittest.skipUnless(CLI, "VARTO_CLI is not set")
class CheckCommand(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="varto-check-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_exit_status_says_what_was_found(self):
        self.assertEqual(run("check", "--notes", CLEAN, "--key", "C", "--mode", "dur",
                             "--style", "rulebook").returncode, 0)
        faulty = run("check", "--notes", FAULTY, "--key", "C", "--mode", "dur", "--lang", "en")
        self.assertEqual(faulty.returncode, 1)
        self.assertIn("bar 1, beat 1 → 2, bass–tenor: consecutive fifths C3–G3 → D3–A3",
                      faulty.stdout)
        missing = run("check", os.path.join(self.dir, "absent.musicxml"))
        self.assertEqual(missing.returncode, 2)
        self.assertEqual(len(missing.stderr.strip().splitlines()), 1, missing.stderr)
        self.assertEqual(run("check", "--notes", "C3 G3 Q4 C5").returncode, 2)
        self.assertEqual(run("check").returncode, 2)

    def test_special_files_refused_by_their_kind_and_standard_input_read(self):
        """A batch never waits for a pipe nor reads a device without end: each is refused at
        once, its kind named, and the good file after it is still checked; '-' reads standard
        input."""
        good = self.write("anna.musicxml", score_xml(chords_of(CLEAN)))
        fifo = os.path.join(self.dir, "pipe.musicxml")
        os.mkfifo(fifo)
        result = run("check", self.dir, fifo, "/dev/zero", good, "--key", "C", "--mode", "dur",
                     "--style", "rulebook")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.splitlines(), [
            f"varto-cli: {self.dir}: not a file but a folder",
            f"varto-cli: {fifo}: not a file but a pipe",
            "varto-cli: /dev/zero: not a file but a character device"])
        self.assertIn(good + ": C dur", result.stdout)
        with open(good, "rb") as f:
            piped = subprocess.run([CLI, "check", "-", "--key", "C", "--mode", "dur",
                                    "--style", "rulebook"], stdin=f,
                                   capture_output=True, text=True, timeout=120)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertTrue(piped.stdout.startswith("-: C dur"), piped.stdout)

    def test_bytes_that_are_no_utf8_are_replaced_and_nothing_is_lost(self):
        """A file name in CP1251 and a note text with a stray byte: every file is reported, each
        line valid JSON with U+FFFD where the bytes were."""
        good = self.write("anna.musicxml", score_xml(chords_of(CLEAN)))
        cp1251 = os.path.join(self.dir.encode(), "Иван.musicxml".encode("cp1251"))
        with open(cp1251, "wb") as f:
            f.write(score_xml(chords_of(CLEAN)).encode())
        r = subprocess.run([CLI.encode(), b"check", cp1251, good.encode(), b"--format", b"json",
                            b"--key", b"C", b"--mode", b"dur", b"--style", b"rulebook"],
                           capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = [json.loads(line) for line in r.stdout.decode("utf-8").splitlines()]
        self.assertEqual(len(lines), 2)
        self.assertIn("\ufffd", lines[0]["file"])
        self.assertEqual(lines[1]["file"], good)
        notes = subprocess.run([CLI.encode(), b"check", b"--notes", b"C3 G3 \xff4 C5",
                                b"--format", b"json"], capture_output=True, timeout=120)
        self.assertEqual(notes.returncode, 2, notes.stderr)
        self.assertIn("\ufffd", json.loads(notes.stdout.decode("utf-8"))["error"])

    def test_csv_fields_quoted_and_formulas_neutralised(self):
        names = ["=HYPERLINK(1).musicxml", "+1.musicxml", "-1.musicxml", "@SUM.musicxml",
                 'a,"b".musicxml']
        for name in names:
            self.write(name, score_xml(chords_of(CLEAN)))
        r = run("check", *names, "--format", "csv", "--key", "C", "--mode", "dur",
                "--style", "rulebook", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = list(csv.DictReader(io.StringIO(r.stdout)))
        self.assertEqual([row["file"] for row in rows], ["'" + n for n in names[:4]] + [names[4]])
        for line in r.stdout.splitlines()[1:5]:
            self.assertTrue(line.startswith("\"'"), line)

    def test_a_class_folder_in_csv(self):
        good = self.write("anna.musicxml", score_xml(chords_of(CLEAN)))
        bad = self.write("boris.musicxml", score_xml(chords_of(FAULTY)))
        broken = self.write("vera.musicxml", "<score-partwise><part")
        result = run("check", good, bad, broken, "--format", "csv", "--style", "rulebook")
        self.assertEqual(result.returncode, 2)  # one file unreadable
        rows = list(csv.DictReader(io.StringIO(result.stdout)))
        self.assertEqual([r["file"] for r in rows], [good, bad, broken])
        self.assertEqual(rows[0]["findings"], "0")
        self.assertEqual(rows[0]["mark"], "5")
        self.assertEqual(rows[1]["consecutive-intervals"], "2")
        self.assertLess(int(rows[1]["points"]), 100)
        self.assertTrue(rows[2]["status"].startswith("error"))
        self.assertEqual(run("check", good, bad, "--format", "csv", "--style", "rulebook").returncode,
                         1)

    def test_json_names_chords_bars_voices_and_notes(self):
        result = run("check", "--notes", FAULTY, "--key", "C", "--mode", "dur", "--format", "json")
        self.assertEqual(result.returncode, 1)
        report = json.loads(result.stdout)
        self.assertEqual(report["key"], "C dur")
        self.assertEqual([c["symbol"] for c in report["chords"]], ["I", "II", "V", "I"])
        fifths = [f for f in report["findings"] if f["rule"] == "consecutive-intervals"
                  and f["voices"] == ["bass", "tenor"]]
        self.assertEqual(len(fifths), 1)
        self.assertEqual(fifths[0]["chords"], [1, 2])
        self.assertEqual((fifths[0]["bar"], fifths[0]["beat"]), (1, 1))
        self.assertEqual(report["summary"]["counts"]["consecutive-intervals"], 2)

    def test_a_chorale_in_its_keys(self):
        # bwv323 turns to A dur in bar 4: the chord line names the key and the pivot, JSON
        # each chord's key where it is not the main key, and the modulation is one remark.
        text = run("check", "chorales/bwv323.mxl").stdout
        self.assertIn(" - I - IV6/5 = A dur: II6/5 - II7 - V - I - ", text)
        self.assertIn(" - V6/5/V - fis moll: VIIн - ", text)
        report = json.loads(run("check", "chorales/bwv323.mxl", "--format", "json").stdout)
        self.assertEqual(report["key"], "fis moll")
        keys = {(c["bar"], c["beat"]): c.get("key") for c in report["chords"]}
        self.assertEqual((keys[(3, 4)], keys[(4, 1)], keys[(7, 4)], keys[(8, 1)]),
                         (None, "A dur", "A dur", None))
        modulations = [f for f in report["findings"] if f["rule"] == "outside-the-course"
                       and (f["bar"], f["beat"]) == (4, 1)]
        self.assertEqual([(f["kind"], f["chords"]) for f in modulations], [("remark", [11, 22])])
        # A modal chorale read in the key of its closing cadence, said in a note.
        report = json.loads(run("check", "chorales/bwv293.mxl", "--format", "json").stdout)
        self.assertEqual(report["key"], "G dur")
        self.assertIn("key taken from the closing cadence: G dur (the signature's: C dur)",
                      [f["text"] for f in report["findings"] if f["kind"] == "note"])

    def test_russian_findings(self):
        result = run("check", "--notes", FAULTY, "--key", "C", "--mode", "dur",
                     "--language", "ru")
        self.assertIn("такт 1, доля 1 → 2, бас–тенор: параллельные квинты C3–G3 → D3–A3",
                      result.stdout)

    def test_topic_vocabulary(self):
        # A sixth chord at the first topic, and no six-four chord at the third.
        text = "C3 G3 E4 C5 | A3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5"
        result = run("check", "--notes", text, "--key", "C", "--mode", "dur", "--topic", "1",
                     "--format", "json")
        rules = [f["rule"] for f in json.loads(result.stdout)["findings"]]
        self.assertIn("not-in-topic", rules)
        result = run("check", "--notes", CLEAN, "--key", "C", "--mode", "dur", "--topic", "3",
                     "--style", "rulebook", "--format", "json")
        self.assertEqual([f["rule"] for f in json.loads(result.stdout)["findings"]
                          if f["kind"] == "error"], ["topic-chord-missing"])

    def test_remarks_are_apart_and_cost_nothing(self):
        # The outer voices reach the last octave by contrary motion: a remark, exit status 0.
        result = run("check", "--notes", CLEAN, "--key", "C", "--mode", "dur", "--lang", "en",
                     "--style", "rulebook")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("  remarks:\n    bar ", result.stdout)
        self.assertIn("0 errors, 1 remark", result.stdout)
        # Russian plurals: one error, two, five.
        for notes, words in (("C3 G3 E4 C5 | D3 A3 F4 D5", "2 ошибки"),
                             ("C3 G3 E4 C5 | D3 A3 F4 D5 | E3 B3 G4 E5", "5 ошибок")):
            result = run("check", "--notes", notes, "--key", "C", "--mode", "dur",
                         "--language", "ru", "--style", "rulebook")
            self.assertEqual(result.returncode, 1)
            self.assertIn(words, result.stdout)

    def test_generated_exercises_give_no_finding(self):
        for seed, topic, key, mode in [(1, 5, "Es", "moll"), (2, 12, "Fis", "dur"),
                                       (3, 9, "H", "moll"), (4, 11, "Des", "dur")]:
            for fmt, ext in [("musicxml", "musicxml"), ("midi", "mid")]:
                path = os.path.join(self.dir, f"e{seed}.{ext}")
                subprocess.run([CLI, "generate", "--seed", str(seed), "--topic", str(topic),
                                "--key", key, "--mode", mode, "--length", "24",
                                "--format", fmt, "-o", path], check=True)
                result = run("check", path, "--topic", str(topic))
                self.assertEqual(result.returncode, 0, result.stdout)


@unittest.skipUnless(CLI, "VARTO_CLI is not set")
@unittest.skipUnless(MUSESCORE, lacks("MuseScore 3 (musescore3)"))
class MuseScoreRoundTrip(unittest.TestCase):
    """A score opened and saved by MuseScore 3 reads and checks as the original does."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="varto-mscore-")
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def musescore(self, source, target):
        result = subprocess.run([MUSESCORE, "-o", target, source], capture_output=True,
                                env=self.env, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(target))

    def report(self, path, *options):
        result = run("check", path, "--format", "json", *options)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        r = json.loads(result.stdout)
        # Notes cost nothing and may differ: MuseScore leaves out the mode of a major key, which
        # the checker then takes from the last chord and says so.
        findings = [(f["rule"], f["chords"], f["voices"], f["text"], f["kind"])
                    for f in r["findings"] if f["kind"] != "note"]
        return r["key"], r["meter"], r["chords"], findings

    def round_trip(self, original, *options):
        work = os.path.join(self.dir, "work.mscz")
        self.musescore(original, work)
        expected = self.report(original, *options)
        for ext in ("musicxml", "mxl"):
            saved = os.path.join(self.dir, "saved." + ext)
            self.musescore(work, saved)
            self.assertEqual(self.report(saved, *options), expected, ext)
        return expected

    def test_varto_exercises(self):
        for seed, topic, key, mode, meter in [(7, 12, "Es", "moll", "3/4"),
                                              (8, 7, "As", "dur", "2/4"),
                                              (9, 11, "Gis", "moll", "2/4")]:
            original = os.path.join(self.dir, "exercise.musicxml")
            subprocess.run([CLI, "generate", "--seed", str(seed), "--topic", str(topic),
                            "--key", key, "--mode", mode, "--meter", meter, "--length", "30",
                            "--format", "musicxml", "-o", original], check=True)
            _, _, chords, findings = self.round_trip(original, "--topic", str(topic))
            self.assertEqual(len(chords), 30)
            # Remarks (a doubled fifth) a teacher accepts; no error.
            self.assertEqual([f for f in findings if f[4] == "error"], [])

    def test_a_students_mistakes(self):
        original = os.path.join(self.dir, "student.musicxml")
        with open(original, "w", encoding="utf-8") as f:
            f.write(score_xml(chords_of(FAULTY + " | F3 A3 F4 C5 | Bb2 F3 D4 Bb4")))
        _, _, _, findings = self.round_trip(original)
        self.assertIn("consecutive-intervals", [f[0] for f in findings])
        # B flat major in C major is no chord of the course: a chord of F major, a remark.
        self.assertIn("outside-the-course", [f[0] for f in findings])


if __name__ == "__main__":
    unittest.main()
