"""varto-cli grade, quiz and history: marking typed answers, a quiz driven through its standard
input with a recording device, the stored history printed as text, CSV and JSON, and the sound
libraries that grading and the history never load."""
import csv
import io
import json
import os
import signal
import sys
import subprocess
import tempfile
import time
import unittest

from test_libraries import AUDIO_LIBS, PORT_LIBS, SYNTH_LIBS, has, mapped

from unittest_main import lacks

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
        g = grade(" ".join(wrong) + " II")
        self.assertEqual(list(g), ["settings", "right", "answer", "chords", "alignment", "extra",
                                   "missing", "points", "maxPoints", "score", "rightChords"])
        self.assertEqual(g["settings"], {"topic": 6, "key": "D", "mode": "moll", "meter": "2/4",
                                         "length": 6, "style": "strict", "seed": 31})
        first = g["chords"][0]
        self.assertEqual(list(first), ["right", "answer", "typed", "heard", "degree", "figure",
                                       "marks", "points"])
        self.assertEqual((first["answer"], first["typed"], first["heard"], first["degree"],
                          first["figure"], first["points"]),
                         (0, "VII6/5", "VII6/5", False, False, 0))
        self.assertEqual(list(g["alignment"][0]), ["step", "right", "answer", "typed"])
        self.assertEqual(g["rightChords"], len(self.symbols) - 2)

    def test_marking_table(self):
        """Answers made from the right one, with the points lost and the lineup they give."""
        n = len(self.symbols)
        s = self.symbols
        numerals = [x.rstrip("0123456789/нмг") for x in s]
        # a chord on a degree the exercise never has
        other = next(x for x in ("III", "VI", "VII", "II", "IV") if x not in numerals)
        a = next(i for i in range(1, n - 1) if numerals[i] != numerals[i + 1])
        swapped = s[:a] + [s[a + 1], s[a]] + s[a + 2:]
        seventh = next((i for i, x in enumerate(s) if x.startswith("V7")), None)
        cases = [
            # name, answer, half points lost, lineup (= answered, - left out, + extra)
            ("right", s, 0, "=" * n),
            ("missing", s[:2] + s[3:], 4, "==-" + "=" * (n - 3)),
            ("extra", s[:3] + [other] + s[3:], 1, "===+" + "=" * (n - 3)),
            ("extra at the end", s + [other], 1, "=" * n + "+"),
            ("swapped", swapped, 8, "=" * n),
            ("wrong degree", s[:1] + [other] + s[2:], 4, "=" * n),
            ("every chord the same", [other] * n, 4 * n, "=" * n),
        ]
        if seventh is not None:
            v = list(s)
            v[seventh] = "V" + v[seventh][2:]  # V for V7, its marks kept
            cases.append(("V for V7", v, 1, "=" * n))
        for name, answer, lost, lineup in cases:
            with self.subTest(name=name, answer=answer):
                g = grade(" - ".join(answer))
                self.assertEqual(2 * (g["maxPoints"] - g["points"]), lost)
                self.assertEqual("".join("+" if st["right"] is None else
                                         "-" if st["answer"] is None else "="
                                         for st in g["alignment"]), lineup)
                self.assertEqual(g["missing"], lineup.count("-"))
                self.assertEqual(len(g["extra"]), lineup.count("+"))

    def test_unreadable_answers_are_refused(self):
        """Not marked: exit 2, one line naming the word, nothing on standard output."""
        for typed, word in (("", None), ("   ", None), ("- , ;", None),
                            ("hello world", "hello"), ("I IV Vx7 I", "Vx7"),
                            ("IX - VIII6 - ??", "IX"), ("\u00ff\u20ac", "\u00ff\u20ac")):
            with self.subTest(typed=typed):
                r = run("grade", *EXERCISE, "--answer", typed)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                if word:
                    self.assertIn('"%s"' % word, r.stderr)
                else:
                    self.assertIn("no chord", r.stderr)

    def test_text_table(self):
        r = run("grade", *EXERCISE, "--answer", " ".join(self.symbols[:-1]))
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 1 + len(self.symbols) + 2)
        self.assertTrue(lines[-3].rstrip().endswith("left out"), lines[-3])
        self.assertTrue(lines[1].rstrip().endswith("right"), lines[1])
        self.assertIn("Points: %d of %d" % (2 * len(self.symbols) - 2, 2 * len(self.symbols)),
                      r.stdout)
        self.assertIn("1 left out", r.stdout)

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


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class QuizOptions(unittest.TestCase):
    def test_help_lists_only_what_quiz_takes(self):
        """One exercise a quiz: --count is neither listed nor taken."""
        r = run("quiz", "--help")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("--tempo", r.stdout)
        self.assertNotIn("--count", r.stdout)
        r = run("quiz", "--count", "2")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)


