"""varto-cli devices, play and render: the device list, offline rendering through the built-in
synthesizer checked by its spectrum, playback to a JACK MIDI port compared word for word with a
recording device, Ctrl+C, and the one-line errors."""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import wave

import jack_server
from unittest_main import lacks

try:
    import numpy as np
except ImportError:  # the spectrum checks skip
    np = None

CLI = os.environ.get("VARTO_CLI", "varto-cli")
RECORDER = os.environ.get("VARTO_PLAY_RECORDER")
RECEIVER = os.environ.get("VARTO_PLAY_RECEIVER")
HAVE_SYNTH = os.environ.get("VARTO_HAVE_FLUIDSYNTH", "1") == "1"

RATE = 44100


def run(*args, env=None, timeout=120):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=timeout, env=env)


def chords(*generate_args):
    r = run("generate", "--format", "json", *generate_args)
    if r.returncode != 0:
        raise AssertionError(r.stderr)
    return json.loads(r.stdout)["chords"]


def chord_ms(tempo):
    return 1000 // tempo * 60


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def read_wav(path):
    with wave.open(path) as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        data = w.readframes(w.getnframes())
    return fmt, data


def strongest_peaks(samples, count):
    """The frequencies of the `count` strongest local maxima of a Hann-windowed spectrum."""
    seg = samples * np.hanning(len(samples))
    spectrum = np.abs(np.fft.rfft(seg, n=8 * len(seg)))
    freqs = np.fft.rfftfreq(8 * len(seg), 1 / RATE)
    band = (freqs > 40) & (freqs < 5000)
    inner = spectrum[1:-1]
    is_peak = (inner > spectrum[:-2]) & (inner >= spectrum[2:]) & band[1:-1]
    idx = np.nonzero(is_peak)[0] + 1
    idx = idx[np.argsort(-spectrum[idx])][:count]
    return [float(freqs[i]) for i in idx]


def close(f, note, tolerance=0.015):
    return abs(f / hz(note) - 1) < tolerance


class Devices(unittest.TestCase):
    def test_numbered_list_starts_with_the_built_in_synthesizer(self):
        r = run("devices")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, "")
        lines = r.stdout.splitlines()
        self.assertTrue(lines)
        for i, line in enumerate(lines):
            self.assertTrue(line.startswith(f"{i}: "), line)
        self.assertIn("built-in synthesizer", lines[0])

    def test_a_list_that_cannot_be_written_is_an_error(self):
        for to in ("/dev/full", "closed"):
            with self.subTest(to=to), open("/dev/full", "wb") as full:
                r = subprocess.run([CLI, "devices"], stdout=full, stderr=subprocess.PIPE,
                                   timeout=60,
                                   preexec_fn=(lambda: os.close(1)) if to == "closed" else None)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(b"cannot write to standard output", r.stderr)


