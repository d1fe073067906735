"""varto-cli under thousands of random command lines, seeded: every run ends with status 0, 1,
2 or 130; a refusal (status 2) is one line on stderr and nothing on stdout; no sanitizer speaks.

The commands and their options are read from the program's own help, so that every command it
has is tried; the values mix good ones with every kind of bad number, name and path. A run that
goes on too long (a long playback or render) is interrupted as Ctrl+C would, and must then end
with 130. Files are written only in a scratch folder, and no file may grow beyond 64 MiB."""
import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

CLI = os.environ.get("VARTO_CLI", "varto-cli")
RUNS = int(os.environ.get("VARTO_FUZZ_RUNS", "3000"))
SEED = int(os.environ.get("VARTO_FUZZ_SEED", "9120"))
BUDGET_S = float(os.environ.get("VARTO_FUZZ_SECONDS", "300"))
WORKERS = 4
RUN_LIMIT_S = 20  # then Ctrl+C
FILE_LIMIT = 64 << 20

SANITIZER_WORDS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "runtime error:", "ThreadSanitizer")

NUMBERS = ["0", "1", "2", "7", "12", "13", "30", "60", "128", "999", "1000", "65535",
           "4294967295", "4294967296", "99999999999999999999", "-1", "-0", "+5", "+-5", "0042",
           "08", "010", "0x10", "0X1F", "1e3", "1.5", "1,0", " 5", "5 ", "", "٣", "0b101",
           "inf", "nan", "-2147483649"]
NAMES = ["C", "Cis", "Des", "H", "B", "X", "c", "dur", "moll", "minor", "2/4", "3/4", "4/4",
         "text", "json", "midi", "musicxml", "xml", "pdf", "svg", "", "-", "--", "é", "Тема",
         "a" * 300, "\t", "--seed", "-o"]
LISTS = ["57,57,57,57", "1,2,3,4", "128,128,128,128", "0,1,1,1", "1,1,1", "1,1,1,1,1",
         "1,,1,1", "1,1,1,", "+1,01,1,1", "0x1,1,1,1", "127,127,127,127", "a,b,c,d", ","]
PATHS = ["out.mid", "out.xml", "out.wav", "out.pdf", "-", "/dev/null", "/dev/full", ".", "..",
         "dir", "dir/", "missing/x.wav", "link", "dangling", "fifo-absent/x", "x" * 255,
         "x" * 256, "ж" * 127 + ".wav", ""]
TOKENS = ["--", "-", "--bogus", "-x", "--=", "=", "--seed=1", "--length=0x5", "--topic=05",
          "-o-", "--count=100000", "--tempo=999", "--help", "--version"]

# Commands that take several input files and report on each (status 2: some could not be read).
BATCH_COMMANDS = ("check",)

NUMBER_OPTIONS = ("--topic", "--length", "--seed", "--count", "--tempo", "--device")


def help_of(*command):
    r = subprocess.run([CLI, *command, "--help"], capture_output=True, text=True, timeout=60)
    return r.stdout


def command_table():
    """{command: [options]} from the help texts; the top level under ''."""
    top = help_of()
    commands = []
    in_list = False
    for line in top.splitlines():
        if line.strip().lower().startswith("subcommands"):
            in_list = True
            continue
        if in_list:
            m = re.match(r"^  (\S+)", line)
            if m:
                commands.append(m.group(1))
            elif line.strip() == "":
                in_list = False
    def options(text):
        # Help and version are tried now and then among the tokens; as options they would end
        # most runs before anything else is looked at.
        found = set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", text))
        return sorted(found - {"--help", "-h", "--version"})

    table = {"": options(top)}
    for c in commands:
        table[c] = options(help_of(c))
    return table


def value_for(rng, option):
    if option in NUMBER_OPTIONS or rng.random() < 0.15:
        return rng.choice(NUMBERS)
    if option in ("-o", "--output"):
        return rng.choice(PATHS)
    if option in ("--programs", "--velocities"):
        return rng.choice(LISTS)
    return rng.choice(NAMES + NUMBERS)


def random_vector(rng, table):
    commands = [c for c in table if c]
    argv = []
    command = (rng.choice(commands) if rng.random() < 0.9 else
               rng.choice(["compose", "", "--help", "-h", "--version", *TOKENS]))
    if command:
        argv.append(command)
    options = table.get(command, table[""]) or ["--help"]
    for _ in range(rng.randint(0, 8)):
        r = rng.random()
        if r < 0.7:
            option = rng.choice(options)
            if rng.random() < 0.1:
                option = rng.choice(sum(table.values(), []))  # one of another command
            argv.append(option)
            if rng.random() < 0.9:
                argv.append(value_for(rng, option))
        elif r < 0.9:
            argv.append(value_for(rng, None))
        else:
            argv.append(rng.choice(TOKENS))
    return argv