def data_env(folder):
    return dict(os.environ, XDG_DATA_HOME=folder)


@unittest.skipUnless(RECORDER and HAVE_HISTORY, lacks("the history (built without it)"))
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
        # the settings of the exercise as the quiz composed it, its length too
        self.assertEqual(stored["settings"]["length"], len(chords))

    def test_cadence_and_quitting_store_nothing(self):
        r, events = self.quiz("t\nq\n", "--tonic", "cadence")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Right answer: ", r.stdout)
        self.assertEqual(events.count("reset"), 6 + 4)  # the exercise, then I - IV - V - I
        h = run("history", env=self.env)
        self.assertIn("No exercises stored yet", h.stdout)

    def test_an_unreadable_answer_is_given_back_and_the_exercise_stays(self):
        right = exercise(*EXERCISE)["text"]
        r, _ = self.quiz("I xyz V\n\n" + right + "\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('Not marked: cannot read "xyz" (chord 2 of the answer)', r.stdout)
        self.assertEqual(r.stdout.count("Points: "), 1)
        self.assertIn("Points: 12 of 12", r.stdout)
        stored = run("history", "--format", "json", env=self.env).stdout.splitlines()
        self.assertEqual(len(stored), 1)
        self.assertEqual(json.loads(stored[0])["answer"], right)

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

    def test_a_result_not_kept_is_said_in_one_line_and_exit_1(self):
        """A folder where the file should be, a file of a newer Varto: the quiz marks the answer
        but cannot keep it, says so in one line, exits 1, and leaves the file as it was."""
        import sqlite3
        path = os.path.join(self.tmp.name, "varto", "history.sqlite")
        answer = exercise(*EXERCISE)["text"].replace(" - ", " ") + "\n"

        def newer():
            self.quiz(answer)  # a history with one result
            db = sqlite3.connect(path)
            db.execute("PRAGMA journal_mode = DELETE")
            db.execute("PRAGMA user_version = 99")
            db.close()

        for name, make in (("folder", lambda: os.makedirs(path)), ("newer schema", newer)):
            with self.subTest(name):
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.exists(path):
                    os.remove(path)
                make()
                before = read_bytes(path) if os.path.isfile(path) else None
                r, _ = self.quiz(answer)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("Points: 12 of 12", r.stdout)
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertIn("the result was not kept", lines[0])
                if before is not None:
                    self.assertEqual(read_bytes(path), before)
                else:
                    self.assertTrue(os.path.isdir(path))

    def test_a_full_disk_loses_no_result_stored_before(self):
        """On a small tmpfs filled up between quizzes: each quiz keeps its result (exit 0) or
        says it did not (exit 1); the file is never moved aside, and once there is room again
        every result kept reads back."""
        from test_generate import full_disk
        disk = full_disk("1m")
        if disk is None:
            self.skipTest("no tmpfs can be mounted here")
        answer = exercise(*EXERCISE)["text"].replace(" - ", " ") + "\n"
        with disk as d:
            env = data_env(d)
            kept = 0

            def quiz():
                r = run(self.record, "quiz", *EXERCISE, "--tempo", "999", env=env,
                        stdin=answer, cli=RECORDER)
                self.assertIn(r.returncode, (0, 1), r.stderr)
                self.assertIn("Points: 12 of 12", r.stdout)
                if r.returncode == 1:
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                    self.assertIn("the result was not kept", r.stderr)
                return r.returncode == 0

            for _ in range(4):
                self.assertTrue(quiz())
                kept += 1
            # Let the last program's log be folded in, so that the file holds them all.
            self.assertEqual(run("history", env=env).returncode, 0)
            fd = os.open(os.path.join(d, "filler"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"x" * 4096):
                    pass
            except OSError:
                pass
            os.close(fd)
            for _ in range(4):
                kept += quiz()
            print("full disk: %d of 8 results kept" % kept, file=sys.stderr)
            os.remove(os.path.join(d, "filler"))
            self.assertFalse([n for n in os.listdir(os.path.join(d, "varto")) if "corrupt" in n])
            h = run("history", "--format", "json", env=env)
            self.assertEqual(h.returncode, 0, h.stderr)
            self.assertEqual(len(h.stdout.splitlines()), kept)

    def quiz_process(self, stdin):
        p = subprocess.Popen([RECORDER, self.record, "quiz", *EXERCISE, "--tempo", "999"],
                             stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=self.env)
        while b"Type the chords" not in p.stdout.readline():
            pass
        return p

    def test_signals_end_the_quiz_however_fast_input_comes(self):
        """Endless empty lines, endless bytes without a line break: SIGTERM and SIGINT end the
        quiz with 130, and the reading holds no more than a line."""
        yes = subprocess.Popen(["yes", ""], stdout=subprocess.PIPE)
        zero = open("/dev/zero", "rb")
        try:
            for source, sig in ((yes.stdout, signal.SIGTERM), (zero, signal.SIGINT),
                                (zero, signal.SIGTERM)):
                with self.subTest(source=source.name, signal=sig):
                    p = self.quiz_process(source)
                    try:
                        time.sleep(1.0)
                        with open("/proc/%d/status" % p.pid) as f:
                            rss = [int(line.split()[1]) for line in f if line.startswith("VmRSS")]
                        self.assertLess(rss[0], 200 * 1024)  # KiB
                        p.send_signal(sig)
                        p.wait(timeout=10)
                    finally:
                        if p.poll() is None:
                            p.kill()
                        p.communicate()
                    self.assertEqual(p.returncode, 130)
        finally:
            yes.kill()
            yes.wait()
            zero.close()

    def test_an_overlong_line_is_refused_and_the_quiz_goes_on(self):
        answer = exercise(*EXERCISE)["text"].replace(" - ", " ")
        r, _ = self.quiz("x" * 100000 + "\n" + answer + "\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("The line is too long (at most 1000 characters)", r.stdout)
        self.assertIn("Points: 12 of 12", r.stdout)

    def test_history_json_replaces_bytes_that_are_no_utf8(self):
        import sqlite3
        answer = exercise(*EXERCISE)["text"].replace(" - ", " ") + "\n"
        self.quiz(answer)
        db = sqlite3.connect(os.path.join(self.tmp.name, "varto", "history.sqlite"))
        db.execute("UPDATE exercises SET answer = CAST(X'49FF2056' AS TEXT)")
        db.commit()
        db.close()
        for fmt in ("json", "csv", "text"):
            h = run("history", "--format", fmt, env=self.env)
            self.assertEqual(h.returncode, 0, h.stderr)
        h = subprocess.run([CLI, "history", "--format", "json"], capture_output=True,
                           timeout=60, env=self.env)
        (stored,) = [json.loads(line) for line in h.stdout.decode("utf-8").splitlines()]
        self.assertEqual(stored["answer"], "I\ufffd V")

    def test_history_reads_behind_a_writer(self):
        """A writer holding the write lock keeps no reader waiting: the listing shows what was
        stored before, at once."""
        import sqlite3
        answer = exercise(*EXERCISE)["text"].replace(" - ", " ") + "\n"
        for _ in range(3):
            self.assertEqual(self.quiz(answer)[0].returncode, 0)
        db = sqlite3.connect(os.path.join(self.tmp.name, "varto", "history.sqlite"),
                             isolation_level=None)
        db.execute("BEGIN IMMEDIATE")
        db.execute("DELETE FROM exercises")
        try:
            started = time.monotonic()
            h = subprocess.run([CLI, "history", "--format", "json"], capture_output=True,
                               text=True, timeout=60, env=self.env)
            self.assertLess(time.monotonic() - started, 10)  # the busy timeout is 15 s
        finally:
            db.execute("ROLLBACK")
            db.close()
        self.assertEqual(h.returncode, 0, h.stderr)
        self.assertEqual(len(h.stdout.splitlines()), 3)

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


@unittest.skipUnless(HAVE_HISTORY, lacks("the history (built without it)"))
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

    def test_unreadable_history_exit_1_and_check_on_demand(self):
        with tempfile.TemporaryDirectory() as d:
            env = data_env(d)
            path = os.path.join(d, "varto", "history.sqlite")
            os.makedirs(path)
            r = run("history", env=env)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, "")
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            self.assertIn("cannot read " + path, r.stderr)
            os.rmdir(path)
            self.assertEqual(run("history", env=env).returncode, 0)
            c = run("history", "--check", env=env)
            self.assertEqual(c.returncode, 0, c.stderr)
            self.assertIn(path + ": sound, 0 exercises", c.stdout)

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