class BadInput(unittest.TestCase):
    """One line on stderr, exit status 2, nothing on stdout, no file."""

    def check(self, args, env=None, expect=None):
        with tempfile.TemporaryDirectory() as d:
            args = [a.replace("{dir}", d) for a in args]
            r = run(*args, env=env)
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertEqual(r.stdout, "")
            self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
            if expect:
                self.assertIn(expect, r.stderr)
            self.assertEqual(os.listdir(d), [])

    def test_bad_options(self):
        cases = [
            (["play", "--tempo", "0"], "--tempo"),
            (["play", "--tempo", "1000"], "--tempo"),
            (["play", "--tempo", "fast"], "--tempo"),
            (["play", "--programs", "0,57,57,57"], "--programs"),
            (["play", "--programs", "57,57,57"], "--programs"),
            (["play", "--programs", "57,57,57,129"], "--programs"),
            (["play", "--velocities", "127,127,127,0"], "--velocities"),
            (["play", "--velocities", "127,x,127,127"], "--velocities"),
            (["play", "--device", "-1"], "--device"),
            (["play", "--key", "X"], "--key"),
            (["render", "--seed", "1"], "--output"),
            (["render", "--length", "0", "-o", "{dir}/x.wav"], "--length"),
            (["render", "--count", "2", "-o", "{dir}/x.wav"], "--count"),
            (["render", "--programs", "1,2,3,4,5", "-o", "{dir}/x.wav"], "--programs"),
        ]
        for args, expect in cases:
            with self.subTest(args=args):
                self.check(args, expect=expect)

    def test_missing_device(self):
        self.check(["play", "--device", "999", "--seed", "1"], expect="no device 999")

    @unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
    def test_render_failures_leave_nothing_behind(self):
        no_font = dict(os.environ, VARTO_SOUNDFONT="/nonexistent/gm.sf2")
        cases = [
            (["render", "-o", "{dir}/no/such/folder/x.wav"], None, "x.wav"),
            (["render", "-o", "{dir}"], None, None),
            (["render", "-o", "{dir}/x.wav"], no_font, "/nonexistent/gm.sf2"),
        ]
        for args, env, expect in cases:
            with self.subTest(args=args):
                self.check(args, env=env, expect=expect)

    @unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
    def test_broken_soundfont_is_one_line(self):
        with tempfile.TemporaryDirectory() as fonts:
            broken = {"empty": b"", "garbage": bytes(range(256)) * 64}
            with open(next(p for p in ("/usr/share/sounds/sf2/TimGM6mb.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                       "/usr/share/sounds/sf3/default-GM.sf3")
                           if os.path.exists(p)), "rb") as f:
                broken["truncated"] = f.read(64 * 1024)
            for name, data in broken.items():
                path = os.path.join(fonts, name + ".sf2")
                with open(path, "wb") as f:
                    f.write(data)
                env = dict(os.environ, VARTO_SOUNDFONT=path)
                for args in (["render", "-o", "{dir}/x.wav"], ["play", "--length", "1"]):
                    with self.subTest(font=name, command=args[0]):
                        self.check(args, env=env, expect=path)

    @unittest.skipUnless(HAVE_SYNTH and shutil.which("jackd"), lacks("FluidSynth or jackd"))
    def test_no_jack_server_is_started(self):
        name = jack_server.unique_name("absent")
        env = dict(os.environ, VARTO_AUDIO_DRIVER="jack", JACK_DEFAULT_SERVER=name)
        try:
            self.check(["play", "--seed", "1", "--length", "1"], env=env, expect="jack")
        finally:
            started = subprocess.run(["pgrep", "-f", name], capture_output=True, text=True)
            for pid in started.stdout.split():
                os.kill(int(pid), signal.SIGKILL)
        self.assertEqual(started.stdout, "", "a JACK server was started")

    @unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
    def test_failed_render_keeps_an_existing_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "x.wav")
            with open(path, "w") as f:
                f.write("keep me")
            env = dict(os.environ, VARTO_SOUNDFONT="/nonexistent/gm.sf2")
            r = run("render", "-o", path, env=env)
            self.assertEqual(r.returncode, 2)
            with open(path) as f:
                self.assertEqual(f.read(), "keep me")
            self.assertEqual(os.listdir(d), ["x.wav"])


def writing(p, folder, size):
    """Waits until process p has a file in `folder` open with at least `size` bytes in it."""
    deadline = time.monotonic() + 60
    while p.poll() is None and time.monotonic() < deadline:
        for fd in os.listdir(f"/proc/{p.pid}/fd"):
            try:
                target = os.readlink(f"/proc/{p.pid}/fd/{fd}")
                if target.startswith(folder) and os.stat(f"/proc/{p.pid}/fd/{fd}").st_size >= size:
                    return True
            except OSError:
                continue
        time.sleep(0.01)
    return False


