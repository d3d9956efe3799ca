"""Start-up of each program beside its bare-Qt window, measured from outside the programs.

    /usr/bin/python3 benchmarks/startup.py BUILD_DIR [PAIRS] > startup.json

On a private desktop (Xvfb, a session bus, the accessibility bus switched on as a desktop
has it, and an idle X client kept connected) it starts each program and its baseline in
turn, A B A B, PAIRS times (default 60), from the program's own folder with no arguments.
For each start it takes:
- first frame: from just before exec to the first damage the server reports on the
  program's mapped top-level window (XDamage), i.e. the first pixels the program drew;
- peak memory: the process's peak resident set (ru_maxrss from wait4), once its start-up
  is over (its processor time stands still) and it has been ended.
Then, as a measure no other load on the machine can move, each side once more under
callgrind: the instructions it ran from exec until it was ended, start-up over.
Prints one JSON object: for each program, the samples of both sides.
"""

import json
import os
import tempfile
import select
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import desktop  # noqa: E402
from programs import PROGRAMS  # noqa: E402  the one list of programs

from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.ext import damage  # noqa: E402

TIMEOUT = 20.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


class Watcher:
    """An X connection that sees top-level windows made and mapped, and their first damage."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        if not self.d.has_extension(damage.extname):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()

    def first_frame(self, started, proc, timeout=TIMEOUT):
        """Seconds from `started` to the first damage on a mapped top-level window."""
        damages, mapped = {}, set()
        deadline = time.monotonic() + timeout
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
                    if e.drawable.id in mapped:
                        self._forget(damages)
                        return now - started
                    self.d.damage_subtract(e.damage)  # before the map: not a frame on screen
                    self.d.flush()
            if proc.poll() is not None:
                raise RuntimeError(f"{proc.args[0]} ended with status {proc.returncode} before its first frame")
            if time.monotonic() > deadline:
                raise TimeoutError(f"no frame from {proc.args} in {timeout:.0f} s")
            select.select([self.d.fileno()], [], [], 0.05)

    def _forget(self, damages):
        for d in damages.values():
            try:
                self.d.damage_destroy(d)
            except Exception:
                pass
        self.d.sync()
        while self.d.pending_events():  # what came after the first frame is not needed
            self.d.next_event()


def settle(pid, quiet=0.15, limit=TIMEOUT):
    """Waits until the process has used no processor time for `quiet` seconds."""
    deadline = time.monotonic() + limit
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() - since < quiet:
        if time.monotonic() > deadline:
            raise TimeoutError(f"process {pid} never came to rest")
        time.sleep(0.02)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()


def measure(screen, watcher, argv, cwd, env):
    started = time.monotonic()
    proc = screen._spawn(argv, cwd=cwd, env=env, stdin=desktop.subprocess.DEVNULL,
                         stdout=desktop.subprocess.DEVNULL, stderr=desktop.subprocess.PIPE)
    try:
        frame = watcher.first_frame(started, proc)
        settle(proc.pid)
        os.kill(proc.pid, signal.SIGTERM)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        err = proc.stderr.read().decode(errors="replace")
        if not os.WIFSIGNALED(status) or os.WTERMSIG(status) != signal.SIGTERM:
            raise RuntimeError(f"{argv} ended by itself with status {status}: {err}")
        return {"first_frame_ms": frame * 1000, "peak_rss_kib": usage.ru_maxrss, "stderr": err}
    finally:
        screen._stop(proc)
        screen._procs.remove(proc)
        proc.stderr.close()


def instructions(screen, watcher, argv, cwd, env):
    """Instructions the program ran under callgrind until its start-up was over."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        started = time.monotonic()
        proc = screen._spawn(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *argv], cwd=cwd,
                             env=env, stdin=desktop.subprocess.DEVNULL, stdout=desktop.subprocess.DEVNULL,
                             stderr=desktop.subprocess.DEVNULL)
        try:
            watcher.first_frame(started, proc, timeout=120)
            settle(proc.pid, quiet=1.0, limit=120)
            os.kill(proc.pid, signal.SIGTERM)
            proc.wait(60)
        finally:
            screen._stop(proc)
            screen._procs.remove(proc)
        with open(out) as f:
            for line in f:
                if line.startswith("totals:"):
                    return int(line.split()[1])
    raise RuntimeError(f"callgrind counted nothing for {argv}")


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    bare = os.path.join(build, "benchmarks", "bare_programs")
    known = subprocess.run([bare, "--names"], capture_output=True, text=True, check=True).stdout.split()
    unmatched = [p for p in PROGRAMS if p not in known]
    if unmatched:
        sys.exit(f"benchmarks/bare_programs.cpp has no bare-Qt window for {', '.join(unmatched)}: write its "
                 "function there and its row in main's table, the baseline its start-up is measured beside")
    results = {p: {"runtime": [], "bare": []} for p in PROGRAMS}
    with desktop.Desktop() as screen:
        # As on a desktop: the toolkit finds the accessibility bus switched on through the
        # session bus, not because the environment forces it.
        env = {k: v for k, v in screen.env.items()
               if k not in ("QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}
        idle = xdisplay.Display(screen.display)  # a client that stays connected, as a desktop has
        watcher = Watcher(screen.display)
        for i in range(pairs):
            for program in PROGRAMS:
                folder = os.path.join(build, "bin", program)
                sides = [("runtime", [os.path.join(folder, program)]), ("bare", [bare, program])]
                for side, argv in sides:
                    results[program][side].append(measure(screen, watcher, argv, folder, env))
            print(f"pair {i + 1}/{pairs}", file=sys.stderr)
        for program in PROGRAMS:
            folder = os.path.join(build, "bin", program)
            results[program]["instructions"] = {
                "runtime": instructions(screen, watcher, [os.path.join(folder, program)], folder, env),
                "bare": instructions(screen, watcher, [bare, program], folder, env)}
        idle.close()
    json.dump(results, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
