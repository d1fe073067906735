"""varto-cli realize: the three kinds of line, the formats, the N best, and the lines that have
no realisation (exit 1, the place and the reason on stderr) or are no line at all (exit 2)."""
import json
import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

CLI = os.environ.get("VARTO_CLI", "varto-cli")


def run(*args, locale="en_US.UTF-8"):
    # The reasons are in the locale's language where --lang does not choose: English here.
    env = {k: v for k, v in os.environ.items() if k not in ("LC_MESSAGES", "LANG")}
    env["LC_ALL"] = locale
    return subprocess.run([CLI, "realize", *args], capture_output=True, text=True, timeout=120,
                          env=env)


def realize_json(*args):
    r = run("--format", "json", *args)
    if r.returncode != 0:
        raise AssertionError(f"realize {' '.join(args)} failed: {r.stderr}")
    return [json.loads(line) for line in r.stdout.splitlines()]


class Lines(unittest.TestCase):
    def test_symbols_keep_their_chords(self):
        (o,) = realize_json("--degrees", "I - IV6 - V7 - I")
        self.assertEqual(o["text"], "I - IV6 - V7 - I")
        self.assertEqual(len(o["chords"]), 4)

    def test_bass_is_kept_and_figures_choose_the_chords(self):
        (o,) = realize_json("--bass", "C3 A2:6 F2 G2:7 C3", "--meter", "3/4")
        self.assertEqual([c["notes"][0] for c in o["chords"]], [48, 45, 41, 43, 48])
        self.assertEqual(o["text"], "I - IV6 - IV - V7 - I")

    def test_plain_bass_and_melody_are_kept(self):
        (o,) = realize_json("--bass", "C3 F3 G3 C3")
        self.assertEqual([c["notes"][0] for c in o["chords"]], [48, 53, 55, 48])
        (o,) = realize_json("--soprano", "E5 F5 D5 C5")
        self.assertEqual([c["notes"][3] for c in o["chords"]], [76, 77, 74, 72])
        self.assertEqual(o["chords"][-1]["symbol"], "I")

    def test_minor_key_and_german_names(self):
        (o,) = realize_json("--bass", "A2 D3 E3 A2", "--key", "A", "--mode", "moll")
        self.assertIn("G#", " ".join(" ".join(c["names"]) for c in o["chords"]))
        (o,) = realize_json("--bass", "Fis2 H2 Cis3 Fis2", "--key", "Fis", "--mode", "moll")
        self.assertEqual([c["notes"][0] for c in o["chords"]], [42, 47, 49, 42])

    def test_cost_is_the_sum_of_its_named_parts(self):
        (o,) = realize_json("--soprano", "G4 A4 B4 C5")
        cost = dict(o["cost"])
        total = cost.pop("total")
        self.assertEqual(total, sum(cost.values()))
        self.assertIn("motion", cost)


