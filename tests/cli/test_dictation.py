"""varto-cli grade, quiz and history: marking typed answers, a quiz driven through its standard
input with a recording device, the stored history printed as text, CSV and JSON, and the sound
libraries that grading and the history never load."""
import csv
import io
import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

from test_libraries import AUDIO_LIBS, PORT_LIBS, SYNTH_LIBS, has, mapped

CLI = os.environ.get("VARTO_CLI", "varto-cli")
RECORDER = os.environ.get("VARTO_DICTATION_RECORDER")
HAVE_HISTORY = os.environ.get("VARTO_HAVE_HISTORY", "1") == "1"

EXERCISE = ("--topic", "6", "--key", "D", "--mode", "moll", "--length", "6", "--seed", "31")


def run(*args, env=None, stdin=None, cli=CLI):
    return subprocess.run([cli, *args], capture_output=True, text=True, timeout=120, env=env,
                          input=stdin)


def exercise(*args):
    r = run("generate", "--format", "json", *args)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


def grade(answer, *args):
    r = run("grade", *EXERCISE, *args, "--answer", answer, "--format", "json")
    if r.returncode != 0:
        raise AssertionError(r.stderr)
    return json.loads(r.stdout)


class Grade(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.right = exercise(*EXERCISE)["text"]
        cls.symbols = cls.right.split(" - ")

    def test_the_right_answer_in_every_spelling(self):
        plain = self.right.replace("н", "n").replace("м", "m").replace("г", "h")
        for typed in (self.right, " ".join(self.symbols), plain, "-".join(self.symbols)):
            with self.subTest(typed=typed):
                g = grade(typed)
                self.assertEqual(g["points"], g["maxPoints"])
                self.assertEqual(g["maxPoints"], 2 * len(self.symbols))
                self.assertEqual(g["score"], 1.0)
                self.assertEqual(g["right"], self.right)

    def test_json_fields(self):
        wrong = ["VII6/5"] + self.symbols[1:-1]
        g = grade(" ".join(wrong) + " xyz extra")
        self.assertEqual(list(g), ["settings", "right", "answer", "chords", "surplus", "points",
                                   "maxPoints", "score", "rightChords"])
        self.assertEqual(g["settings"], {"topic": 6, "key": "D", "mode": "moll", "meter": "2/4",
                                         "length": 6, "style": "strict", "seed": 31})
        self.assertEqual(g["surplus"], ["extra"])
        first, last = g["chords"][0], g["chords"][-1]
        self.assertEqual(list(first), ["right", "typed", "heard", "degree", "figure", "marks",
                                       "points"])
        self.assertEqual((first["typed"], first["heard"], first["degree"]),
                         ("VII6/5", "VII6/5", False))
        self.assertEqual((last["typed"], last["heard"], last["points"]), ("xyz", None, 0))
        self.assertEqual(g["rightChords"], len(self.symbols) - 2)

    def test_bad_answers_are_marked_not_errors(self):
        for typed in ("", "   ", "hello world", "I", "I " * 40, "IX - VIII6 - ??", "\u00ff\u20ac"):
            with self.subTest(typed=typed):
                r = run("grade", *EXERCISE, "--answer", typed)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Points: ", r.stdout)
                self.assertIn("Right answer: " + self.right, r.stdout)

    def test_text_table(self):
        r = run("grade", *EXERCISE, "--answer", " ".join(self.symbols[:-1]))
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 1 + len(self.symbols) + 2)
        self.assertTrue(lines[-3].rstrip().endswith("not answered"), lines[-3])
        self.assertTrue(lines[1].rstrip().endswith("right"), lines[1])
        self.assertIn("Points: %d of %d" % (2 * len(self.symbols) - 2, 2 * len(self.symbols)),
                      r.stdout)

    def test_bad_options_exit_2(self):
        for args in (["--answer", "I"],                         # no seed
                     ["--seed", "1"],                           # no answer
                     ["--seed", "x", "--answer", "I"],
                     ["--seed", "1", "--answer", "I", "--topic", "13"],
                     ["--seed", "1", "--answer", "I", "--format", "xml"],
                     ["--seed", "1", "--answer", "I", "--count", "2"]):
            with self.subTest(args=args):
                r = run("grade", *args)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)


