"""varto-cli generate: formats, defaults, random settings, seeds and bad input."""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

from unittest_main import lacks

CLI = os.environ.get("VARTO_CLI", "varto-cli")
SYMBOL = re.compile(r"^(I|II|III|IV|V|VI|VII)(6|6/4|7|6/5|4/3|2|9)?[гмн]*[46]?$")


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)


def generate(*args):
    r = run("generate", *args)
    if r.returncode != 0:
        raise AssertionError(f"varto-cli {' '.join(args)} failed: {r.stderr}")
    return r.stdout


class TextFormat(unittest.TestCase):
    def test_default_is_seven_chords_in_one_line(self):
        out = generate("--seed", "1")
        lines = out.splitlines()
        self.assertEqual(len(lines), 1)
        symbols = lines[0].split(" - ")
        self.assertEqual(len(symbols), 7)
        for s in symbols:
            self.assertRegex(s, SYMBOL)
        self.assertIn(symbols[0], ("I", "I6"))

    def test_same_seed_same_progression(self):
        args = ("--seed", "4242", "--topic", "5", "--key", "Fis", "--mode", "moll", "--length", "20")
        self.assertEqual(generate(*args), generate(*args))

    def test_count_seeds_each_exercise_on(self):
        lines = generate("--seed", "100", "--count", "3", "--random").splitlines()
        self.assertEqual(len(lines), 3)
        for i, line in enumerate(lines):
            alone = generate("--seed", str(100 + i), "--random").strip()
            self.assertEqual(line, alone)

    def test_length_one(self):
        out = generate("--seed", "3", "--length", "1", "--topic", "4").strip()
        self.assertIn(out, ("I", "I6"))


class JsonFormat(unittest.TestCase):
    def objects(self, *args):
        return [json.loads(line) for line in generate("--format", "json", *args).splitlines()]

    def test_fields_and_defaults(self):
        (o,) = self.objects("--seed", "1234")
        self.assertEqual(list(o), ["settings", "text", "attempts", "chords"])
        self.assertEqual(o["settings"], {"topic": 12, "key": "C", "mode": "dur", "meter": "2/4",
                                         "length": 7, "style": "strict", "seed": 1234})
        self.assertGreaterEqual(o["attempts"], 1)
        self.assertEqual(len(o["chords"]), 7)
        self.assertEqual(" - ".join(c["symbol"] for c in o["chords"]), o["text"])
        for c in o["chords"]:
            self.assertEqual(list(c), ["symbol", "root", "size", "inversion", "extra", "melody",
                                       "spacing", "omit", "doubled", "tones", "voiceDegree",
                                       "scale", "tonic", "minor", "notes"])
            self.assertEqual((c["tonic"], c["minor"]), (0, 0))
            self.assertEqual([len(c[k]) for k in ("omit", "doubled", "tones", "voiceDegree",
                                                  "scale", "notes")], [2, 2, 4, 4, 7, 4])
            for v, note in enumerate(c["notes"]):
                self.assertEqual(note % 12, c["scale"][c["voiceDegree"][v]])
                self.assertTrue(36 <= note <= 83)

    def test_random_reports_the_drawn_settings(self):
        for o in self.objects("--random", "--seed", "77", "--count", "5", "--topic", "7"):
            s = o["settings"]
            self.assertTrue(5 <= s["length"] <= 15)
            self.assertEqual(len(o["chords"]), s["length"])
            self.assertEqual(s["mode"], "dur")  # the topic of harmonic major draws no mode
            self.assertEqual(s["topic"], 7)
            # Named as it is written: the spelling with fewer accidentals (Des dur, As dur).
            tonic = o["chords"][0]["tonic"]
            self.assertEqual(
                ["C", "Des", "D", "Es", "E", "F", "Fis", "G", "As", "A", "B", "H"][tonic],
                s["key"])

    def test_key_names_choose_the_tonic(self):
        for name, pc in (("Des", 1), ("Es", 3), ("B", 10), ("H", 11), ("Gis", 8)):
            (o,) = self.objects("--seed", "5", "--key", name, "--mode", "moll", "--length", "3")
            self.assertEqual(o["settings"]["key"], name)
            self.assertEqual({(c["tonic"], c["minor"]) for c in o["chords"]}, {(pc, 1)})


