#!/usr/bin/python3
"""Soak: a seeded stream of random real input thrown at one program for minutes, its
invariants read back after every step the way a user or a screen reader reads them.

usage: soak.py BIN_DIR PROGRAM [--seed N] [--steps N | --minutes M | --long] [--from N]

The stream is a pure function of the seed; a failure prints the seed and the step, and
`--seed N --steps K` replays the stream up to that step. --from N skips the checks of the
steps before N (they still run), to look at one step closely; SOAK_TRACE=1 prints each
step and the state the model expects after it, SOAK_INPUT_LOG=1 has the program log the
input it is handed. --long runs SOAK_MINUTES (10 unless set) with the seed SOAK_SEED, or a
new one, which it prints. Runs under Debian's /usr/bin/python3 on the end-to-end
harness (tests/e2e/desktop.py): its own Xvfb, session and accessibility buses, openbox.
"""

import argparse
import os
import random
import re
import signal
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)

import desktop  # noqa: E402
from desktop import SLOW, wait_until  # noqa: E402
import stream  # noqa: E402
from stream import Rect, at_fraction  # noqa: E402
from xsession import XSession  # noqa: E402

# A ping or an accessibility read is answered this fast on a quiet machine. The soak hunts
# hangs, not latency: a later answer (a loaded two-core machine running other tests) is
# noted, and only one not given within REACT_WITHIN fails.
ANSWER_WITHIN = 1.0 * SLOW
# The longest wait for a program to show what input did: the end-to-end tests' limit, as
# a loaded machine running many tests at once is slow. A sound run never waits it out.
REACT_WITHIN = desktop.TIMEOUT
WINDOW_AT = (200, 150)              # where the form is put at start: room on every side
# Growth allowed from the first minute to the end, on either build (see SANITIZER_OPTIONS).
RSS_MARGIN_KIB = int(os.environ.get("SOAK_RSS_MARGIN_MIB", "4")) * 1024
# A run of a set number of steps compares with a third of the way instead, where a sanitized
# program is still warming up: up to 4.4 MiB more by the end of a kept stream of a few steps,
# against 1.3 MiB on the plain build. Such runs allow it that.
RSS_MARGIN_STEPS_SANITIZED_KIB = int(os.environ.get("SOAK_RSS_MARGIN_SANITIZED_MIB", "8")) * 1024
# A sanitized program keeps two stores of its own that would grow with the work and hide
# any growth of the program's: the memory it frees, set aside to catch late uses (256 MiB
# by default), and a stack trace of every allocation and release. Its quick unwinder reads
# past the first frames of code built without frame pointers (the toolkit's) into whatever
# the stack holds, so nearly every trace looks new and is kept for good: 170 000 of them,
# growing by 2 MiB a 1000 steps of oletextdrag. Two frames (the allocator's own and its
# caller) keep the store bounded and still name the caller in a leak report; fewer report
# no leak at all. Options given in ASAN_OPTIONS come after these and win (e.g.
# malloc_context_size=30 for whole traces when replaying a report).
SANITIZER_OPTIONS = "quarantine_size_mb=1:malloc_context_size=2"


def answers_ping(x, app):
    took = x.ping(app.xwin, REACT_WITHIN)
    if took is None:
        raise Failure(f"{app.name} did not answer a ping within {REACT_WITHIN:.0f} s")
    if took > ANSWER_WITHIN:
        print(f"  slow: {app.name} took {took:.1f} s to answer a ping (load {os.getloadavg()[0]:.1f})",
              flush=True)


class Failure(AssertionError):
    pass


def openbox_config(home):
    """The stock openbox set-up without its Alt-and-button bindings on windows and its root
    menus (the stream's Alt with a press is meant for the program, not for moving windows),
    and without the slide of a window that is restored."""
    with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
        rc = f.read()
    rc = re.sub(r'<context name="(Frame|Root|Desktop)">.*?</context>', "", rc, flags=re.S)
    # A restored window slides back into place for a while unless told not to.
    rc = rc.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>")
    folder = os.path.join(home, ".config", "openbox")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "rc.xml"), "w", encoding="utf-8") as f:
        f.write(rc)