def data_env(folder):
    return dict(os.environ, XDG_DATA_HOME=folder)


@unittest.skipUnless(RECORDER and HAVE_HISTORY, "no recorder, or built without the history")
class Quiz(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.env = data_env(self.tmp.name)
        self.record = os.path.join(self.tmp.name, "record.txt")

    def tearDown(self):
        self.tmp.cleanup()

    def quiz(self, stdin, *args):
        r = run(self.record, "quiz", *EXERCISE, "--tempo", "999", *args, env=self.env,
                stdin=stdin, cli=RECORDER)
        with open(self.record) as f:
            events = f.read().split()
        return r, events

    def test_replays_tonic_and_answer(self):
        ex = exercise(*EXERCISE)
        right, chords = ex["text"], ex["chords"]
        r, events = self.quiz("r\n\nr2\nr9\nt\n" + right.replace(" - ", " ") + "\n",
                              "--programs", "1,2,3,4", "--velocities", "100,90,80,70")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("There are 6 chords: r1 .. r6", r.stdout)
        self.assertIn("Points: 12 of 12 (100%)", r.stdout)
        self.assertIn("Right answer: " + right, r.stdout)
        self.assertNotIn(right, r.stdout.split("Type the chords")[0])  # not given away

        # The words as the recorder writes them: second data byte, first, status.
        programs = ["00%02XC%d" % (p, ch) for ch, p in enumerate((3, 2, 1, 0))]
        velocities = (70, 80, 90, 100)  # bass first

        def sounding(notes):
            return ["%02X%02X%02X" % (velocities[v], n, 0x90 + v) for v, n in enumerate(notes)]

        whole = programs + sum((sounding(c["notes"]) + ["reset"] for c in chords), [])
        second = programs + sounding(chords[1]["notes"]) + ["reset"]
        self.assertEqual(events[:len(whole)], whole)                      # the first hearing
        self.assertEqual(events[len(whole):2 * len(whole)], whole)        # r
        rest = events[2 * len(whole):]
        self.assertEqual(rest[:len(second)], second)                      # r2
        tonic = rest[len(second):]
        self.assertEqual(len(tonic), 4 + 4 + 1)                           # t: one triad
        self.assertEqual(tonic[:4], programs)
        notes = [int(w[2:4], 16) for w in tonic[4:8]]
        self.assertEqual([n % 12 for n in notes], [2, 2, 5, 9])           # D, D, F, A: d minor

        h = run("history", "--format", "json", env=self.env)
        self.assertEqual(h.returncode, 0, h.stderr)
        (stored,) = [json.loads(line) for line in h.stdout.splitlines()]
        self.assertEqual(stored["source"], "quiz")
        self.assertEqual(stored["hearings"], 3)  # first hearing, r, r2; the tonic is no hearing
        self.assertEqual(stored["right"], right)
        self.assertEqual(stored["points"], 12)
        self.assertEqual(stored["settings"]["seed"], 31)
        self.assertEqual(stored["settings"]["tempo"], 999)

    def test_cadence_and_quitting_store_nothing(self):
        r, events = self.quiz("t\nq\n", "--tonic", "cadence")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Right answer: ", r.stdout)
        self.assertEqual(events.count("reset"), 6 + 4)  # the exercise, then I - IV - V - I
        h = run("history", env=self.env)
        self.assertIn("No exercises stored yet", h.stdout)

    def test_end_of_input_stores_nothing(self):
        r, _ = self.quiz("")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(run("history", "--format", "json", env=self.env).stdout, "")

    def test_ctrl_c_stops_the_playback_at_once(self):
        # Tempo 1: a chord lasts a minute; Ctrl+C ends it, resets the device and exits 130.
        p = subprocess.Popen([RECORDER, self.record, "quiz", *EXERCISE, "--tempo", "1"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=self.env)
        try:
            while "Type the chords" not in p.stdout.readline():
                pass
            time.sleep(0.5)
            started = time.monotonic()
            p.send_signal(signal.SIGINT)
            p.wait(timeout=10)
            self.assertLess(time.monotonic() - started, 5)
        finally:
            if p.poll() is None:
                p.kill()
            p.communicate()
        self.assertEqual(p.returncode, 130)
        with open(self.record) as f:
            events = f.read().split()
        self.assertEqual(events[-1], "reset")
        self.assertEqual(len(events), 4 + 4 + 1)  # the programs, the first chord, its reset
        self.assertEqual(run("history", "--format", "json", env=self.env).stdout, "")

    def test_weak_spots_aims_at_the_chord_got_wrong(self):
        # Every chord but the first answered as VI: the quiz then asks for an exercise that holds
        # the chord most often got wrong.
        ex = exercise(*EXERCISE)
        wrong = " ".join([ex["chords"][0]["symbol"]] + ["VI"] * 5)
        self.quiz(wrong + "\n")
        h = run("history", "--format", "json", env=self.env)
        (stored,) = [json.loads(line) for line in h.stdout.splitlines()]
        wrong_symbols = [s for s, m in zip(stored["right"].split(" - "), stored["marks"].split())
                         if m != "+++"]
        self.assertTrue(wrong_symbols)
        for seed in ("1", "2"):
            r = run(self.record, "quiz", "--topic", "6", "--key", "D", "--mode", "moll",
                    "--length", "6", "--seed", seed, "--tempo", "999", "--weak-spots",
                    env=self.env, stdin="q\n", cli=RECORDER)
            self.assertEqual(r.returncode, 0, r.stderr)
            shown = r.stdout.split("Right answer: ")[1].strip().split(" - ")
            self.assertTrue(set(shown) & set(wrong_symbols), (shown, wrong_symbols))


@unittest.skipUnless(HAVE_HISTORY, "built without the history")
class History(unittest.TestCase):
    def test_formats_and_a_corrupt_file(self):
        with tempfile.TemporaryDirectory() as d:
            env = data_env(d)
            self.assertIn("No exercises stored yet", run("history", env=env).stdout)
            path = os.path.join(d, "varto", "history.sqlite")
            self.assertTrue(os.path.exists(path))
            with open(path, "w") as f:
                f.write("garbage")
            r = run("history", "--format", "csv", env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            self.assertIn("moved it to " + path + ".corrupt-", r.stderr)
            rows = list(csv.reader(io.StringIO(r.stdout)))
            self.assertEqual(rows[0][:4], ["id", "time", "topic", "key"])
            self.assertEqual(len(rows), 1)
            moved = [n for n in os.listdir(os.path.join(d, "varto")) if ".corrupt-" in n]
            self.assertEqual(len(moved), 1)

    def test_bad_format_exit_2(self):
        r = run("history", "--format", "xml")
        self.assertEqual(r.returncode, 2)


class Libraries(unittest.TestCase):
    def test_grade_and_history_map_no_sound_library(self):
        with tempfile.TemporaryDirectory() as d:
            env = data_env(d)
            cases = [["grade", *EXERCISE, "--answer", "I IV V I", "--format", "json"]]
            if HAVE_HISTORY:
                cases += [["history"], ["history", "--format", "csv"]]
            for args in cases:
                with self.subTest(args=args[0]):
                    r, names = mapped(args, env=env)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(has(names, ("libc.so",)), "the loader reported nothing")
                    self.assertEqual(has(names, SYNTH_LIBS + PORT_LIBS + AUDIO_LIBS), [])


if __name__ == "__main__":
    unittest.main()
