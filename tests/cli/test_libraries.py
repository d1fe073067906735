"""Which shared libraries each command maps: the sound back ends only where a device is used,
libzip (and the libcrypto it brings) only where an .mxl file is read, SQLite only where the
history is opened; and a clear one-line error when a module is missing."""
import glob
import os
import re
import subprocess
import tempfile
import unittest
import zipfile

from unittest_main import lacks

CLI = os.environ.get("VARTO_CLI", "varto-cli")
HAVE_SYNTH = os.environ.get("VARTO_HAVE_FLUIDSYNTH", "0") == "1"
HAVE_PORTS = os.environ.get("VARTO_HAVE_RTMIDI", "0") == "1"
HAVE_CHECKER = os.environ.get("VARTO_HAVE_CHECKER", "0") == "1"
HAVE_HISTORY = os.environ.get("VARTO_HAVE_HISTORY", "0") == "1"

# The libraries of the sound back ends and of what FluidSynth brings with it.
SYNTH_LIBS = ("libfluidsynth", "libpulse", "libSDL2", "libpipewire")
PORT_LIBS = ("librtmidi",)
AUDIO_LIBS = ("libasound", "libjack")
# The compressed MusicXML reader's, and the history's.
ZIP_LIBS = ("libzip", "libcrypto", "libbz2")
HISTORY_LIBS = ("libsqlite3",)
# pugixml, the MusicXML parser, stays linked: it is small (a few hundred relocations) and its
# cost at start is below what the start-up benchmark can tell from noise.
OPTIONAL_LIBS = SYNTH_LIBS + PORT_LIBS + AUDIO_LIBS + ZIP_LIBS + HISTORY_LIBS
LOADED = re.compile(r"calling init: (\S+)")


def mapped(args, env=None, cli=CLI, full=False):
    """Runs varto-cli with the dynamic loader reporting each library it initialises (those
    linked and those opened later with dlopen); returns the result and the library names."""
    with tempfile.TemporaryDirectory() as d:
        args = [a.replace("{dir}", d) for a in args]
        log = os.path.join(d, "ld")
        run_env = dict(env or os.environ, LD_DEBUG="libs", LD_DEBUG_OUTPUT=log)
        r = subprocess.run([cli, *args], capture_output=True, text=True, timeout=120,
                           env=run_env)
        names = set()
        for path in glob.glob(log + ".*"):
            with open(path, errors="replace") as f:
                for m in LOADED.finditer(f.read()):
                    names.add(m.group(1) if full else os.path.basename(m.group(1)))
    return r, names


def write_scores(folder):
    """A small student's file as MusicXML, and the same compressed as .mxl."""
    plain = os.path.join(folder, "work.musicxml")
    r = subprocess.run([CLI, "generate", "--seed", "1", "--format", "musicxml", "-o", plain],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    mxl = os.path.join(folder, "work.mxl")
    with zipfile.ZipFile(mxl, "w") as z:
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container><rootfiles>'
                   '<rootfile full-path="work.musicxml"/></rootfiles></container>')
        z.write(plain, "work.musicxml")
    return plain, mxl


def has(names, prefixes):
    return sorted(n for n in names if n.startswith(prefixes))


def subcommands():
    """The commands this build of varto-cli has, as its --help lists them."""
    r = subprocess.run([CLI, "--help"], capture_output=True, text=True, timeout=60)
    found = set(re.findall(r"^\s{2}(\w+)\s", r.stdout, re.M))
    return found


