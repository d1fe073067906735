"""A chord played into Varto's MIDI input on a private JACK server is named."""
import os
import shutil
import subprocess
import time
import unittest

import jack_server
from unittest_main import lacks

LISTENER = os.environ.get("VARTO_KEYBOARD_LISTENER")
SENDER = os.environ.get("VARTO_KEYBOARD_SENDER")


@unittest.skipUnless(LISTENER and SENDER and shutil.which("jackd"),
                     lacks("jackd, or RtMidi in this build"))
class KeyboardInput(unittest.TestCase):
    def setUp(self):
        self.name = jack_server.unique_name("keyboard")
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name)
        self.server = jack_server.start(self.name, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.addCleanup(jack_server.stop, self.server, self.name)
        self.sender = None
        deadline = time.monotonic() + 10
        while self.sender is None and time.monotonic() < deadline:
            if self.server.poll() is not None:
                break
            p = jack_server.spawn([SENDER], env=self.env, text=True, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if p.stdout.readline().strip() == "ready":
                self.sender = p
            else:
                p.stdin.close()
                p.wait()
                p.stdout.close()
                time.sleep(0.2)
        if self.sender is None:
            self.skipTest(f"no JACK server could be started here ({self.name})")
        self.addCleanup(self.sender.stdout.close)
        self.addCleanup(jack_server.stop_group, self.sender)
        self.addCleanup(self.sender.stdin.close)

    def play(self, keys):
        self.sender.stdin.write(keys + "\n")
        self.sender.stdin.flush()

    def test_four_keys_are_named(self):
        listener = jack_server.spawn([LISTENER, "keyboard-sender"], env=self.env, text=True,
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
            jack_server.stop_group(listener)
            listener.stdout.close()


if __name__ == "__main__":
    unittest.main()
