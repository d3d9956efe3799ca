"""The same end-to-end scripts on the Windows build, under Wine: E2E_BACKEND=wine.

Wine draws its windows on a private Xvfb, as an X11 program does, so input is XTest's
(xdotool), the pointer is read through XFixes and screenshots are the X server's. Each
desktop has a Wine prefix of its own, made from the build's (files linked, not copied;
the registry copied and set: Wine leaves the windows unmanaged, the DPI is the scale's),
and a Wine session in it. The programs' windows are read by the tests' own inspector
(tests/windows/inspect.cpp), run in the same session: the Win32 controls as a screen
reader sees them, with roles named as AT-SPI names them.

Set by the Windows build's ctest: E2E_WINE_PREFIX (the build's prefix), E2E_WINE_SESSION
(tests/windows/wine-session) and E2E_WINE_INSPECT (the inspector's executable).
"""

import json
import os
import shutil
import subprocess
import sys
import time

import desktop
from desktop import TIMEOUT, Node, Program, Rect, wait_until

SKIPPED = 77


def skip(reason):
    print(f"skipped: {reason}", flush=True)
    sys.exit(SKIPPED)


def prepare(reason_to_skip=None):
    """Returns the desktop class; ends the run as skipped where it cannot run.
    reason_to_skip: why the script does not apply to the Windows build, if it does not."""
    if reason_to_skip:
        skip(f"not on the Windows build: {reason_to_skip}")
    for variable in ("E2E_WINE_PREFIX", "E2E_WINE_SESSION", "E2E_WINE_INSPECT"):
        if not os.environ.get(variable):
            skip(f"{variable} is not set: run through the Windows build's ctest")
    if shutil.which("wine") is None:
        skip("wine is not installed")
    return WineDesktop


def registry_value(name, value):
    return f'"{name}"="{value}"' if isinstance(value, str) else f'"{name}"=dword:{value:08x}'