def limits():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))


def decimal_twin(argv):
    """The same command line with every zero-padded or '+' number written plainly, or None
    where there is none: both must give the same output."""
    twin = [re.sub(r"^\+?0*(\d)", r"\1", a) if re.fullmatch(r"\+?0*\d+", a) else a
            for a in argv]
    return twin if twin != argv else None


def run_one(argv, folder, stdout_path=None):
    """(status, stdout bytes (at most the first 4 KiB) and their count, stderr text, whether it
    was interrupted). `stdout_path` replaces the file that takes stdout (/dev/full)."""
    with tempfile.TemporaryDirectory(dir=folder) as d:
        os.mkdir(os.path.join(d, "dir"))
        os.symlink("out.mid", os.path.join(d, "link"))
        os.symlink("nowhere/x.mid", os.path.join(d, "dangling"))
        out_path, err_path = os.path.join(d, ".stdout"), os.path.join(d, ".stderr")
        if stdout_path:
            out_path = stdout_path
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            # `quiz` keeps results and the window keeps settings: never in the user's own folders
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(d, ".data"),
                       XDG_CONFIG_HOME=os.path.join(d, ".config"))
            p = subprocess.Popen([CLI, *argv], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                 cwd=d, preexec_fn=limits, env=env)
            interrupted = False
            try:
                p.wait(RUN_LIMIT_S)
            except subprocess.TimeoutExpired:
                interrupted = True
                p.send_signal(signal.SIGINT)
                try:
                    p.wait(30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                    return None, b"", 0, "did not end after Ctrl+C", interrupted
        head, size = b"", 0
        if not stdout_path:
            with open(out_path, "rb") as f:
                head = f.read(4096)
            size = os.path.getsize(out_path)
        with open(err_path, "rb") as f:
            err_text = f.read(1 << 20).decode("utf-8", "replace")
        return p.returncode, head, size, err_text, interrupted


class RandomCommandLines(unittest.TestCase):
    def test_every_run_ends_honestly(self):
        table = command_table()
        self.assertIn("generate", table)
        rng = random.Random(SEED)
        vectors = [random_vector(rng, table) for _ in range(RUNS)]
        started = time.monotonic()
        problems = []
        lock = threading.Lock()
        done = [0]
        statuses = {}

        def check(argv):
            if time.monotonic() - started > BUDGET_S:
                return
            status, head, size, err, interrupted = run_one(argv, folder)
            found = []
            if status == -signal.SIGINT:
                status = 130  # ended by the Ctrl+C itself: the shell reports 130
            if status not in (0, 1, 2, 130):
                found.append(f"status {status}")
            if status == 2 and argv and argv[0] in BATCH_COMMANDS:
                # A batch goes on past a file it cannot read: one line for each such file, and
                # the report of the others on stdout.
                lines = err.splitlines()
                if not lines or not all(line.startswith("varto-cli: ") for line in lines):
                    found.append(f"stderr is not one line a file: {err[:300]!r}")
            elif status == 2:
                if size:
                    found.append(f"{size} bytes on stdout: {head[:80]!r}")
                if len(err.splitlines()) != 1 or not err.endswith("\n"):
                    found.append(f"stderr is not one line: {err[:300]!r}")
            for word in SANITIZER_WORDS:
                if word in err:
                    found.append(f"sanitizer: {err[:2000]}")
                    break
            # What a command printed must have reached stdout: the same run into /dev/full
            # fails with status 1.
            if status == 0 and size and not interrupted and argv and argv[0] != "play":
                full = run_one(argv, folder, "/dev/full")
                if full[0] != 1 and not full[4]:
                    found.append(f"into /dev/full: status {full[0]}, {full[3][:200]!r}")
            # Numbers are decimal: 0042 is 42.
            twin = decimal_twin(argv)
            if (status == 0 and twin and argv[0] == "generate" and "--seed" in argv
                    and not interrupted):
                again = run_one(twin, folder)
                if (again[0], again[1], again[2]) != (status, head, size):
                    found.append(f"differs from {twin!r}: status {again[0]}")
            with lock:
                done[0] += 1
                statuses[status] = statuses.get(status, 0) + 1
                if found:
                    problems.append((argv, found))

        with tempfile.TemporaryDirectory() as folder:
            with ThreadPoolExecutor(WORKERS) as pool:
                list(pool.map(check, vectors))
        print(f"fuzz: {done[0]} of {RUNS} command lines (seed {SEED}) in "
              f"{time.monotonic() - started:.0f} s; statuses {dict(sorted(statuses.items(), key=str))}",
              file=sys.stderr)
        self.assertFalse(problems, "\n".join(f"{a!r}: {f}" for a, f in problems[:20]))
        self.assertGreaterEqual(done[0], min(RUNS, 200))


if __name__ == "__main__":
    unittest.main()