class StrictStyle(unittest.TestCase):
    def test_same_seed_same_progression_with_a_cadence(self):
        for topic in (1, 5, 10, 12):
            args = ("--style", "strict", "--topic", str(topic), "--seed", "9", "--length", "12")
            out = generate(*args).strip()
            self.assertEqual(out, generate(*args).strip())
            symbols = out.split(" - ")
            self.assertEqual(len(symbols), 12)
            self.assertEqual(symbols[0], "I")
            self.assertEqual(symbols[-1], "I")
            self.assertRegex(symbols[-2], r"^(V|V7|VII7|VII6/5|VII4/3|VII2)[гмн]*$")

    def test_json_names_the_style(self):
        line = generate("--style", "strict", "--random", "--seed", "4", "--format", "json")
        o = json.loads(line)
        self.assertEqual(o["settings"]["style"], "strict")
        self.assertEqual(len(o["chords"]), o["settings"]["length"])
        for c in o["chords"]:
            self.assertTrue(all(lo <= n <= hi for n, lo, hi in
                                zip(c["notes"], (40, 48, 55, 60), (62, 67, 74, 81))))

    def test_strict_is_the_default(self):
        args = ("--seed", "31", "--topic", "8", "--length", "20")
        self.assertEqual(generate(*args), generate("--style", "strict", *args))
        self.assertNotEqual(generate(*args), generate("--style", "rulebook", *args))


class BadInput(unittest.TestCase):
    CASES = [
        (["generate", "--bogus"], "--bogus"),
        (["generate", "--topic", "13"], "--topic"),
        (["generate", "--topic", "0"], "--topic"),
        (["generate", "--length", "0"], "--length"),
        (["generate", "--length", "1000"], "--length"),
        (["generate", "--length", "seven"], "--length"),
        (["generate", "--key", "X"], "--key"),
        (["generate", "--mode", "minor"], "--mode"),
        (["generate", "--meter", "6/8"], "--meter"),
        (["generate", "--style", "free"], "--style"),
        (["generate", "--seed", "-1"], "--seed"),
        (["generate", "--seed", "4294967296"], "--seed"),
        (["generate", "--count", "0"], "--count"),
        (["generate", "--format", "xml"], "--format"),
        (["generate", "--format", "midi"], "--output"),
        (["generate", "--format", "text", "-o", "x.txt"], "--output"),
        (["generate", "--format", "musicxml", "-o", "x.musicxml", "--count", "2"], "--count"),
        (["generate", "--tempo", "0"], "--tempo"),
        ([], None),
        (["compose"], None),
    ]

    def test_each_is_one_line_on_stderr_and_status_2(self):
        for args, option in self.CASES:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                if option:
                    self.assertIn(option, r.stderr)

    def test_allowed_values_are_named(self):
        self.assertIn("dur", run("generate", "--mode", "x").stderr)
        self.assertIn("12", run("generate", "--topic", "99").stderr)


class ScoreFiles(unittest.TestCase):
    def test_midi_and_musicxml_are_written(self):
        with tempfile.TemporaryDirectory() as d:
            for fmt, head in (("midi", b"MThd"), ("musicxml", b"<?xml")):
                path = os.path.join(d, "exercise." + fmt)
                r = run("generate", "--seed", "9", "--format", fmt, "-o", path)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                with open(path, "rb") as f:
                    self.assertTrue(f.read().startswith(head))
            self.assertEqual(sorted(os.listdir(d)), ["exercise.midi", "exercise.musicxml"])

    def test_unwritable_path_is_one_line_and_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            targets = [os.path.join(d, "missing", "x.mid"), os.path.join(d, "a-folder")]
            os.mkdir(targets[1])
            for target in targets:
                r = run("generate", "--format", "midi", "-o", target)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)
                self.assertIn(target, r.stderr)
            self.assertEqual(os.listdir(d), ["a-folder"])
            self.assertEqual(os.listdir(targets[1]), [])


class DecimalNumbers(unittest.TestCase):
    """Every number is decimal: leading zeros change nothing, other notations are refused."""

    SAME = [
        (["--seed", "0042"], ["--seed", "42"]),
        (["--seed", "08", "--length", "010"], ["--seed", "8", "--length", "10"]),
        (["--seed", "+7", "--topic", "05"], ["--seed", "7", "--topic", "5"]),
        (["--seed", "3", "--count", "003", "--random"], ["--seed", "3", "--count", "3", "--random"]),
        (["--seed", "1", "--format", "midi", "-o", "-", "--tempo", "060"],
         ["--seed", "1", "--format", "midi", "-o", "-", "--tempo", "60"]),
    ]
    REFUSED = [
        ["--seed", "0x10"],
        ["--seed", "1e3"],
        ["--seed", "+-5"],
        ["--seed", " 5"],
        ["--length", "0x5"],
        ["--topic", "0X1"],
        ["--count", "1.0"],
        ["--tempo", "0x3c"],
    ]

    def test_leading_zeros_give_the_same_exercise(self):
        for args, plain in self.SAME:
            with self.subTest(args=args):
                a = subprocess.run([CLI, "generate", *args], capture_output=True, timeout=120)
                b = subprocess.run([CLI, "generate", *plain], capture_output=True, timeout=120)
                self.assertEqual((a.returncode, a.stderr), (0, b""))
                self.assertEqual(a.stdout, b.stdout)

    def test_other_notations_are_refused(self):
        for args in self.REFUSED:
            with self.subTest(args=args):
                r = run("generate", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(args[0], r.stderr)


def full_disk(size="64k"):
    """A folder on a small tmpfs, 64 KiB unless `size` says (a context manager), or None where
    none can be mounted."""
    import contextlib

    @contextlib.contextmanager
    def mounted(d):
        try:
            yield d
        finally:
            subprocess.run(["umount", d], capture_output=True)

    if os.geteuid() != 0:
        return None
    d = tempfile.mkdtemp()
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", d],
                       capture_output=True)
    if r.returncode != 0:
        os.rmdir(d)
        return None
    return mounted(d)


