"""The Windows build under Wine beside bare Win32 programs, measured from outside them.

    /usr/bin/python3 benchmarks/windows.py BUILD_WINDOWS [PAIRS] [REPETITIONS] > windows.json

On a private Xvfb, in a Wine prefix and server of the benchmark's own (tests/windows/
wine-session: a persistent server, one program run first to start Wine's helpers, so
that no start pays for them), it starts each program of programs.cmake and its bare
Win32 window (benchmarks/win32/bare_win32.cpp) in turn, A B A B, PAIRS times (default
20, after one unmeasured pair), from the program's folder with no arguments. For each
start, measured alike on both sides:
- first frame: from just before exec of wine to the damage that completes the first
  picture of the program's mapped top-level window (XDamage), as benchmarks/startup.py
  sees the first frame on X11. Wine makes one X window for a top-level window, with no
  background of its own (the server paints nothing on the map), and draws the window and
  its controls into one surface that it puts onto that X window in pieces: the frame and
  the form's background as the window is mapped, then each control as it has painted, a
  few milliseconds apart. The first picture is whole at the last of them, the damage
  after which none comes for QUIET seconds;
- peak working set: the process's peak resident set (VmHWM), once its start-up is over
  (its processor time stands still), which is what Wine reports as the process's
  PeakWorkingSetSize;
- processor time to start: what the process's threads ran until then (schedstat), which
  the machine's load moves far less than the time to the first frame.
Then the mouse's paths (benchmarks/win32/events_win32.cpp), REPETITIONS (default 20)
interleaved repetitions in one process, and each executable's size, as built and stripped.
Prints one JSON object: {"startup": ..., "events": ..., "sizes": ...}.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, HERE)  # startup.py here, not the tests' own
import desktop  # noqa: E402
from programs import PROGRAMS  # noqa: E402  the one list of programs
from startup import TIMEOUT, peak_rss_kib, settle  # noqa: E402

from Xlib import X, Xatom, display as xdisplay  # noqa: E402
from Xlib.ext import damage  # noqa: E402

SESSION = os.path.join(HERE, "..", "tests", "windows", "wine-session")
STRIP = "x86_64-w64-mingw32-strip"
# Wine puts a window's first picture onto the X window in pieces, a few milliseconds apart;
# after the last nothing comes until a text box's caret blinks (half a second).
QUIET = 0.1


class Watcher:
    """Top-level windows made and mapped on the server, and the first damage on one of a
    given process (Wine names its process on its windows, _NET_WM_PID)."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        if not self.d.has_extension(damage.extname):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        # Wine makes input-only windows too, which have no damage, and damage goes with
        # its window: those errors of the damage extension's requests are expected.
        ours = self.d.query_extension(damage.extname).major_opcode

        def quiet(error, request):
            if getattr(error, "major_opcode", None) != ours:
                print(f"X error: {error}", file=sys.stderr)
        self.d.set_error_handler(quiet)
        self.root = self.d.screen().root
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()

    def owner(self, window):
        try:
            p = self.d.create_resource_object("window", window).get_full_property(self.pid_atom, Xatom.CARDINAL)
        except Exception:
            return None
        return p.value[0] if p and len(p.value) else None

    def first_frame(self, started, proc, timeout=TIMEOUT):
        """Seconds from `started` to the last damage of the first burst on a mapped top-level
        window of `proc`: the damage after which none comes for QUIET seconds."""
        damages, mapped = {}, set()
        window, last = None, None
        deadline = time.monotonic() + timeout
        try:
            while True:
                while self.d.pending_events():
                    e = self.d.next_event()
                    now = time.monotonic()
                    if e.type == X.CreateNotify and e.parent.id == self.root.id:
                        damages[e.window.id] = e.window.damage_create(damage.DamageReportNonEmpty)
                        self.d.flush()
                    elif e.type == X.MapNotify and e.event.id == self.root.id:
                        mapped.add(e.window.id)
                    elif e.type == self.d.extension_event.DamageNotify:
                        if window is None and e.drawable.id in mapped and self.owner(e.drawable.id) == proc.pid:
                            window = e.drawable.id
                        if e.drawable.id == window:
                            last = now
                        # Before the map, not the program's, or seen: the next damage is news.
                        self.d.damage_subtract(e.damage)
                        self.d.flush()
                if last is not None and time.monotonic() - last > QUIET:
                    return last - started
                if proc.poll() is not None:
                    raise NoWindow(f"{proc.args} ended with status {proc.returncode} before its first frame")
                if time.monotonic() > deadline:
                    raise TimeoutError(f"no frame from {proc.args} in {timeout:.0f} s")
                select.select([self.d.fileno()], [], [], 0.01)
        finally:
            for d in damages.values():
                try:
                    self.d.damage_destroy(d)
                except Exception:
                    pass
            self.d.sync()
            while self.d.pending_events():  # what came after the first frame is not needed
                self.d.next_event()


