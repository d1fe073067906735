"""A chord played into Varto's MIDI input on a private JACK server is named."""
import os
import shutil
import subprocess
import time
import unittest

LISTENER = os.environ.get("VARTO_KEYBOARD_LISTENER")
SENDER = os.environ.get("VARTO_KEYBOARD_SENDER")


@unittest.skipUnless(LISTENER and SENDER and shutil.which("jackd"), "no JACK or no RtMidi")
class KeyboardInput(unittest.TestCase):
    def setUp(self):
        self.name = f"varto-keyboard-{os.getpid()}"
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name)
        self.server = subprocess.Popen(
            ["jackd", "--no-realtime", "--sync", "-n", self.name, "-d", "dummy", "-r", "48000",
             "-p", "256"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.sender = None
        deadline = time.monotonic() + 10
        while self.sender is None and time.monotonic() < deadline:
            if self.server.poll() is not None:
                break
            p = subprocess.Popen([SENDER], env=self.env, text=True, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if p.stdout.readline().strip() == "ready":
                self.sender = p
            else:
                p.stdin.close()
                p.wait()
                time.sleep(0.2)
        if self.sender is None:
            self.stop(self.server)
            self.skipTest("no JACK server could be started here")

    def tearDown(self):
        self.sender.stdin.close()
        self.stop(self.sender)
        self.stop(self.server)

    @staticmethod
    def stop(p):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def play(self, keys):
        self.sender.stdin.write(keys + "\n")
        self.sender.stdin.flush()

    def test_four_keys_are_named(self):
        listener = subprocess.Popen([LISTENER, "keyboard-sender"], env=self.env, text=True,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(listener.stdout.readline().strip(), "ready")
            # G2 B3 D4 F4 in C major, then let go and a cluster, then a fifth key.
            self.play("+43 +59 +62 +65")
            self.assertEqual(listener.stdout.readline().strip(), "V7")
            self.play("-43 -59 -62 -65 +48 +50 +52 +53")
            self.assertEqual(listener.stdout.readline().strip(), "no chord")
            self.play("+55")
            self.assertEqual(listener.stdout.readline().strip(), "too many")
        finally:
            listener.stdin.close()
            self.stop(listener)
            listener.stdout.close()


if __name__ == "__main__":
    unittest.main()