class Running:
    """A started program: its process, its managed X window and where its client area is."""

    def __init__(self, soak, exe, place=WINDOW_AT):
        self.soak = soak
        # SOAK_INPUT_LOG=1: the program logs the input it is handed (to look at a failure),
        # or what SOAK_LOG_RULES names (e.g. qt.qpa.xdnd=true).
        self.input_log = os.environ.get("SOAK_INPUT_LOG") == "1"
        if self.input_log:
            soak.screen.env["QT_LOGGING_RULES"] = os.environ.get("SOAK_LOG_RULES", "qt.qpa.input.events=true")
        # A message the program writes comes with where it came from; a logged one with its
        # category and time, to set beside the other program's.
        trace = " %{backtrace depth=25 separator=\"|\"}"
        soak.screen.env["QT_MESSAGE_PATTERN"] = ("%{if-category}%{category}: %{time boot} %{endif}%{message}" +
                                                 "".join(f"%{{if-{k}}}{trace}%{{endif}}"
                                                         for k in ("warning", "critical", "fatal")))
        self.program = soak.screen.start(exe)
        soak.screen.env.pop("QT_LOGGING_RULES", None)
        self.name = os.path.basename(exe)
        self.window_node = self.program.window()
        x = soak.x
        self.xwin = wait_until(lambda: x.client_windows(self.program.pid), f"{self.name}'s managed window")[0]
        soak.screen.xdotool("windowmove", "--sync", self.xwin.id, *place)
        wait_until(lambda: self._placed(place), f"{self.name}'s window to move")
        self.refresh()

    def _placed(self, place):
        self.refresh()
        return (self.client.x, self.client.y) == place

    def refresh(self):
        x, y, w, h = self.soak.x.geometry(self.xwin)
        self.client = Rect(x, y, w, h)

    def outer(self):
        f = self.soak.x.frame(self.xwin)
        x, y, w, h = self.soak.x.geometry(f)
        g = f.get_geometry()
        return Rect(x - g.border_width, y - g.border_width, w + 2 * g.border_width, h + 2 * g.border_width)

    def rss_kib(self):
        with open(f"/proc/{self.program.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise Failure("no VmRSS")

    def sanitized(self):
        with open(f"/proc/{self.program.pid}/maps") as f:
            return "libasan" in f.read()

    def check_answers(self):
        """Alive, and its event loop answers: a ping and an accessibility read, each within a second."""
        if not self.program.running():
            raise Failure(f"{self.name} ended with status {self.program.proc.returncode}; "
                          f"stderr:\n{self.program.stderr()}")
        answers_ping(self.soak.x, self)
        start = time.monotonic()
        self.window_node.acc.clear_cache()
        self.window_node.acc.get_name()
        took = time.monotonic() - start
        if took > REACT_WITHIN:
            raise Failure(f"{self.name} took {took:.1f} s to answer an accessibility read")
        if took > ANSWER_WITHIN:
            print(f"  slow: {self.name} took {took:.1f} s to answer an accessibility read "
                  f"(load {os.getloadavg()[0]:.1f})", flush=True)
        err = self.unexpected_stderr()
        if err:
            raise Failure(f"{self.name} wrote to standard error:\n{err[-3000:]}")

    def unexpected_stderr(self):
        lines = self.program.stderr().splitlines(keepends=True)
        if self.input_log:
            lines = [l for l in lines if not re.match(r"qt\.[\w.]+: ", l)]
        return "".join(lines)

    def close(self):
        """Closes the window as a user does (Alt+F4) and checks the exit."""
        self.soak.screen.xdotool("windowactivate", "--sync", self.xwin.id)
        self.soak.screen.key("alt+F4")
        try:
            status = self.program.wait_exit(desktop.TIMEOUT)
        except Exception:
            raise Failure(f"{self.name} did not end after Alt+F4")
        if status != 0 or self.unexpected_stderr():
            raise Failure(f"{self.name} ended with status {status}; stderr:\n{self.unexpected_stderr()[-3000:]}")


class Subject:
    """One program under soak: its stream, how each step is played, and its invariants.
    A subclass sets `program`, names the kinds of step its stream is made of in kinds()
    (see stream.steps) and plays a step `kind` in do_kind(step)."""

    program = None

    def __init__(self, soak):
        self.soak, self.screen, self.x = soak, soak.screen, soak.x
        self.app = Running(soak, soak.exe(self.program))

    # --- the stream -------------------------------------------------------------------

    @classmethod
    def kinds(cls, rng):
        """The stream's kinds of step, as stream.steps takes them; rng is the stream's, before
        its first step (a kind may draw a stream of its own from it)."""
        raise NotImplementedError

    @classmethod
    def generate(cls, rng, count):
        return stream.steps(rng, count, cls.kinds(rng))

    def play(self, step):
        getattr(self, "do_" + step[0])(*step[1:])

    def others(self):
        """Other programs the stream drives (their invariants are checked too)."""
        return []

    # --- places -----------------------------------------------------------------------

    def targets(self):
        """Named rectangles in client pixels; "client" is the whole client area."""
        return {}

    def rect(self, name):
        """A target on the screen, clipped to what the client area shows now."""
        c = self.app.client
        if name == "client":
            return c
        r = self.targets()[name]
        return Rect(c.x + r.x, c.y + r.y, r.width, r.height).clipped(c)

    def point(self, spot):
        kind = spot[0]
        if kind == "in":
            _, name, fx, fy = spot
            r = self.rect(name)
            if r.empty:
                r = self.app.client
            return at_fraction(r, fx, fy)
        if kind == "out":
            _, side, d, f = spot
            o = self.app.outer()
            if side == "left":
                p = (o.x - d, o.y + int(f * o.height))
            elif side == "right":
                p = (o.x + o.width + d, o.y + int(f * o.height))
            elif side == "above":
                p = (o.x + int(f * o.width), o.y - d)
            else:
                p = (o.x + int(f * o.width), o.y + o.height + d)
            return self.on_screen(p)
        if kind == "near":
            _, name, edge, off, f = spot
            r = self.rect(name)
            if r.empty:
                r = self.app.client
            if edge == "left":
                p = (r.x + off, r.y + int(f * r.height))
            elif edge == "right":
                p = (r.x + r.width - 1 + off, r.y + int(f * r.height))
            elif edge == "top":
                p = (r.x + int(f * r.width), r.y + off)
            else:
                p = (r.x + int(f * r.width), r.y + r.height - 1 + off)
            return self.on_screen(p)
        raise ValueError(spot)

    def on_screen(self, p):
        w, h = self.screen.size
        return (min(max(p[0], 0), w - 1), min(max(p[1], 0), h - 1))

    def into_client(self, p):
        """A press point kept on the client area: a press on the frame is the window
        manager's (it moves or resizes the window), not the program's."""
        c = self.app.client
        return (min(max(p[0], c.x), c.x + c.width - 1), min(max(p[1], c.y), c.y + c.height - 1))

    def in_client(self, p):
        return self.app.client.contains(*p)

    # --- input that waits for the program to take it ------------------------------------

    def sync(self, app=None):
        answers_ping(self.x, app or self.app)

    def move(self, p, sync=True):
        self.x.move(*p)
        if sync:
            self.sync()

    def press(self, button, sync=True):
        self.x.press(button)
        if sync:
            self.sync()

    def release(self, button, sync=True):
        self.x.release(button)
        if sync:
            self.sync()

    def hold(self, keys):
        for k in keys:
            self.x.key_down(k)

    def let_go(self, keys):
        for k in reversed(keys):
            self.x.key_up(k)

    # --- steps every program shares -----------------------------------------------------

    def do_wander(self, path):
        """Moves with no button held, in and out of the window."""
        for spot in path:
            self.move(self.point(spot))

    def do_keys(self, combos):
        """Modifier keys pressed and let go in every order, nothing else."""
        for down, up in combos:
            for k in down:
                self.x.key_down(k)
            for k in up:
                self.x.key_up(k)
        self.sync()

    def do_resize(self, width, height):
        self.screen.xdotool("windowsize", "--sync", self.app.xwin.id, width, height)
        self.settle_geometry()

    def do_minimise(self):
        win = self.app.xwin.id
        self.screen.xdotool("windowminimize", "--sync", win)
        wait_until(lambda: not self.x.mapped(self.app.xwin), "the window to be minimised")
        self.screen.xdotool("windowactivate", "--sync", win)
        wait_until(lambda: self.x.mapped(self.app.xwin), "the window to come back")
        self.settle_geometry()

    def settle_geometry(self):
        """Waits until the program's own view of its place and size (its accessible window)
        matches the X window's: the toolkit learns where a restored window is a little later."""
        def agreed():
            self.app.refresh()
            return self.app.window_node.extents() == self.app.client
        wait_until(agreed, "the program to take in its new size")
        self.sync()

    # --- invariants ---------------------------------------------------------------------

    def check(self, step):
        """The program's own invariants after a step; subclasses add theirs."""

    def check_released(self):
        """With every button up no program keeps the pointer: a drag that did not end would."""
        try:
            wait_until(lambda: not self.x.pointer_grabbed(), "the pointer to be free", timeout=REACT_WITHIN)
        except TimeoutError:
            raise Failure("with every button up the pointer is still grabbed (a drag left running?)")

    def describe(self):
        """The model's state, for SOAK_TRACE=1."""
        return ""

    def finish(self):
        for other in self.others():
            other.close()
        self.app.close()


class Soak:
    def __init__(self, bin_dir, subject_class, seed, steps, minutes, check_from=0):
        self.bin_dir, self.subject_class = bin_dir, subject_class
        self.seed, self.steps, self.minutes, self.check_from = seed, steps, minutes, check_from

    def exe(self, program):
        return os.path.join(self.bin_dir, program, program)

    def run(self):
        name = self.subject_class.program
        count = self.steps if self.steps else 10 ** 6
        planned = self.subject_class.generate(random.Random(self.seed), count)
        deadline = time.monotonic() + 60 * self.minutes if self.minutes else None
        print(f"soak {name}: seed {self.seed}, "
              + (f"{self.minutes:g} minutes" if self.minutes else f"{len(planned)} steps"), flush=True)

        with desktop.Desktop(window_manager=False) as screen:
            self.screen = screen
            openbox_config(screen.env["HOME"])
            screen.start_window_manager()
            screen.env["GDK_BACKEND"] = "x11"
            screen.env["ASAN_OPTIONS"] = ":".join(o for o in (SANITIZER_OPTIONS, os.environ.get("ASAN_OPTIONS")) if o)
            self.x = XSession(screen.display, REACT_WITHIN)
            subject = None
            i, step = -1, None
            try:
                subject = self.subject_class(self)
                start = time.monotonic()
                rss_first, rss_first_at = None, None
                # Memory after the first minute, or after a third of a shorter run.
                baseline_at = min(60.0, 20.0 * self.minutes) if self.minutes else None
                baseline_step = None if baseline_at else max(1, len(planned) // 3)
                trace = os.environ.get("SOAK_TRACE") == "1"
                steps_run = 0
                for i, step in enumerate(planned):
                    if deadline and time.monotonic() > deadline:
                        break
                    steps_run = i + 1
                    if trace:
                        print(f"  {i}: {step!r}", flush=True)
                    subject.play(step)
                    if trace:
                        print(f"     -> {subject.describe()}", flush=True)
                    if i >= self.check_from:
                        subject.check_released()
                        subject.check(step)
                        for app in [subject.app, *subject.others()]:
                            app.check_answers()
                    elapsed = time.monotonic() - start
                    if rss_first is None and ((baseline_at and elapsed >= baseline_at) or i + 1 == baseline_step):
                        rss_first, rss_first_at = subject.app.rss_kib(), i + 1
                    if (i + 1) % 100 == 0:
                        print(f"  step {i + 1}: {elapsed:.0f} s, RSS {subject.app.rss_kib()} KiB", flush=True)
                rss_end = subject.app.rss_kib()
                margin = RSS_MARGIN_STEPS_SANITIZED_KIB if baseline_step and subject.app.sanitized() else RSS_MARGIN_KIB
                print(f"soak {name}: {steps_run} steps in {time.monotonic() - start:.0f} s; "
                      f"RSS {rss_first} KiB after step {rss_first_at}, {rss_end} KiB at the end", flush=True)
                i, step = steps_run, ("close the window",)
                subject.finish()  # its exit status and standard error first: a leak report shows there
                if rss_first is not None and rss_end - rss_first > margin:
                    raise Failure(f"resident memory grew by {(rss_end - rss_first) / 1024:.1f} MiB "
                                  f"after step {rss_first_at}, more than {margin // 1024} MiB")
            except (Failure, TimeoutError, AssertionError, desktop.GLib.Error) as e:
                self.report(name, i, step, e, subject)
                return 1
            except Exception as e:  # the driver's own fault, but say where it happened
                self.report(name, i, step, e, subject, trace=True)
                return 2
            finally:
                self.x.let_go()
                self.x.close()
        print(f"soak {name}: passed", flush=True)
        return 0

    def report(self, name, i, step, e, subject, trace=False):
        print(f"\nSOAK FAILURE: {name}, seed {self.seed}, step {i} {step!r}", flush=True)
        print(f"  {type(e).__name__}: {e}", flush=True)
        if trace:
            traceback.print_exc()
        try:
            print("  screenshot:", self.screen.save_screenshot(f"soak-{name}-{self.seed}-{i}"))
        except Exception as shot_error:
            print("  no screenshot:", shot_error)
        print(f"  replay: {sys.argv[0]} {self.bin_dir} {name} --seed {self.seed} --steps {i + 1}", flush=True)
        if subject is not None:
            try:
                self.x.let_go()
                # Each instance's, the whole of it beside the screenshot (a log may be long).
                for i, app in enumerate([subject.app, *subject.others()]):
                    err = app.program.stderr()
                    path = os.path.join(self.screen.artifacts, f"soak-{name}-{self.seed}-{i}-{app.program.pid}.stderr")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(err)
                    print(f"  {app.name} {app.program.pid} stderr ({path}):\n{err[-2000:]}")
            except Exception:
                pass


# The declared programs that have a soak here (PROGRAM.py beside this script).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS as DECLARED  # noqa: E402  the one list of programs
PROGRAMS = tuple(p for p in DECLARED if os.path.exists(os.path.join(os.path.dirname(os.path.abspath(__file__)), p + ".py")))


def subject(program):
    if program not in PROGRAMS:
        sys.exit(f"no soak for {program!r}: one of {', '.join(PROGRAMS)}")
    import importlib
    return importlib.import_module(program).Subject


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("program")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--steps", type=int, default=None)
    parser.add_argument("--minutes", type=float, default=None)
    parser.add_argument("--from", dest="check_from", type=int, default=0)
    parser.add_argument("--long", action="store_true",
                        help="SOAK_MINUTES (10 unless set) of a seed from SOAK_SEED or a new one")
    args = parser.parse_args()
    if args.long:
        args.steps, args.minutes = None, float(os.environ.get("SOAK_MINUTES") or 10)
        if args.seed is None and os.environ.get("SOAK_SEED"):
            args.seed = int(os.environ["SOAK_SEED"])
    if not args.steps and not args.minutes:
        args.steps = 200
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    # Screenshots of failures go beside the test's output, or else to a folder of their own.
    os.environ.setdefault("E2E_ARTIFACTS", os.path.join(tempfile.gettempdir(), "soak-artifacts"))
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, desktop._interrupted)
    soak = Soak(os.path.abspath(args.bin_dir), subject(args.program), seed, args.steps, args.minutes,
                args.check_from)
    try:
        sys.exit(soak.run())
    except desktop.Interrupted as e:
        sys.exit(f"interrupted by {e}")


if __name__ == "__main__":
    main()
