"""The JACK servers of the suite leave nothing behind, however they end.

In a /dev/shm of its own (a user and mount namespace with a fresh tmpfs, and a private IPC
namespace for JACK's registry lock), the servers of the play and keyboard tests are started
and ended again and again, more often than JACK has rows for: stopped, killed as in a crash,
frozen, orphaned by a test process that was killed, and killed by an older suite that did not
clean up. Every new server must still start, and at the end no row and no file of ours is
left in the registry or in /dev/shm."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

import jack_server
from unittest_main import lacks

RECEIVER = os.environ.get("VARTO_PLAY_RECEIVER")
ROUNDS = 4  # three deaths a round: more dead rows than the table has


def ours_left():
    rows = [name for _, name in jack_server.registered() if jack_server.ours(name)]
    files = sorted(f for f in os.listdir(jack_server.SHM)
                   if any(p in f for p in jack_server.OUR_PREFIXES))
    return rows, files


def live_rows():
    return [name for pid, name in jack_server.registered()
            if jack_server.ours(name) and jack_server.alive(pid)]


def wait_dead(pid, timeout=10):
    deadline = time.monotonic() + timeout
    while jack_server.alive(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not jack_server.alive(pid)


ORPHAN = """
import sys, time
sys.path[:0] = sys.argv[1:3]
import test_play
server = test_play.JackServer("orphan")
print(server.name, server.server.pid, flush=True)
time.sleep(600)
"""


def scenario():
    """Runs inside the namespace; prints what it saw as JSON."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m", "varto-shm", jack_server.SHM],
                   check=True)
    import test_play

    seen = {"started": 0, "live_after_each": [], "failed": []}
    here = os.path.dirname(os.path.abspath(__file__))
    support = os.path.dirname(os.path.abspath(jack_server.__file__))

    def server(kind, sync=True):
        try:
            s = test_play.JackServer(kind, sync=sync)
        except unittest.SkipTest as e:
            seen["failed"].append(f"{kind}: {e}")
            return None
        seen["started"] += 1
        return s

    for _ in range(ROUNDS):
        # stopped at the end of its tests
        for kind, sync in (("play", True), ("async", False)):
            s = server(kind, sync)
            if s:
                s.start_receiver("varto-second")
                s.stop()
        # killed as in a crash while a client is connected, then stopped as the tests do
        s = server("killed")
        if s:
            s.kill()
            s.stop()
        # frozen, then stopped
        s = server("stopped")
        if s:
            s.server.send_signal(signal.SIGSTOP)
            s.stop()
        # the keyboard test's server
        name = jack_server.unique_name("keyboard")
        p = jack_server.start(name, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        jack_server.stop(p, name)
        # a test process killed while its server runs: the server ends with it
        orphan = subprocess.Popen([sys.executable, "-c", ORPHAN, here, support],
                                  stdout=subprocess.PIPE, text=True, env=os.environ)
        line = orphan.stdout.readline().split()
        orphan.kill()
        orphan.wait()
        orphan.stdout.close()
        if line:
            seen["started"] += 1
            if not wait_dead(int(line[1])):
                seen["failed"].append(f"{line[0]} outlived its test process")
        else:
            seen["failed"].append("the orphan's server did not start")
        # an older suite's server, killed and never taken back: the next start cleans it
        name = jack_server.unique_name("old")
        p = subprocess.Popen(jack_server.jackd_args(name),
                             env=dict(os.environ, JACK_DEFAULT_SERVER=name),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while (p.pid, name) not in jack_server.registered() and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        p.kill()
        p.wait()
        seen["live_after_each"].append(live_rows())

    jack_server.clean_stale()
    seen["rows"], seen["files"] = ours_left()
    print(json.dumps(seen))


@unittest.skipUnless(RECEIVER and shutil.which("jackd"), lacks("jackd, or RtMidi in this build"))
class Servers(unittest.TestCase):
    def test_servers_started_again_and_again_leave_nothing(self):
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest(lacks("user namespaces for a private /dev/shm"))
        r = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "--ipc",
                            sys.executable, os.path.abspath(__file__), "--inside"],
                           capture_output=True, text=True, timeout=600,
                           env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = json.loads(r.stdout.splitlines()[-1])
        self.assertEqual(seen["failed"], [])
        self.assertEqual(seen["started"], ROUNDS * 5)
        # No server outlives its round; what the dead ones left, the next start takes back.
        self.assertEqual(seen["live_after_each"], [[]] * ROUNDS)
        self.assertEqual((seen["rows"], seen["files"]), ([], []))


if __name__ == "__main__":
    if sys.argv[1:] == ["--inside"]:
        scenario()
    else:
        unittest.main()