@unittest.skipUnless(HAVE_SYNTH, lacks("FluidSynth (built without it)"))
class Render(unittest.TestCase):
    def render(self, *args):
        d = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, d)
        path = os.path.join(d, "out.wav")
        r = run("render", *args, "-o", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        self.assertEqual(os.listdir(d), ["out.wav"])
        return read_wav(path)

    def test_length_is_the_sum_of_the_chord_times_and_it_sounds(self):
        fmt, data = self.render("--seed", "21", "--length", "5", "--tempo", "100")
        self.assertEqual(fmt, (2, 2, RATE))
        self.assertEqual(len(data), 5 * chord_ms(100) * RATE // 1000 * 4)
        if np is not None:
            samples = np.frombuffer(data, dtype="<i2").astype(float)
            self.assertGreater(np.sqrt(np.mean(samples ** 2)), 300)

    def test_dash_writes_the_same_file_to_standard_output(self):
        args = ["render", "--seed", "4", "--length", "3", "--tempo", "200"]
        fmt, data = self.render(*args[1:])
        r = subprocess.run([CLI, *args, "-o", "-"], capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout[44:], data)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "x.wav")
            self.assertEqual(run(*args, "-o", path).returncode, 0)
            with open(path, "rb") as f:
                self.assertEqual(r.stdout, f.read())
        with open("/dev/full", "wb") as full:
            r = subprocess.run([CLI, *args, "-o", "-"], stdout=full, stderr=subprocess.PIPE,
                               timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, b"varto-cli: cannot write to standard output: "
                                   b"No space left on device\n")

    def test_too_long_for_a_wav_file_is_refused_before_the_first_sample(self):
        # Files are limited to 1 MiB: a render that starts writing fails on that limit
        # instead of with the length message.
        import resource

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "long.wav")
            r = subprocess.run([CLI, "render", "--length", "999", "--tempo", "1", "-o", path],
                               capture_output=True, text=True, timeout=120, preexec_fn=limit)
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertEqual(r.stderr, f"varto-cli: cannot render {path}: the sound is too long "
                                       "for a WAV file (4 GiB at most)\n")
            self.assertEqual(os.listdir(d), [])

    def test_interrupted_render_leaves_nothing(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as d:
                p = subprocess.Popen([CLI, "render", "--length", "200", "--tempo", "10", "-o",
                                      os.path.join(d, "long.wav")],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertTrue(writing(p, d, 1))
                p.send_signal(sig)
                out, err = p.communicate(timeout=60)
                self.assertEqual(p.returncode, 130, err)
                self.assertEqual(out, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertEqual(os.listdir(d), [])

    def test_killed_render_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "long.wav")
            p = subprocess.Popen([CLI, "render", "--length", "200", "--tempo", "10", "-o", path],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Killed once it has its file open and has written some of it.
            written = writing(p, d, 1 << 20)
            p.kill()
            p.wait()
            self.assertTrue(written)
            self.assertEqual(os.listdir(d), [])

    @unittest.skipIf(np is None, lacks("numpy (python3-numpy)"))
    def test_strongest_frequencies_are_the_loud_voices(self):
        # Ocarina (80), nearly a pure tone: the voices played loud give the strongest peaks of
        # each chord's middle; the others are played at velocity 1.
        seed, length, tempo = "11", "8", 60
        progression = chords("--seed", seed, "--length", length)
        cases = [
            ("127,1,1,127", (0, 3)),  # S,A,T,B: bass and soprano
            ("1,127,1,1", (2,)),      # the alto alone
            ("1,1,127,1", (1,)),      # the tenor alone
        ]
        for velocities, voices in cases:
            _, data = self.render("--seed", seed, "--length", length, "--tempo", str(tempo),
                                  "--programs", "80,80,80,80", "--velocities", velocities)
            mono = np.frombuffer(data, dtype="<i2").reshape(-1, 2).astype(float).mean(axis=1)
            ms = chord_ms(tempo)
            for i, chord in enumerate(progression):
                wanted = sorted({chord["notes"][v] for v in voices})
                with self.subTest(velocities=velocities, chord=i, notes=wanted):
                    a = (i * ms + ms // 4) * RATE // 1000
                    b = (i * ms + 3 * ms // 4) * RATE // 1000
                    peaks = strongest_peaks(mono[a:b], len(wanted))
                    for note in wanted:
                        self.assertTrue(any(close(f, note) for f in peaks),
                                        f"{hz(note):.1f} Hz not among {peaks}")


def expand_resets(lines):
    """A reset reaches a port as all notes off and all sound off on each of the 16 channels."""
    words = []
    for line in lines:
        if line == "reset":
            for ch in range(16):
                words += [f"00{0x7B:02X}{0xB0 + ch:02X}", f"00{0x78:02X}{0xB0 + ch:02X}"]
        else:
            words.append(line)
    return words


class JackServer:
    """A private JACK server with the dummy back end, and a receiver on one of its ports."""

    def __init__(self, kind="play", sync=True):
        self.name = jack_server.unique_name(kind)
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name)
        # A synchronous server does not notice a client that was killed: the test of a port
        # that goes away runs on an asynchronous one, as most users' servers are.
        self.server = jack_server.start(self.name, sync=sync, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.words = []
        self.receiver = None
        self.clients = []
        deadline = time.monotonic() + 10
        while self.receiver is None and time.monotonic() < deadline:
            if self.server.poll() is not None:
                break
            self.receiver = self.start_receiver("varto-receiver")
            if self.receiver is None:
                time.sleep(0.2)
        if self.receiver is None:
            self.stop()
            raise unittest.SkipTest(f"no JACK server could be started here ({self.name})")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def start_receiver(self, client):
        """A receiver whose port exists once this returns it; None if it could not start."""
        p = jack_server.spawn([RECEIVER, client], env=self.env, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if p.stdout.readline().strip() == "ready":
            self.clients.append(p)
            return p
        p.stdout.close()
        p.wait()
        return None

    def _read(self):
        for line in self.receiver.stdout:
            self.words.append(line.strip())

    def wait_for(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.words) < count and time.monotonic() < deadline:
            time.sleep(0.01)
        time.sleep(0.2)  # anything more that was on its way

    def kill(self):
        """The server dies at once, as in a crash; `stop` takes its registration back."""
        os.killpg(self.server.pid, signal.SIGKILL)
        self.server.wait()

    def stop(self):
        if self.server.poll() is None:  # a server the test froze answers its clients again
            os.killpg(self.server.pid, signal.SIGCONT)
        for p in self.clients:
            jack_server.stop_group(p)
        jack_server.stop(self.server, self.name)
        if self.receiver is not None:
            self.reader.join(5)
        for p in self.clients:
            p.stdout.close()


@unittest.skipUnless(RECEIVER and RECORDER and shutil.which("jackd"),
                     lacks("jackd, or RtMidi in this build"))
class JackPort(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.jack = JackServer()

    @classmethod
    def tearDownClass(cls):
        cls.jack.stop()

    def setUp(self):
        self.jack.words.clear()

    def device_number(self, client="varto-receiver"):
        r = run("devices", env=self.jack.env)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, "")
        for line in r.stdout.splitlines():
            number, name = line.split(": ", 1)
            if name == f"{client}:in":
                return number
        self.fail(f"the port of {client} is not listed:\n{r.stdout}")

    def second_receiver(self):
        p = self.jack.start_receiver("varto-second")
        self.assertIsNotNone(p)
        return p

    def test_port_receives_what_the_recording_device_sees(self):
        composition = ["--seed", "7", "--length", "12", "--topic", "9"]
        args = composition + ["--tempo", "999", "--programs", "41,42,43,33",
                              "--velocities", "100,90,80,127"]
        with tempfile.TemporaryDirectory() as d:
            record = os.path.join(d, "record.txt")
            r = subprocess.run([RECORDER, record, "play", *args], capture_output=True,
                               text=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(record) as f:
                recorded = f.read().split()
        # programs 41,42,43,33 (S,A,T,B) go out bass first as 32, 42, 41, 40
        self.assertEqual(recorded[:4], ["0020C0", "002AC1", "0029C2", "0028C3"])
        self.assertEqual(recorded.count("reset"), 12)
        expected = expand_resets(recorded)

        r = run("play", "--device", self.device_number(), *args, env=self.jack.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        text = run("generate", *composition).stdout
        self.assertEqual(r.stdout, text)
        self.jack.wait_for(len(expected))
        self.assertEqual(self.jack.words, expected)

    def test_ctrl_c_stops_at_once_and_silences_the_port(self):
        # Ctrl+C, Ctrl+\\, a kill and the end of the terminal's session alike.
        device = self.device_number()
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.jack.words.clear()
                p = subprocess.Popen([CLI, "play", "--device", device, "--seed", "3", "--tempo",
                                      "1"], env=self.jack.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                # programs and the first chord's notes: a minute of sound
                self.jack.wait_for(8, timeout=60)
                p.send_signal(sig)
                out, err = p.communicate(timeout=10)
                self.assertEqual(p.returncode, 130, err)
                self.assertEqual(len(out.splitlines()), 1)  # the first chord's symbol
                self.jack.wait_for(8 + 32)
                words = self.jack.words
                self.assertEqual(len(words), 8 + 32, words)
                self.assertEqual(words[8:], expand_resets(["reset"]))

    def test_chords_that_cannot_be_printed_fail_after_the_playback(self):
        device = self.device_number()
        with open("/dev/full", "wb") as full:
            r = subprocess.run([CLI, "play", "--device", device, "--seed", "7", "--length", "3",
                                "--tempo", "999"], stdout=full, stderr=subprocess.PIPE,
                               env=self.jack.env, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, b"varto-cli: cannot write to standard output: "
                                   b"No space left on device\n")
        self.jack.wait_for(4 + 3 * 36)
        self.assertEqual(len(self.jack.words), 4 + 3 * 36)  # played to its end all the same

    def test_port_gone_before_opening(self):
        # The command reads the list afresh: the number is no longer there.
        p = self.second_receiver()
        device = self.device_number("varto-second")
        p.terminate()
        p.wait()
        r = run("play", "--device", device, "--seed", "1", env=self.jack.env)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, "")
        self.assertEqual(len(r.stderr.splitlines()), 1)
        self.assertIn(f"no device {device}", r.stderr)

    def test_port_gone_while_playing(self):
        # The playback goes on to its end, on time; then the command says where the device
        # stopped taking messages, and fails.
        jack = JackServer("async", sync=False)
        self.addCleanup(jack.stop)
        p = jack.start_receiver("varto-second")
        self.assertIsNotNone(p)
        r = run("devices", env=jack.env)
        device = next(line.split(": ")[0] for line in r.stdout.splitlines()
                      if line.endswith("varto-second:in"))
        # 25 chords of 180 ms: time enough for the server to notice the receiver's end.
        play = subprocess.Popen([CLI, "play", "--device", device, "--seed", "2", "--length",
                                 "25", "--tempo", "300"], env=jack.env, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = play.stdout.read(1)  # the first chord's symbol: the port is open and sounding
        time.sleep(0.2)
        p.kill()
        out, err = play.communicate(timeout=60)
        out = first + out
        self.assertEqual(play.returncode, 1, err)
        self.assertRegex(err, rf"^varto-cli: device {device} stopped taking messages at chord "
                              r"\d+ of 25\n$")
        self.assertEqual(len(out.split(" - ")), 25)

    def test_server_gone_while_playing(self):
        # A server of its own, killed after two chords of six have reached the receiver.
        jack = JackServer("killed")
        self.addCleanup(jack.stop)
        r = run("devices", env=jack.env)
        device = next(line.split(": ")[0] for line in r.stdout.splitlines()
                      if line.endswith("varto-receiver:in"))
        play = subprocess.Popen([CLI, "play", "--device", device, "--seed", "2", "--length", "6",
                                 "--tempo", "100"], env=jack.env, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        jack.wait_for(4 + 2 * 36, timeout=60)
        jack.kill()
        out, err = play.communicate(timeout=60)
        self.assertEqual(play.returncode, 1, err)
        m = re.match(rf"^varto-cli: device {device} stopped taking messages at chord (\d+) of 6\n$",
                     err)
        self.assertTrue(m, err)
        self.assertGreaterEqual(int(m.group(1)), 3)
        self.assertEqual(len(out.split(" - ")), 6)

    def test_a_server_that_does_not_answer_counts_as_absent(self):
        jack = JackServer("stopped")
        self.addCleanup(jack.stop)
        jack.server.send_signal(signal.SIGSTOP)
        try:
            r = run("devices", env=jack.env, timeout=60)
        finally:
            jack.server.send_signal(signal.SIGCONT)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertNotIn("varto-receiver", r.stdout)
        self.assertIn("built-in synthesizer", r.stdout)

    def test_built_in_synthesizer_plays_through_jack_audio(self):
        env = dict(self.jack.env, VARTO_AUDIO_DRIVER="jack")
        r = run("play", "--device", "0", "--seed", "5", "--length", "3", "--tempo", "999", env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        self.assertEqual(len(r.stdout.split(" - ")), 3)


if __name__ == "__main__":
    unittest.main()
