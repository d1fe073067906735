"""Private JACK servers for the tests, that leave nothing behind.

JACK keeps the servers of a machine in one table of eight in /dev/shm/jack-shm-registry. A
server that exits cleanly takes its row out; one that is killed leaves it, and its semaphores
and socket in /dev/shm, and a dead row is only taken back by a server of the same name. Once
eight rows are dead, jackd refuses to start ("Too many servers already active"). So:

- every server gets a name of its own (`unique_name`), under one prefix;
- it runs in a process group of its own and is stopped by that group, and the system sends it
  SIGTERM (a clean exit) if the test process dies without stopping it;
- a server that was killed is followed by one of the same name that takes its row back and
  exits cleanly (`reclaim`);
- before a server starts, the dead rows and files of our names are cleaned (`clean_stale`).
"""
import ctypes
import glob
import itertools
import os
import signal
import struct
import subprocess
import time

# Every server name of the suite starts so; the older names are ours too.
PREFIX = "varto-test-"
OUR_PREFIXES = (PREFIX, "varto-keyboard-", "varto-absent-")

SHM = os.environ.get("VARTO_JACK_SHM", "/dev/shm")
REGISTRY = "jack-shm-registry"
# jack_shm_header_t: magic, protocol, type, size, hdr_len, entry_len, then the server table:
# eight rows of a pid and a name of the form "jack-<uid>:<server>:".
HEADER = struct.Struct("<IIIIII")
ROWS = 8
MAGIC = 0x4A41434B

_counter = itertools.count()
_PR_SET_PDEATHSIG = 1


def unique_name(kind):
    return f"{PREFIX}{kind}-{os.getpid()}-{next(_counter)}"


def ours(name):
    return name.startswith(OUR_PREFIXES)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def registered():
    """The (pid, server name) rows of the registry's server table."""
    try:
        with open(os.path.join(SHM, REGISTRY), "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    if len(data) < HEADER.size:
        return []
    magic, _, _, _, hdr_len, _ = HEADER.unpack_from(data)
    if magic != MAGIC or hdr_len <= HEADER.size:
        return []
    row = (hdr_len - HEADER.size) // ROWS
    rows = []
    for i in range(ROWS):
        at = HEADER.size + i * row
        pid = struct.unpack_from("<i", data, at)[0]
        text = data[at + 4:at + row].split(b"\0", 1)[0].decode("utf-8", "replace")
        if pid and text:
            # "jack-0:varto-test-12-0:" -> "varto-test-12-0"
            name = text.split(":", 1)[1].rstrip(":") if ":" in text else text
            rows.append((pid, name))
    return rows


def files_of(name):
    """What a server of this name and its clients leave in /dev/shm: semaphores, sockets."""
    return (glob.glob(os.path.join(SHM, glob.escape(f"jack_sem.") + "*_" + glob.escape(name)
                                   + "_*"))
            + glob.glob(os.path.join(SHM, "jack_" + glob.escape(name) + "_*")))


def stale():
    """Our names that are registered by a dead process or left files with no server."""
    rows = registered()
    live = {name for pid, name in rows if alive(pid)}
    dead = {name for pid, name in rows if not alive(pid) and ours(name)}
    names = set(dead)
    for path in glob.glob(os.path.join(SHM, "jack_*")):
        base = os.path.basename(path)
        for prefix in OUR_PREFIXES:
            at = base.find(prefix)
            if at < 0:
                continue
            rest = base[at:]
            # the server's name ends at the first "_" after it (names of ours have none)
            name = rest.split("_", 1)[0]
            if name not in live:
                names.add(name)
    return sorted(names)


def _die_with_parent(sig):
    def set_up():
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, int(sig), 0, 0, 0)
    return set_up


def spawn(args, sig=signal.SIGKILL, **kwargs):
    """A child in a process group of its own that gets `sig` when the test process dies."""
    return subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent(sig),
                            **kwargs)


def stop_group(p, timeout=5):
    """SIGTERM to the process group (woken if it was stopped), SIGKILL if it does not end."""
    if p.poll() is not None:
        return
    for sig in (signal.SIGCONT, signal.SIGTERM):
        try:
            os.killpg(p.pid, sig)
        except ProcessLookupError:
            pass
    try:
        p.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()


def jackd_args(name, sync=True):
    # Synchronous: on a busy machine a client late for its cycle delays the cycle instead of
    # losing what it wrote in it (an xrun drops whole cycles of MIDI messages).
    return ["jackd", "--no-realtime", *(["--sync"] if sync else []), "-n", name, "-d", "dummy",
            "-r", "48000", "-p", "256"]


def reclaim(name, timeout=10):
    """Takes the dead row of `name` back: a server of that name registers over it and exits
    cleanly, removing the row; then whatever files of the name are left go."""
    if any(n == name and alive(pid) for pid, n in registered()):
        return
    if any(n == name for _, n in registered()):
        env = dict(os.environ, JACK_DEFAULT_SERVER=name)
        p = spawn(jackd_args(name), sig=signal.SIGTERM, env=env, stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while p.poll() is None and time.monotonic() < deadline:
            if (p.pid, name) in registered():
                break
            time.sleep(0.02)
        # Let it finish opening before it is asked to close.
        time.sleep(0.2)
        stop_group(p)
    for path in files_of(name):
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


def clean_stale():
    for name in stale():
        reclaim(name)


def start(name, sync=True, **kwargs):
    """jackd with the dummy back end under `name`, after the stale servers of ours are gone."""
    clean_stale()
    env = dict(os.environ, JACK_DEFAULT_SERVER=name)
    return spawn(jackd_args(name, sync), sig=signal.SIGTERM, env=env, **kwargs)


def stop(p, name):
    """Stops the server of process p by its group, and takes its row back if it was killed."""
    stop_group(p)
    reclaim(name)
