"""varto-cli worksheet read by real programs: pdfinfo (pages for N exercises on both papers),
pdffonts (every font embedded), pdftotext (titles, topics, keys, seeds and, in the answer key
only, the symbols); a dictation's sound files beside the sheet; no display needed, and the
other commands still map no Qt."""
import array
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import wave

import test_libraries

from unittest_main import lacks

CLI = os.environ.get("VARTO_CLI", "varto-cli")
POPPLER = all(shutil.which(p) for p in ("pdfinfo", "pdffonts", "pdftotext"))
ROMAN = re.compile(r"\b(?:I|II|III|IV|V|VI|VII)(?:\d|\b)")


def run(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300, env=env)


def tool(*args):
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(args)}: {r.stderr}")
    return r.stdout


def pages(pdf):
    return int(re.search(r"^Pages:\s+(\d+)", tool("pdfinfo", pdf), re.M).group(1))


def page_size(pdf):
    return re.search(r"^Page size:\s+(.*)$", tool("pdfinfo", pdf), re.M).group(1)


def symbols(seed, *settings):
    """The exercise's symbols as generate composes them, figures without their slash."""
    out = subprocess.run([CLI, "generate", "--seed", str(seed), "--format", "json", *settings],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    return [c["symbol"].replace("/", "") for c in json.loads(out)["chords"]]


def level(samples, first, last):
    """The root mean square of the stereo frames [first, last) of interleaved samples."""
    part = samples[2 * first:2 * last]
    return (sum(x * x for x in part) / max(1, len(part))) ** 0.5


def cyrillic_outside_the_marks(text):
    """The Cyrillic letters of a text other than the degree marks н, м, г."""
    return "".join(ch for ch in text if "\u0400" <= ch <= "\u04ff" and ch not in "нмг")


@unittest.skipUnless(POPPLER, lacks("poppler-utils"))
class Worksheet(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        # No display: the command draws offscreen by itself.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

    def tearDown(self):
        shutil.rmtree(self.dir)

    def sheet(self, *args):
        sheet = os.path.join(self.dir, "sheet.pdf")
        key = os.path.join(self.dir, "key.pdf")
        r = run("worksheet", *args, "-o", sheet, "--answers", key, env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        return sheet, key

    def test_pages_for_the_number_of_exercises_on_both_papers(self):
        for paper, size, per_page in (("a4", "595 x 842 pts (A4)", 3),
                                      ("letter", "612 x 792 pts (letter)", 3)):
            for count in (1, per_page, per_page + 1, 3 * per_page):
                with self.subTest(paper=paper, count=count):
                    sheet, key = self.sheet("--kind", "bass", "--count", str(count), "--length",
                                            "12", "--seed", "3", "--paper", paper)
                    want = -(-count // per_page)
                    self.assertEqual(pages(sheet), want)
                    self.assertEqual(pages(key), want)
                    self.assertEqual(page_size(sheet), size)

    def test_fonts_are_embedded(self):
        sheet, key = self.sheet("--kind", "degrees", "--count", "2", "--seed", "9")
        for pdf in (sheet, key):
            rows = tool("pdffonts", pdf).splitlines()[2:]
            self.assertTrue(rows)
            for row in rows:
                self.assertEqual(row.split()[-5], "yes", row)  # the "emb" column

    def test_text_names_the_sheet_and_each_exercise_and_only_the_key_answers(self):
        settings = ("--topic", "5", "--key", "Ges", "--length", "10")
        for kind, symbols_given in (("dictation", False), ("bass", True), ("soprano", False),
                                    ("degrees", True)):
            with self.subTest(kind=kind):
                sheet, key = self.sheet("--kind", kind, "--count", "5", "--seed", "40",
                                        "--title", "Домашнее задание № 3", "--lang", "ru",
                                        *settings)
                codes = set()
                for pdf, answers in ((sheet, False), (key, True)):
                    text = tool("pdftotext", "-raw", pdf, "-")  # in the order it is drawn
                    n = pages(pdf)
                    self.assertEqual(text.count("Домашнее задание № 3"), n)
                    self.assertEqual(text.count("5 - Обращения доминантсептаккорда"), n)
                    self.assertEqual(text.count("Ответы"), n if answers else 0)
                    for p in range(1, n + 1):
                        self.assertIn(f"Страница {p} из {n}", text)
                    # The same sheet code on the sheet and its key; the seeds on the key only.
                    codes |= set(re.findall(r"Лист ([2-9A-Z]{6})", text))
                    flat = re.sub(r"\s+", "", text)
                    for i in range(5):
                        if answers:
                            self.assertIn(f"{i + 1}. Ges dur, 2/4, seed {40 + i}", text)
                        else:
                            self.assertIn(f"{i + 1}. Ges dur, 2/4", text)
                            self.assertNotIn("seed", text)
                        want = "".join(symbols(40 + i, *settings))
                        if answers or symbols_given:
                            self.assertIn(want, flat)
                    if not (answers or symbols_given):
                        self.assertIsNone(ROMAN.search(text), text)
                self.assertEqual(len(codes), 1, codes)

    def test_english_sheets_have_no_russian_but_the_marks(self):
        """--lang en, or an English locale: the sheet, the key and the sound files' MIDI carry
        no Cyrillic letter other than the degree marks н, м, г."""
        settings = ("--topic", "7", "--mode", "dur", "--length", "8", "--count", "3",
                    "--seed", "17")
        english = dict(self.env, LANG="en_US.UTF-8")
        english.pop("LC_ALL", None)
        english.pop("LC_MESSAGES", None)
        russian = dict(english, LANG="ru_RU.UTF-8")
        for kind in ("dictation", "bass", "soprano", "degrees"):
            for args, env in ((("--lang", "en"), self.env), ((), english)):
                with self.subTest(kind=kind, args=args):
                    sheet = os.path.join(self.dir, f"{kind}.pdf")
                    key = os.path.join(self.dir, f"{kind}-key.pdf")
                    r = run("worksheet", "--kind", kind, *settings, *args, "-o", sheet,
                            "--answers", key, env=env)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    for pdf in (sheet, key):
                        text = tool("pdftotext", "-raw", pdf, "-")
                        self.assertEqual(cyrillic_outside_the_marks(text), "", text)
                        self.assertIn("7 - Harmonic major", text)
                        self.assertIn("Page 1 of 1", text)
                    self.assertIn("Answers", tool("pdftotext", "-raw", key, "-"))
                    if kind == "dictation":
                        with open(os.path.join(self.dir, "dictation-01.mid"), "rb") as f:
                            self.assertEqual(
                                cyrillic_outside_the_marks(f.read().decode("utf-8", "replace")),
                                "")
        sheet = os.path.join(self.dir, "ru.pdf")
        r = run("worksheet", "--kind", "bass", *settings, "-o", sheet, env=russian)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Страница 1 из 1", tool("pdftotext", "-raw", sheet, "-"))

    def test_generate_writes_musicxml_in_the_language(self):
        for lang, part, title in (("en", "Choir", "Varto: 7 - Harmonic major"),
                                  ("ru", "Хор", "Varto: 7 - Гармонический мажор")):
            with self.subTest(lang=lang):
                r = run("generate", "--topic", "7", "--seed", "3", "--format", "musicxml",
                        "-o", "-", "--lang", lang)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"<part-name>{part}</part-name>", r.stdout)
                self.assertIn(f"<work-title>{title}</work-title>", r.stdout)
                if lang == "en":
                    self.assertEqual(cyrillic_outside_the_marks(r.stdout), "")

    def test_dictation_writes_each_exercise_as_sound(self):
        sheet, _ = self.sheet("--kind", "dictation", "--count", "3", "--length", "4",
                              "--seed", "5", "--tempo", "240")
        names = sorted(os.listdir(self.dir))
        self.assertEqual(names, ["key.pdf", "sheet-01.mid", "sheet-01.wav", "sheet-02.mid",
                                 "sheet-02.wav", "sheet-03.mid", "sheet-03.wav", "sheet.pdf"])
        chord_frames = 4 * 44100 * 250 // 1000  # four chords of 250 ms at tempo 240
        for i in range(1, 4):
            with open(os.path.join(self.dir, f"sheet-{i:02}.wav"), "rb") as f:
                head = f.read(12)
            self.assertEqual((head[:4], head[8:12]), (b"RIFF", b"WAVE"))
            # The last chord rings on and fades out: the level of the last 200 ms falls window
            # by window, to silence at the end, from the level of the playing.
            with wave.open(os.path.join(self.dir, f"sheet-{i:02}.wav")) as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth()), (2, 2))
                samples = array.array("h", w.readframes(w.getnframes()))
            frames = len(samples) // 2
            self.assertGreater(frames, chord_frames + 44100)  # a second of ringing at least
            playing = level(samples, 0, chord_frames)
            windows = [level(samples, frames - 8820 + k * 2205, frames - 8820 + (k + 1) * 2205)
                       for k in range(4)]
            self.assertGreater(playing, 300)
            self.assertEqual(windows, sorted(windows, reverse=True), windows)
            self.assertLess(windows[0], playing / 4, (playing, windows))
            self.assertLess(windows[-1], playing / 100, (playing, windows))
            with open(os.path.join(self.dir, f"sheet-{i:02}.mid"), "rb") as f:
                self.assertEqual(f.read(4), b"MThd")

    def test_outputs_naming_one_file_are_refused_before_anything_is_written(self):
        sheet = os.path.join(self.dir, "s.pdf")
        link = os.path.join(self.dir, "link.pdf")
        os.symlink(sheet, link)
        cases = [
            (["-o", sheet, "--answers", sheet], "--answers"),
            (["-o", sheet, "--answers", link], "--answers"),
            (["-o", sheet, "--answers", os.path.join(self.dir, "s-01.wav"), "--kind", "dictation",
              "--count", "2"], "a sound file"),
            (["-o", "-", "--answers", "/dev/stdout"], "--answers"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = run("worksheet", *args, "--seed", "3", env=self.env)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertIn("is the same file as", r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(os.listdir(self.dir), ["link.pdf"])

    def test_sound_files_go_beside_a_file_or_into_the_folder_named(self):
        args = ["--kind", "dictation", "--count", "2", "--length", "4", "--seed", "5",
                "--tempo", "240"]
        cwd = os.path.join(self.dir, "cwd")
        os.mkdir(cwd)
        r = subprocess.run([CLI, "worksheet", *args, "-o", "-"], capture_output=True,
                           timeout=300, env=self.env, cwd=cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"%PDF"))
        self.assertEqual(len(r.stderr.decode().strip().splitlines()), 1, r.stderr)
        self.assertIn(b"--sounds", r.stderr)
        self.assertEqual(os.listdir(cwd), [])
        sounds = os.path.join(self.dir, "sounds")
        os.mkdir(sounds)
        r = subprocess.run([CLI, "worksheet", *args, "-o", "-", "--sounds", sounds],
                           capture_output=True, timeout=300, env=self.env, cwd=cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(sorted(os.listdir(sounds)), ["exercise-01.mid", "exercise-01.wav",
                                                      "exercise-02.mid", "exercise-02.wav"])
        self.assertEqual(os.listdir(cwd), [])

    def test_a_failed_worksheet_removes_the_files_it_made(self):
        # The second exercise's sound file cannot be written: a folder stands in its place.
        os.mkdir(os.path.join(self.dir, "sheet-02.wav"))
        r = run("worksheet", "--kind", "dictation", "--count", "3", "--length", "4", "--seed",
                "5", "--tempo", "240", "-o", os.path.join(self.dir, "sheet.pdf"), "--answers",
                os.path.join(self.dir, "key.pdf"), env=self.env)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
        self.assertEqual(os.listdir(self.dir), ["sheet-02.wav"])

    def test_bad_input_is_one_line_and_writes_nothing(self):
        cases = [
            (["--kind", "essay", "-o", "{dir}/a.pdf"], "--kind"),
            (["--paper", "a3", "-o", "{dir}/a.pdf"], "--paper"),
            ([], "--output"),
            (["-o", "{dir}/no/such/folder/a.pdf"], "no/such/folder"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = run("worksheet", *[a.replace("{dir}", self.dir) for a in args],
                        env=self.env)
                self.assertEqual(r.returncode, 2)
                self.assertIn(says, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                self.assertEqual(os.listdir(self.dir), [])

    def test_generate_draws_the_score_as_png_and_svg(self):
        for fmt, magic in (("png", b"\x89PNG"), ("svg", b"<?xml")):
            with self.subTest(fmt=fmt):
                out = os.path.join(self.dir, "score." + fmt)
                r = run("generate", "--seed", "4", "--key", "Ges", "--format", fmt, "-o", out,
                        env=self.env)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(out, "rb") as f:
                    self.assertTrue(f.read(5).startswith(magic))
        r = run("generate", "--format", "png", "-o", "-", env=self.env)
        self.assertEqual(r.returncode, 2)
        self.assertIn("stdout", r.stderr)

    def test_only_the_worksheet_maps_qt(self):
        r, names = test_libraries.mapped(["generate", "--seed", "1", "--count", "3"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(test_libraries.has(names, ("libQt6",)), [])
        r, names = test_libraries.mapped(["worksheet", "--kind", "bass", "--seed", "1",
                                          "-o", "{dir}/a.pdf"], env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(test_libraries.has(names, ("libQt6Gui",)))
        self.assertEqual(test_libraries.has(names, test_libraries.SYNTH_LIBS +
                                            test_libraries.PORT_LIBS), [])


if __name__ == "__main__":
    unittest.main()