def cpu_ms(pid):
    """Processor time the process's threads have run, in ms (schedstat: nanoseconds)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e6


def wine_env(base, prefix):
    env = dict(base)
    # As tests/windows/wine-session sets them.
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win64",
               WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d")
    return env


def measure(screen, watcher, argv, cwd, env):
    started = time.monotonic()
    proc = screen._spawn(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    try:
        frame = watcher.first_frame(started, proc)
        settle(proc.pid)
        peak = peak_rss_kib(proc.pid)
        cpu = cpu_ms(proc.pid)
        # Wine ends the process as a system's process ends; what it said before is kept.
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(TIMEOUT)
        err = proc.stderr.read().decode(errors="replace")
        return {"first_frame_ms": frame * 1000, "peak_rss_kib": peak, "cpu_ms": cpu, "stderr": err}
    finally:
        screen._stop(proc)
        screen._procs.remove(proc)
        proc.stderr.close()


class NoWindow(RuntimeError):
    """The program ended before it showed a window."""


def start(screen, watcher, argv, cwd, env, failed):
    """measure(), once more where Wine could not make the window (now and then a start under
    load ends at once with its window not made, on either side); each such start is counted
    in `failed`."""
    for attempt in range(3):
        try:
            return measure(screen, watcher, argv, cwd, env)
        except NoWindow as e:
            if attempt == 2:
                raise
            failed.append(str(e))
            print(f"windows: {e}; starting it again", file=sys.stderr)


def sizes(build, programs):
    """Each executable's size in bytes, as built and stripped."""
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name, exe in programs:
            stripped = os.path.join(tmp, os.path.basename(exe))
            subprocess.run([STRIP, "-o", stripped, exe], check=True)
            out[name] = {"built": os.path.getsize(exe), "stripped": os.path.getsize(stripped)}
    return out


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    wine = shutil.which("wine")
    bare = os.path.join(build, "benchmarks", "bare_win32.exe")
    events = os.path.join(build, "benchmarks", "events_win32.exe")
    for f in (bare, events):
        if not os.path.isfile(f):
            sys.exit(f"no {f}: build the Windows tree first (tools/build {build})")
    if not wine:
        sys.exit("wine is not installed")
    prefix = os.path.join(build, "wine", "benchmark")
    exe = {p: os.path.join(build, "bin", p, p + ".exe") for p in PROGRAMS}
    results = {"startup": {p: {"runtime": [], "bare": []} for p in PROGRAMS}, "failed_starts": []}
    with desktop.Desktop() as screen:
        env = wine_env(screen.env, prefix)
        subprocess.run([SESSION, prefix, "start"], env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        try:
            known = subprocess.run([wine, bare, "--names"], env=env, capture_output=True, text=True,
                                   check=True).stdout.split()
            unmatched = [p for p in PROGRAMS if p not in known]
            if unmatched:
                sys.exit(f"benchmarks/win32/bare_win32.cpp has no bare window for {', '.join(unmatched)}: write its "
                         "function there and its row in main's table, the baseline its start-up is measured beside")
            watcher = Watcher(screen.display)
            for i in range(pairs + 1):  # the first pair warms the files and Wine's caches: not counted
                for program in PROGRAMS:
                    folder = os.path.dirname(exe[program])
                    for side, argv in (("runtime", [wine, exe[program]]), ("bare", [wine, bare, program])):
                        sample = start(screen, watcher, argv, folder, env, results["failed_starts"])
                        if i:
                            results["startup"][program][side].append(sample)
                print(f"windows: pair {i}/{pairs}", file=sys.stderr)
            folders = [a for p in PROGRAMS if p in ("mousepaint", "cornernote", "dragbutton", "dayroster")
                       for a in ("--folder-of", f"{p}=Z:{os.path.dirname(exe[p])}")]
            run = subprocess.run([wine, events, *folders, f"--repetitions={repetitions}"], env=env, cwd=build,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=1800)
            if run.returncode != 0:
                sys.exit(f"events_win32 ended with status {run.returncode}: {run.stderr}")
            results["events"] = json.loads(run.stdout)
        finally:
            subprocess.run([SESSION, prefix, "stop"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
    results["sizes"] = sizes(build, [*exe.items(), ("bare_win32", bare)])
    json.dump(results, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