class Solutions(unittest.TestCase):
    def test_n_best_differ_and_come_cheapest_first(self):
        found = realize_json("--bass", "C3 F3 G3 C3", "--solutions", "4")
        self.assertEqual(len(found), 4)
        costs = [o["cost"]["total"] for o in found]
        self.assertEqual(costs, sorted(costs))
        voicings = {json.dumps([[c["symbol"], c["notes"]] for c in o["chords"]]) for o in found}
        self.assertEqual(len(voicings), 4)

    def test_text_numbers_them_and_names_the_costs(self):
        r = run("--bass", "C3 F3 G3 C3", "--solutions", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertTrue(lines[0].startswith("1. I - "))
        self.assertRegex(lines[1], r"^C3 \S+ \S+ \S+ \| F3 ")
        self.assertRegex(lines[2], r"^cost \d+: voice motion \d+")
        self.assertIn("2. ", r.stdout)


class Files(unittest.TestCase):
    def test_musicxml_and_midi(self):
        with tempfile.TemporaryDirectory() as d:
            xml = os.path.join(d, "r.musicxml")
            r = run("--degrees", "I - V - I", "--format", "musicxml", "-o", xml)
            self.assertEqual(r.returncode, 0, r.stderr)
            pitched = [n for n in ET.parse(xml).getroot().iter("note") if n.find("pitch") is not None]
            self.assertEqual(len(pitched), 12)
            mid = os.path.join(d, "r.mid")
            r = run("--soprano", "E5 D5 C5", "--format", "midi", "-o", mid)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(mid, "rb") as f:
                self.assertEqual(f.read(4), b"MThd")

    def test_score_needs_a_file(self):
        self.assertEqual(run("--degrees", "I - V - I", "--format", "midi").returncode, 2)


ONE_VOICE = """<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Bass</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>1</divisions><key><fifths>-1</fifths><mode>major</mode></key>
        <time><beats>3</beats><beat-type>4</beat-type></time>
        <clef><sign>F</sign><line>4</line></clef></attributes>
      {notes1}
    </measure>
    <measure number="2">{notes2}</measure>
  </part>
</score-partwise>
"""


def xml_note(step, octave, alter=0):
    a = f"<alter>{alter}</alter>" if alter else ""
    return (f"<note><pitch><step>{step}</step>{a}<octave>{octave}</octave></pitch>"
            "<duration>1</duration><type>quarter</type></note>")


class GivenInAFile(unittest.TestCase):
    def test_a_bass_alone_takes_the_files_key_and_meter(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "bass.musicxml")
            with open(path, "w") as f:
                f.write(ONE_VOICE.format(
                    notes1=xml_note("F", 2) + xml_note("B", 2, -1) + xml_note("C", 3),
                    notes2=xml_note("F", 2)))
            (o,) = realize_json(path)
            self.assertEqual([c["notes"][0] for c in o["chords"]], [41, 46, 48, 41])
            self.assertEqual((o["settings"]["key"], o["settings"]["meter"]), ("F", "3/4"))

    def test_the_given_voice_of_a_finished_work(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "work.musicxml")
            r = subprocess.run([CLI, "generate", "--style", "strict", "--seed", "5", "--format",
                                "json"], capture_output=True, text=True, timeout=120)
            composed = json.loads(r.stdout)
            subprocess.run([CLI, "generate", "--style", "strict", "--seed", "5", "--format",
                            "musicxml", "-o", path], check=True, timeout=120)
            (o,) = realize_json(path, "--given", "soprano")
            self.assertEqual([c["notes"][3] for c in o["chords"]],
                             [c["notes"][3] for c in composed["chords"]])

    def test_a_file_and_a_line_are_one_too_many(self):
        self.assertEqual(run("x.musicxml", "--bass", "C3").returncode, 2)
        self.assertEqual(run("/nonexistent.mid").returncode, 2)


class WorksheetExercise(unittest.TestCase):
    # As `worksheet --kind K --topic 5 --key Es --mode moll --length 12 --seed 42` made them:
    # exercise N is composed from seed 42 + N - 1.
    SHEET = ("--topic", "5", "--key", "Es", "--mode", "moll", "--length", "12", "--seed", "42")

    def composed(self, seed, *options):
        r = subprocess.run([CLI, "generate", *options, "--seed", str(seed), "--format", "json"],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def test_each_kind_realises_what_the_sheet_gives(self):
        exercise = self.composed(44, *self.SHEET[:-2])
        notes = [c["notes"] for c in exercise["chords"]]
        for kind in ("bass", "soprano", "degrees", "dictation"):
            (o,) = realize_json("--worksheet", kind, *self.SHEET, "--exercise", "3")
            self.assertEqual(o["settings"]["key"], "Es")
            self.assertEqual(o["settings"]["mode"], "moll")
            self.assertEqual(len(o["chords"]), 12)
            if kind == "bass":  # the bass with its symbols
                self.assertEqual([c["notes"][0] for c in o["chords"]], [n[0] for n in notes])
            if kind == "soprano":
                self.assertEqual([c["notes"][3] for c in o["chords"]], [n[3] for n in notes])
            else:
                self.assertEqual(o["text"], exercise["text"], kind)

    def test_random_sheets_and_the_first_exercise(self):
        exercise = self.composed(7, "--random", "--topic", "4")
        (o,) = realize_json("--worksheet", "bass", "--random", "--topic", "4", "--seed", "7")
        self.assertEqual([c["notes"][0] for c in o["chords"]],
                         [c["notes"][0] for c in exercise["chords"]])

    def test_the_sheet_needs_its_seed_and_no_other_line(self):
        self.assertEqual(run("--worksheet", "bass").returncode, 2)
        self.assertEqual(run("--worksheet", "bass", "--seed", "1", "--bass", "C3").returncode, 2)


class NoRealisation(unittest.TestCase):
    def failing(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertEqual(r.stdout, "")
        self.assertEqual(len(r.stderr.splitlines()), 1)
        self.assertIn("no realisation", r.stderr)
        return r.stderr

    def test_melody_outside_the_key(self):
        err = self.failing("--soprano", "E5 F#5 D5 C5")
        self.assertIn("chord 2 (soprano F#5)", err)

    def test_bass_rising_an_augmented_fourth(self):
        err = self.failing("--bass", "C3 F3 B3 C4")
        self.assertIn("chord 3", err)
        self.assertIn("a tritone up", err)
        self.assertIn("augmented melodic interval", err)

    def test_six_four_chord_that_nothing_explains(self):
        err = self.failing("--degrees", "I - VI - II6 - I6/4 - V7 - I")
        self.assertIn("chord 5 (V7) cannot follow chord 4 (I6/4)", err)
        self.assertIn("six-four chord", err)

    def test_bass_below_the_choir(self):
        err = self.failing("--bass", "C3 C2 G2 C3")
        self.assertIn("chord 2 (bass C2): C2 lies outside the bass's range, E2-D4", err)

    def test_the_reason_in_russian(self):
        # --lang ru, or a Russian (or unset) locale without it; --lang en overrides the locale.
        for args, locale in ((("--lang", "ru"), "en_US.UTF-8"), ((), "ru_RU.UTF-8"), ((), "")):
            r = run("--bass", "C3 F3 B3 C4", *args, locale=locale)
            self.assertEqual(r.returncode, 1)
            self.assertIn("решения нет: аккорд 3 (бас B3) не может следовать за аккордом 2 "
                          "(бас F3), бас F3 -> B3 (тритон вверх)", r.stderr)
            self.assertIn("«ход на увеличенный интервал»", r.stderr)
        r = run("--bass", "C3 C2 G2 C3", "--lang", "ru")
        self.assertIn("аккорд 2 (бас C2): C2 вне диапазона баса, E2-D4", r.stderr)
        r = run("--soprano", "E5 F#5 D5 C5", "--lang", "en", locale="ru_RU.UTF-8")
        self.assertIn("no realisation: chord 2 (soprano F#5)", r.stderr)

    def test_long_random_line_ends(self):
        # Any line ends: a realisation or a failure with its place, quickly.
        notes = " ".join(["C3", "D3", "B2", "E3", "F#3", "G3", "A2", "C#3"] * 40)
        r = run("--bass", notes)
        self.assertIn(r.returncode, (0, 1))


class BadInput(unittest.TestCase):
    def test_one_line_exactly(self):
        self.assertEqual(run().returncode, 2)
        self.assertEqual(run("--bass", "C3", "--soprano", "E5").returncode, 2)

    def test_unreadable_notes_symbols_and_figures(self):
        for args in (("--bass", "C3 X3"), ("--degrees", "I - Q - I"), ("--bass", "C3 G2:8"),
                     ("--soprano", "E5 F5:6")):
            r = run(*args)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn("chord 2", r.stderr, args)


if __name__ == "__main__":
    unittest.main()