class WineNode(Node):
    """A window (or a list's entry) as the inspector reads it, afresh at each question."""

    def __init__(self, inspector, id):
        self.inspector, self.id = inspector, id

    def _read(self):
        found = self.inspector.ask(f"node {self.id}")
        if found is None:
            raise LookupError(f"window {self.id} is gone")
        return found

    @property
    def role(self):
        return self._read()["role"]

    @property
    def name(self):
        return self._read()["name"]

    @property
    def children(self):
        return [WineNode(self.inspector, c) for c in self._read()["children"]]

    def extents(self):
        return Rect(*self._read()["rect"])

    logical_extents = extents

    def states(self):
        return set(self._read()["states"])

    def text(self):
        return self._read()["text"]

    def selection(self):
        """A text box's selection: its start and end in its text."""
        return tuple(self._read()["selection"])

    def char_point(self, offset):
        """A point on the screen inside one character of a text box: a quarter of the way
        down its 8-point line."""
        found = self.inspector.ask(f"char {self.id} {offset}")
        if found is None:
            raise LookupError(f"character {offset} of window {self.id} is not shown")
        left, top, right = found
        return ((left + right) // 2, top + round(3 * desktop.current().scale))

    def move_to(self, x, y):
        """Moves a top-level window's frame to x, y, as the system does (Wine keeps its
        windows' places itself)."""
        if not self.inspector.ask(f"move {self.id} {x} {y}"):
            raise RuntimeError(f"window {self.id} did not move")

    def __eq__(self, other):
        return isinstance(other, WineNode) and other.id == self.id

    def __hash__(self):
        return hash(self.id)


class Inspector:
    """The inspector program, running for the whole desktop: one request, one answer."""

    def __init__(self, desktop_):
        # Wine now and then fails to start a program at all (it ends at once, printing
        # nothing): the first answer proves it started, and such a start is tried once more.
        for attempt in (1, 2):
            os.makedirs(desktop_.artifacts, exist_ok=True)
            with open(os.path.join(desktop_.artifacts, "inspector.stderr"), "wb") as err:
                self.proc = desktop_._spawn([desktop_.session, desktop_.prefix, "run",
                                             os.environ["E2E_WINE_INSPECT"]],
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
            try:
                self.ask("top")
                return
            except (RuntimeError, BrokenPipeError):
                status = self.proc.wait(10)
                if attempt == 2:
                    raise RuntimeError(f"the inspector did not start twice (status {status})") from None
                print(f"the inspector ended at its start (status {status}); once more", flush=True)

    def ask(self, request):
        self.proc.stdin.write((request + "\n").encode())
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the inspector ended")
        return json.loads(line)


class Application:
    def __init__(self, program):
        self.program = program

    @property
    def children(self):
        return self.program.tops()


class WineProgram(Program):
    def __init__(self, desktop_, exe, args, cwd):
        super().__init__(desktop_, exe, args, cwd)
        self._argv_cwd = ([self.exe, *args], cwd)
        self._started_at = time.monotonic()
        self._restarted = False

    def _check_alive(self):
        # Wine now and then fails to start a program at all: it ends at once, printing
        # nothing (each failure of the programs' own says why on standard error). Such a
        # start is tried once more, saying so.
        if (self.proc.poll() is not None and self.proc.returncode != 0 and not self._restarted
                and time.monotonic() - self._started_at < 5 * desktop.SLOW
                and not self.stderr() and not self.stdout()):
            print(f"{os.path.basename(self.exe)} ended with status {self.proc.returncode} at its start, "
                  "printing nothing (Wine did not start it); once more", flush=True)
            self._restarted = True
            argv, cwd = self._argv_cwd
            with open(self._stdout, "wb") as out, open(self._stderr, "wb") as err:
                self.proc = self.desktop._spawn(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            self.pid = self.proc.pid
            return
        super()._check_alive()

    def window(self, role=None, timeout=TIMEOUT):
        """Its shown top-level window (of this role, if given: a form is a filler, a message
        box an alert)."""
        inspector = self.desktop.inspector

        def shown():
            self._check_alive()
            mine = set(self.x_windows(shown=False))
            for top in inspector.ask("top"):
                if top["xid"] in mine:
                    node = WineNode(inspector, top["id"])
                    try:
                        if (role is None or node.role == role) and "showing" in node.states():
                            return node
                    except LookupError:
                        pass
            return None
        return wait_until(shown, f"a shown window of {self.exe}", timeout)

    def tops(self):
        """Its top-level windows, shown or not."""
        mine = set(self.x_windows(shown=False))
        return [WineNode(self.desktop.inspector, top["id"]) for top in self.desktop.inspector.ask("top")
                if top["xid"] in mine]

    def application(self, timeout=TIMEOUT):
        """What stands for its application node: its top-level windows are the children."""
        wait_until(lambda: (self._check_alive(), self.tops())[1], f"a window of {self.exe}", timeout)
        return Application(self)

    def x_windows(self, shown=True):
        out = subprocess.run(["xdotool", "search", *(["--onlyvisible"] if shown else []), "--pid", str(self.pid)],
                             env=self.desktop.env, capture_output=True, text=True).stdout
        return [int(w) for w in out.split()]

    def close_window(self):
        """Closes its window as a user does: a click on its title bar's close button (Wine
        draws the frames of its windows itself)."""
        window = self.window()
        button = Rect(*self.desktop.inspector.ask(f"close {window.id}"))
        self.desktop.click(*button.center)

    def sync(self):
        """Two round trips to the program's windows: messages sent to a window are handled
        in its thread's turn, after the input it had taken before."""
        for _ in range(2):
            for top in self.desktop.inspector.ask("top"):
                if top["xid"] in set(self.x_windows()):
                    self.desktop.inspector.ask(f"node {top['id']}")


class WineDesktop(desktop.Desktop):
    backend = "wine"
    label = "wine"
    program_class = WineProgram

    def _start_display(self):
        super()._start_display()
        self.session = os.environ["E2E_WINE_SESSION"]
        self.prefix = os.path.join(self.tmp, "prefix")
        self._make_prefix(os.environ["E2E_WINE_PREFIX"])
        started = subprocess.run([self.session, self.prefix, "start"], env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                 timeout=120 * desktop.SLOW)
        if started.stderr:
            print(started.stderr, end="", file=sys.stderr, flush=True)
        if started.returncode != 0:
            raise RuntimeError(f"the Wine session could not be started (status {started.returncode})")
        self.wine_started = True
        self.inspector = Inspector(self)

    def _make_prefix(self, template):
        if not os.path.isfile(os.path.join(template, ".formrt-ready")):
            raise RuntimeError(f"no Wine prefix made in {template} (windows.wine.start makes it)")
        # Linked, not copied: 0.7 GB. The registry files are rewritten by the server, so
        # they are copies of their own.
        subprocess.run(["cp", "-al", template, self.prefix], check=True)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            os.unlink(os.path.join(self.prefix, name))
            shutil.copy(os.path.join(template, name), os.path.join(self.prefix, name))
        dpi = round(96 * self.scale)
        with open(os.path.join(self.prefix, "user.reg"), "a", encoding="utf-8") as reg:
            for key, values in ((r"Software\\Wine\\X11 Driver", {"Managed": "N"}),
                                (r"Control Panel\\Desktop", {"LogPixels": dpi})):
                reg.write(f"\n[{key}] 0\n")
                for name, value in values.items():
                    reg.write(registry_value(name, value) + "\n")

    def close(self):
        inspector = getattr(self, "inspector", None)
        if inspector is not None:
            inspector.proc.stdin.close()
            self.inspector = None
        if getattr(self, "wine_started", False):
            subprocess.run([self.session, self.prefix, "stop"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            self.wine_started = False
        super().close()

    def key_down(self, *keys):
        # Without a window manager Wine gives the keys back to no window once a box it showed
        # is gone; the window under the pointer takes them, as a click would give them to it.
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env, capture_output=True,
                             text=True).stdout
        window = dict(line.split("=", 1) for line in out.split()).get("WINDOW")
        if window and int(window) and subprocess.run(["xdotool", "getwindowfocus"], env=self.env, capture_output=True,
                                                     text=True).stdout.strip() != window:
            self.xdotool("windowfocus", "--sync", window)
        super().key_down(*keys)

    def executable(self, path):
        """A program of the build: its Windows executable, NAME.exe."""
        path = str(path)
        return path if path.endswith(".exe") or not os.path.exists(path + ".exe") else path + ".exe"

    def start(self, exe, *args, cwd=None):
        exe = self.executable(exe)
        if not str(exe).endswith(".exe"):  # an X11 program beside Wine's, on the accessibility bus
            program = desktop.Program(self, exe, args, cwd or os.path.dirname(str(exe)))
            self.programs.append(program)
            return program
        return super().start(exe, *args, cwd=cwd)

    def _spawn(self, argv, **kw):
        if str(argv[0]).endswith(".exe"):
            argv = [self.session, self.prefix, "run", *argv]
        return super()._spawn(argv, **kw)