class Libraries(unittest.TestCase):
    def test_commands_without_a_device_map_no_sound_library(self):
        cases = [
            ["--help"],
            ["--version"],
            ["generate", "--seed", "1"],
            ["generate", "--help"],
            ["generate", "--random", "--count", "3", "--format", "json"],
            ["generate", "--seed", "1", "--format", "midi", "-o", "{dir}/a.mid"],
            ["generate", "--seed", "1", "--format", "musicxml", "-o", "{dir}/a.musicxml"],
        ]
        # Commands that compose, check or print without sounding: their help at least.
        commands = subcommands()
        cases += [[c, "--help"] for c in ("check", "grade", "worksheet") if c in commands]
        if "worksheet" in commands:  # a printed sheet without sound files
            cases.append(["worksheet", "--kind", "degrees", "--seed", "1", "-o", "{dir}/w.pdf",
                          "--answers", "{dir}/a.pdf"])
        # Judging and marking: status 1 says there were findings or mistakes.
        if "check" in commands:
            cases.append(["check", "--notes", "C3 G3 E4 C5 | D3 G3 F4 B4"])
        if "grade" in commands:
            cases.append(["grade", "--seed", "1", "--answer", "I - IV6 - V7 - I"])
        for args in cases:
            with self.subTest(args=args):
                r, names = mapped(args)
                self.assertIn(r.returncode, (0, 1) if args[0] in ("check", "grade") else (0,),
                              r.stderr)
                self.assertTrue(has(names, ("libc.so",)), "the loader reported nothing")
                self.assertEqual(has(names, OPTIONAL_LIBS), [])

    @unittest.skipUnless(HAVE_CHECKER, lacks("the checker (built without it)"))
    def test_only_a_compressed_score_maps_libzip(self):
        with tempfile.TemporaryDirectory() as d:
            plain, mxl = write_scores(d)
            r, names = mapped(["check", plain])
            self.assertIn(r.returncode, (0, 1), r.stderr)
            self.assertEqual(has(names, OPTIONAL_LIBS), [])
            r, names = mapped(["check", mxl])
            self.assertIn(r.returncode, (0, 1), r.stderr)
            self.assertIn("libzip.so.4", names)
            self.assertEqual(has(names, HISTORY_LIBS + SYNTH_LIBS + PORT_LIBS), [])

    @unittest.skipUnless(HAVE_HISTORY, lacks("the history (built without it)"))
    def test_only_the_history_maps_sqlite(self):
        with tempfile.TemporaryDirectory() as d:
            r, names = mapped(["history"], env=dict(os.environ, XDG_DATA_HOME=d))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("libsqlite3.so.0", names)
            self.assertEqual(has(names, ZIP_LIBS + SYNTH_LIBS + PORT_LIBS), [])

    @unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
    def test_render_maps_the_synthesizer_and_not_the_ports(self):
        r, names = mapped(["render", "--seed", "1", "--length", "1", "-o", "{dir}/a.wav"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("libfluidsynth", " ".join(names))
        self.assertEqual(has(names, PORT_LIBS), [])

    @unittest.skipUnless(HAVE_PORTS, lacks("RtMidi (built without it)"))
    def test_devices_maps_the_ports_and_not_the_synthesizer(self):
        r, names = mapped(["devices"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("librtmidi", " ".join(names))
        self.assertEqual(has(names, SYNTH_LIBS), [])


@unittest.skipUnless(os.environ.get("VARTO_BUILD_DIR"), "no build tree to install from")
class Installed(unittest.TestCase):
    """cmake --install puts the modules beside the program, and the installed program uses
    them and not the build tree's."""

    def test_installed_program_loads_its_own_modules(self):
        with tempfile.TemporaryDirectory() as prefix:
            r = subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install",
                                os.environ["VARTO_BUILD_DIR"], "--prefix", prefix],
                               capture_output=True, text=True, timeout=300)
            self.assertEqual(r.returncode, 0, r.stderr)
            cli = os.path.join(prefix, "bin", "varto-cli")
            wanted = []
            if HAVE_SYNTH:
                wanted.append((["render", "--seed", "1", "--length", "1", "-o", "{dir}/a.wav"],
                               "varto-synth.so"))
            if HAVE_PORTS:
                wanted.append((["devices"], "varto-ports.so"))
            if HAVE_CHECKER:
                wanted.append((["check", write_scores(prefix)[1]], "varto-mxl.so"))
            for args, module in wanted:
                with self.subTest(args=args[0]):
                    installed = glob.glob(os.path.join(prefix, "lib*", "**", module),
                                          recursive=True)
                    self.assertEqual(len(installed), 1, installed)
                    r, paths = mapped(args, cli=cli, full=True)
                    self.assertIn(r.returncode, (0, 1) if args[0] == "check" else (0,),
                                  r.stderr)
                    self.assertIn(installed[0], paths)


class MissingModule(unittest.TestCase):
    """Without the modules the program still composes; a device says what is missing."""

    def setUp(self):
        self.env = dict(os.environ, VARTO_MODULE_DIR="/nonexistent/varto-modules")

    def run_cli(self, *args):
        return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120,
                              env=self.env)

    def test_generate_and_devices_still_work(self):
        r = self.run_cli("generate", "--seed", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.strip())
        r = self.run_cli("devices")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[0][:3], "0: ")

    @unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
    def test_using_the_synthesizer_is_one_clear_line(self):
        with tempfile.TemporaryDirectory() as d:
            for args in (["render", "--seed", "1", "-o", os.path.join(d, "a.wav")],
                         ["play", "--seed", "1", "--device", "0"]):
                with self.subTest(args=args[0]):
                    r = self.run_cli(*args)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                    self.assertIn("varto-synth.so is not installed", r.stderr)
                    self.assertIn("/nonexistent/varto-modules", r.stderr)
            self.assertEqual(os.listdir(d), [])

    @unittest.skipUnless(HAVE_CHECKER, lacks("the checker (built without it)"))
    def test_a_compressed_score_says_its_reader_is_missing(self):
        with tempfile.TemporaryDirectory() as d:
            plain, mxl = write_scores(d)
            r = self.run_cli("check", plain)  # plain MusicXML needs no module
            self.assertIn(r.returncode, (0, 1), r.stderr)
            r = self.run_cli("check", mxl)
            self.assertEqual(r.returncode, 2)
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            self.assertIn("varto-mxl.so is not installed", r.stderr)

    @unittest.skipUnless(HAVE_HISTORY, lacks("the history (built without it)"))
    def test_the_history_says_sqlite_is_missing_and_touches_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            self.env["XDG_DATA_HOME"] = d
            r = self.run_cli("history")
            self.assertEqual(r.returncode, 2)
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            self.assertIn("varto-sqlite.so is not installed", r.stderr)
            self.assertEqual([f for _, _, files in os.walk(d) for f in files], [])
            # grade keeps no history: it needs no module at all
            r = self.run_cli("grade", "--seed", "1", "--answer", "I - IV - V7 - I")
            self.assertIn(r.returncode, (0, 1), r.stderr)

    @unittest.skipUnless(HAVE_PORTS, lacks("RtMidi (built without it)"))
    def test_a_port_number_says_the_ports_are_missing(self):
        r = self.run_cli("play", "--seed", "1", "--device", "1")
        self.assertEqual(r.returncode, 2)
        self.assertIn("varto-ports.so is not installed", r.stderr)


if __name__ == "__main__":
    unittest.main()
