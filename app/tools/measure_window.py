#!/usr/bin/env python3
"""Measures a desktop program the way a user meets it, on a private X server (Xvfb):

  * start time: from the moment the program is started to the moment its first top-level
    window whose title contains NAME is mapped (becomes viewable) on the X server;
  * resident memory (VmRSS, and the peak VmHWM) of the program's process, once the window is
    up and, if a "play" action is given, after that action has played.

Usage:
  measure_window.py [--runs N] [--name NAME] [--play ACTION] [--settle S] -- COMMAND...

ACTION is a list of steps separated by ";": "click X,Y" clicks at window coordinates (X and Y in
pixels, or in the main dialog's units as "du:X,Y"), "key KEYS" types keys with xdotool,
"sleep S" waits. Needs Xvfb and xdotool. Prints one line per run and the medians.
"""

import argparse
import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("pad", ctypes.c_char * 256)]


def load_x11():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(XWindowAttributes)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def start_xvfb(display):
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = "/tmp/.X11-unix/X" + display.lstrip(":")
    for _ in range(200):
        if os.path.exists(socket):
            return xvfb
        time.sleep(0.01)
    xvfb.terminate()
    raise SystemExit("Xvfb did not start")


def open_display(x11, display):
    # The server's socket appears a little before the server answers on it.
    for _ in range(500):
        dpy = x11.XOpenDisplay(display.encode())
        if dpy:
            return dpy
        time.sleep(0.01)
    raise SystemExit(f"cannot open display {display}")


def memory_kib(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values.get("VmRSS", 0), values.get("VmHWM", 0)


def wait_for_window(x11, dpy, name, begin, deadline):
    """Returns the window whose title contains `name`, when it was mapped, and when the first
    window of any title was mapped (a splash screen, say)."""
    fd = x11.XConnectionNumber(dpy)
    event = XEvent()
    first_any = None
    while time.monotonic() < deadline:
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, ctypes.byref(event))
            if event.type != MAP_NOTIFY:
                continue
            now = time.monotonic() - begin
            if first_any is None:
                first_any = now
            window = event.xmap.window
            title = ctypes.c_char_p()
            if x11.XFetchName(dpy, window, ctypes.byref(title)) and title.value:
                if name.encode() in title.value:
                    return window, now, first_any
        select.select([fd], [], [], 0.05)
    return None, None, first_any


def tree_rss_kib(pid):
    """Resident memory of a process and of all its descendants (an external player, say)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (OSError, IndexError, ValueError):
                pass
    family, grew = {pid}, True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in family and child not in family:
                family.add(child)
                grew = True
    total = 0
    for member in family:
        try:
            total += memory_kib(member)[0]
        except OSError:
            pass
    return total


def window_geometry(x11, dpy, window):
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(dpy, window, ctypes.byref(attributes))
    return attributes.x, attributes.y, attributes.width, attributes.height


def play(action, env, window, size, pid):
    """Carries out the steps; returns the largest resident memory of the program and its
    children seen while it waited."""
    width, height = size
    peak = 0
    for step in filter(None, (s.strip() for s in action.split(";"))):
        verb, _, argument = step.partition(" ")
        if verb == "sleep":
            until = time.monotonic() + float(argument)
            while time.monotonic() < until:
                peak = max(peak, tree_rss_kib(pid))
                time.sleep(0.1)
        elif verb == "key":
            subprocess.run(["xdotool", "key"] + argument.split(), env=env, check=True)
        elif verb == "click":
            if argument.startswith("du:"):
                # The main dialog's template is 517 by 237 dialog units; with the staff band
                # below the sequence box the window is taller, and "du:" misses: use pixels.
                x, y = (float(v) for v in argument[3:].split(","))
                x, y = round(x * width / 517), round(y * height / 237)
            else:
                x, y = (int(v) for v in argument.split(","))
            subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                            "click", "1"], env=env, check=True)
        else:
            raise SystemExit(f"unknown step {step!r}")
    return peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--name", required=True)
    parser.add_argument("--play", default="")
    parser.add_argument("--settle", type=float, default=1.0)
    parser.add_argument("--display", default=":93")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    xvfb = start_xvfb(args.display)
    env = dict(os.environ, DISPLAY=args.display)
    env.pop("QT_QPA_PLATFORM", None)
    os.environ["DISPLAY"] = args.display
    x11 = load_x11()
    starts, firsts, idle, after = [], [], [], []
    try:
        for run in range(args.runs):
            dpy = open_display(x11, args.display)
            root = x11.XDefaultRootWindow(dpy)
            x11.XSelectInput(dpy, root, SUBSTRUCTURE_NOTIFY_MASK)
            x11.XFlush(dpy)
            begin = time.monotonic()
            program = subprocess.Popen(args.command, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            window, shown, first_any = wait_for_window(x11, dpy, args.name, begin, begin + 60)
            if window is None:
                program.kill()
                raise SystemExit("no window came up")
            time.sleep(args.settle)
            rss_idle, _ = memory_kib(program.pid)
            line = f"run {run + 1}: window after {shown * 1000:.0f} ms"
            if first_any < shown:
                line += f" (a first window after {first_any * 1000:.0f} ms)"
            line += f", {rss_idle / 1024:.1f} MiB"
            starts.append(shown * 1000)
            firsts.append(first_any * 1000)
            idle.append(rss_idle / 1024)
            if args.play:
                _, _, width, height = window_geometry(x11, dpy, window)
                tree_peak = play(args.play, env, window, (width, height), program.pid)
                rss, peak = memory_kib(program.pid)
                after.append((rss / 1024, peak / 1024, tree_peak / 1024))
                line += (f"; after playing {rss / 1024:.1f} MiB (peak {peak / 1024:.1f} MiB, "
                         f"with child processes {tree_peak / 1024:.1f} MiB)")
            print(line, flush=True)
            os.killpg(program.pid, signal.SIGTERM)
            try:
                program.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
            x11.XCloseDisplay(dpy)
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"median: window after {statistics.median(starts):.0f} ms "
          f"(min {min(starts):.0f}, max {max(starts):.0f}; first window of any title "
          f"{statistics.median(firsts):.0f} ms), idle {statistics.median(idle):.1f} MiB", end="")
    if after:
        print(f", after playing {statistics.median(a[0] for a in after):.1f} MiB "
              f"(peak {statistics.median(a[1] for a in after):.1f} MiB, with child processes "
              f"{statistics.median(a[2] for a in after):.1f} MiB)", end="")
    print()


if __name__ == "__main__":
    sys.exit(main())