class StandardOutput(unittest.TestCase):
    """What a command prints must reach stdout: else one line on stderr and status 1."""

    COMMANDS = [
        ["generate", "--seed", "1"],
        ["generate", "--seed", "1", "--count", "20000", "--format", "json"],
        ["generate", "--seed", "1", "--format", "midi", "-o", "-"],
        ["generate", "--seed", "1", "--format", "musicxml", "-o", "/dev/stdout"],
        ["--help"],
        ["generate", "--help"],
        ["--version"],
    ]

    def check_failed(self, r, args):
        self.assertEqual(r.returncode, 1, (args, r.stderr))
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertIn("cannot write to standard output", lines[0])

    def test_dev_full_and_a_closed_stdout(self):
        for args in self.COMMANDS:
            with self.subTest(args=args, to="/dev/full"), open("/dev/full", "wb") as full:
                r = subprocess.run([CLI, *args], stdout=full, stderr=subprocess.PIPE,
                                   timeout=120)
                self.check_failed(r, args)
            with self.subTest(args=args, to="closed"):
                r = subprocess.run([CLI, *args], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, timeout=120,
                                   preexec_fn=lambda: os.close(1))
                self.check_failed(r, args)

    def test_full_disk_stops_with_one_line(self):
        disk = full_disk()
        if disk is None:
            print("no tmpfs can be mounted here: the full disk is /dev/full only",
                  file=sys.stderr)
            self.skipTest(lacks("user namespaces to mount a small tmpfs in"))
        print("full disk: a 64 KiB tmpfs", file=sys.stderr)
        with disk as d:
            path = os.path.join(d, "out.jsonl")
            args = ["generate", "--seed", "1", "--count", "20000", "--format", "json"]
            with open(path, "wb") as out:
                r = subprocess.run([CLI, *args], stdout=out, stderr=subprocess.PIPE,
                                   timeout=120)
            self.check_failed(r, args)

    def test_a_reader_that_stops_early_is_no_error(self):
        p = subprocess.Popen([CLI, "generate", "--count", "20000", "--format", "json"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = p.stdout.readline()
        p.stdout.close()
        err = p.stderr.read()
        p.stderr.close()
        p.wait(120)
        self.assertTrue(json.loads(first))
        self.assertEqual(err, b"")


class OutputTargets(unittest.TestCase):
    def test_dash_is_standard_output_for_every_format(self):
        with tempfile.TemporaryDirectory() as d:
            for fmt in ("text", "json", "midi", "musicxml"):
                with self.subTest(format=fmt):
                    args = ["generate", "--seed", "9", "--format", fmt]
                    r = subprocess.run([CLI, *args, "-o", "-"], capture_output=True, timeout=120)
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    if fmt in ("midi", "musicxml"):
                        path = os.path.join(d, "x." + fmt)
                        self.assertEqual(run(*args, "-o", path).returncode, 0)
                        with open(path, "rb") as f:
                            self.assertEqual(r.stdout, f.read())
                    else:
                        self.assertEqual(r.stdout, subprocess.run(
                            [CLI, *args], capture_output=True, timeout=120).stdout)

    def test_a_link_is_written_through_and_stays(self):
        with tempfile.TemporaryDirectory() as d:
            real = os.path.join(d, "real.mid")
            with open(real, "w") as f:
                f.write("old")
            os.symlink("real.mid", os.path.join(d, "link.mid"))
            os.symlink("new.mid", os.path.join(d, "dangling.mid"))
            for link in ("link.mid", "dangling.mid"):
                r = run("generate", "--seed", "9", "--format", "midi", "-o",
                        os.path.join(d, link))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(os.path.islink(os.path.join(d, link)))
            for target in ("real.mid", "new.mid"):
                with open(os.path.join(d, target), "rb") as f:
                    self.assertTrue(f.read().startswith(b"MThd"))
            self.assertEqual(sorted(os.listdir(d)),
                             ["dangling.mid", "link.mid", "new.mid", "real.mid"])


class HelpAndVersion(unittest.TestCase):
    def test_help(self):
        r = run("generate", "--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("--topic", r.stdout)

    def test_version(self):
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"varto-cli \d+\.\d+")


if __name__ == "__main__":
    unittest.main()
