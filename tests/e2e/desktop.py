"""A private X desktop for end-to-end tests of the built programs.

Desktop starts its own Xvfb (display chosen by the server), a session bus with the
accessibility bus switched on, and optionally a window manager. Programs started on it
are driven with real input through XTest (xdotool) and read back through AT-SPI, the
way assistive technology reads them, and through screenshots of the real screen.
Everything it starts runs in a process group of its own and is stopped by pid on exit,
also when a test fails.

Runs under Debian's /usr/bin/python3 (needs python3-gi and gir1.2-atspi-2.0).

A test script test_PROGRAM*.py beside this file:

    import desktop
    class Drop(unittest.TestCase):
        def test_it(self):
            screen = desktop.current()                     # started by desktop.main
            program = screen.start(os.path.join(BIN_DIR, "dayroster", "dayroster"))
            self.addCleanup(program.stop)
            window = program.window()                      # AT-SPI node of its shown window
            slot = window.find_all("label", "")[2]         # by role and name
            screen.drag(window.find("list item", "Трус").extents().center,
                        slot.extents().center, button=3, modifiers=("ctrl",))
            desktop.wait_until(lambda: slot.name == "Трус", "the slot to show the name")
            shot = screen.screenshot()                     # pixels: shot.pixel(x, y)
    if __name__ == "__main__":
        desktop.main(globals())                            # sets BIN_DIR from argv[1]
"""

import os
import shutil
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# Sanitized builds start and react several times slower; every wait scales with this.
SLOW = float(os.environ.get("E2E_SLOW", "1"))
TIMEOUT = 20.0 * SLOW


def pump():
    """Lets the accessibility library take in the signals that reached it (new windows, apps)."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(predicate, what, timeout=TIMEOUT, interval=0.05):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            value = predicate()
        except GLib.Error:
            value = None  # the accessible went away or is not ready yet
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = int(x), int(y), int(width), int(height)

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def inset(self, d):
        return Rect(self.x + d, self.y + d, self.width - 2 * d, self.height - 2 * d)

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    def __eq__(self, other):
        return (self.x, self.y, self.width, self.height) == (other.x, other.y, other.width, other.height)

    def __repr__(self):
        return f"Rect({self.x}, {self.y}, {self.width}, {self.height})"


class Image:
    """An RGB screenshot."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        # P6, then width, height and maxval as whitespace-separated tokens, one whitespace byte, pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected screenshot format")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, data[pos + 1:pos + 1 + 3 * width * height])

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def pixels(self, rect):
        for y in range(max(rect.y, 0), min(rect.y + rect.height, self.height)):
            for x in range(max(rect.x, 0), min(rect.x + rect.width, self.width)):
                yield self.pixel(x, y)

    def colours(self, rect):
        """How many pixels of each colour the rectangle holds."""
        counts = {}
        for p in self.pixels(rect):
            counts[p] = counts.get(p, 0) + 1
        return counts

    def count_unlike(self, rect, colour, tolerance=48):
        """Pixels of rect that differ from colour by more than tolerance in some channel."""
        return sum(1 for p in self.pixels(rect)
                   if max(abs(a - b) for a, b in zip(p, colour)) > tolerance)

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[3 * self.width * y:3 * self.width * (y + 1)]
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


class Cursor:
    """An image of the pointer: size, hot spot, and ARGB pixels row by row."""

    def __init__(self, width, height, hot, name, argb):
        self.width, self.height, self.hot, self.name, self.argb = width, height, hot, name, argb

    def __eq__(self, other):
        return (self.width, self.height, self.hot, self.argb) == (other.width, other.height, other.hot, other.argb)

    def __repr__(self):
        return f"Cursor({self.width}x{self.height}, hot {self.hot}, {self.name!r})"

    def opaque(self):
        """Where the pointer image covers what is under it, as a set of (x, y)."""
        return {(i % self.width, i // self.width) for i, p in enumerate(self.argb) if p >> 24 >= 128}

    @staticmethod
    def from_picture_file(path, entry=0):
        """The image of an icon or cursor file's entry, as ImageMagick decodes it (no hot spot)."""
        frame = f"{path}[{entry}]"
        size = subprocess.run(["identify", "-format", "%w %h", frame], capture_output=True,
                              text=True, check=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        rgba = subprocess.run(["convert", frame, "-depth", "8", "rgba:-"], capture_output=True,
                              check=True).stdout
        argb = tuple(rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
                     for i in range(0, 4 * width * height, 4))
        return Cursor(width, height, None, "", argb)

    def opaque_colours(self):
        """The colour (RGB) of each fully opaque pixel, by (x, y)."""
        return {(i % self.width, i // self.width): p & 0xFFFFFF
                for i, p in enumerate(self.argb) if p >> 24 == 255}

    @staticmethod
    def read(display):
        import ctypes

        class Image(ctypes.Structure):
            _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                        ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                        ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

        x11 = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(Image)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(display.encode())
        if not dpy:
            raise RuntimeError(f"cannot open display {display}")
        try:
            image = xfixes.XFixesGetCursorImage(dpy)
            if not image:
                raise RuntimeError("no cursor image")
            try:
                c = image.contents
                argb = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height))
                return Cursor(c.width, c.height, (c.xhot, c.yhot),
                              (c.name or b"").decode(errors="replace"), argb)
            finally:
                x11.XFree(image)
        finally:
            x11.XCloseDisplay(dpy)


class Node:
    """One accessible object of a program, as AT-SPI shows it."""

    def __init__(self, accessible):
        self.acc = accessible

    @property
    def role(self):
        return self.acc.get_role_name()

    @property
    def name(self):
        # Read fresh: the library caches names and the test never listens to change events.
        self.acc.clear_cache()
        return self.acc.get_name()

    @property
    def children(self):
        self.acc.clear_cache()
        return [Node(c) for c in (self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count()))
                if c is not None]

    def extents(self):
        """Where it is on the screen, in pixels."""
        e = self.acc.get_extents(Atspi.CoordType.SCREEN)
        return Rect(e.x, e.y, e.width, e.height)

    def states(self):
        s = self.acc.get_state_set()
        return {Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED) if s.contains(v)}

    def text(self):
        """The text of its Text interface (text boxes), or None."""
        t = self.acc.get_text_iface()
        return None if t is None else t.get_text(0, t.get_character_count())

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def find_all(self, role=None, name=None):
        return [n for n in self.walk()
                if (role is None or n.role == role) and (name is None or n.name == name)]

    def find(self, role=None, name=None, timeout=TIMEOUT):
        """The one node with this role and name, waiting for it to appear."""
        def one():
            found = self.find_all(role, name)
            if len(found) > 1:
                raise AssertionError(f"{len(found)} nodes with role {role!r} and name {name!r}")
            return found[0] if found else None
        return wait_until(one, f"{role!r} named {name!r}", timeout)

    def dump(self, depth=0):
        lines = [f"{'  ' * depth}{self.role} {self.name!r} {self.extents()}"]
        for c in self.children:
            lines.append(c.dump(depth + 1))
        return "\n".join(lines)

    def __repr__(self):
        return f"Node({self.role!r}, {self.name!r})"


class Program:
    """A built program running on the desktop."""

    def __init__(self, desktop, exe, args, cwd):
        self.desktop = desktop
        self.exe = str(exe)
        output = tempfile.mkdtemp(dir=desktop.tmp)
        self._stdout, self._stderr = os.path.join(output, "stdout"), os.path.join(output, "stderr")
        with open(self._stdout, "wb") as out, open(self._stderr, "wb") as err:
            self.proc = desktop._spawn([self.exe, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err)
        self.pid = self.proc.pid

    def application(self, timeout=TIMEOUT):
        """Its AT-SPI application node, once it has a window."""
        def app():
            self._check_alive()
            desktop = Atspi.get_desktop(0)
            desktop.clear_cache()
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_process_id() == self.pid and a.get_child_count() > 0:
                    return Node(a)
            return None
        return wait_until(app, f"{self.exe} on the accessibility bus", timeout)

    def window(self, role=None, timeout=TIMEOUT):
        """Its shown top-level window (of this role, if given: a plain form is a filler,
        a message box a dialog or an alert)."""
        app = self.application(timeout)
        return wait_until(lambda: next((w for w in app.children if (role is None or w.role == role)
                                        and "showing" in w.states()), None),
                          f"a shown window of {self.exe}", timeout)

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"{self.exe} ended with status {self.proc.returncode}; "
                                 f"stderr:\n{self.stderr()}")

    def x_windows(self):
        """Ids of its shown X windows (top-level, as the window manager sees them)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                             env=self.desktop.env, capture_output=True, text=True).stdout
        return [int(w) for w in out.split()]

    def close_window(self):
        """Closes its window as a user does, with the window manager's Alt+F4."""
        if not self.desktop.window_manager:
            raise AssertionError("closing a window needs a window manager (start_window_manager)")
        window = wait_until(self.x_windows, f"an X window of {self.exe}")[0]
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("alt+F4")

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        return self.proc.wait(timeout)

    def stderr(self):
        with open(self._stderr, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self._stdout, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        self.desktop._stop(self.proc)


_current = None


def current():
    """The desktop of this process (started by main)."""
    if _current is None:
        raise RuntimeError("no desktop started")
    return _current


class Desktop:
    """Xvfb + session bus + accessibility bus (+ window manager), started on enter.

    One per process: the accessibility library joins one bus for the life of a process."""

    def __init__(self, size=(1024, 768), window_manager=False, artifacts=None):
        self.size = size
        self.start_with_window_manager = window_manager
        self.artifacts = artifacts or os.environ.get("E2E_ARTIFACTS") or os.getcwd()
        self._procs = []
        self._wm = None
        self.env = None

    # --- lifetime -------------------------------------------------------------------

    def __enter__(self):
        global _current
        if _current is not None:
            raise RuntimeError("one desktop per process")
        _current = self
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self.tmp = tempfile.mkdtemp(prefix="e2e-")
        runtime_dir = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime_dir, 0o700)
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI_", "QT_", "WAYLAND_", "XDG_", "DISPLAY", "XAUTHORITY"))}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime_dir, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("NO_AT_BRIDGE", None)  # it would keep GTK programs off the accessibility bus
        self.env = env

        self.display = self._start_xvfb()
        env["DISPLAY"] = self.display
        self.bus_address = self._start_session_bus()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.a11y_address = self._enable_accessibility()
        env.update(QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        # This process reads the accessibility bus too, so it joins the same desktop. Programs
        # find that bus through the session bus: Qt 6.4 connects to an AT_SPI_BUS_ADDRESS
        # given in the environment but never registers its application there.
        for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[k] = env[k]
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        os.environ.pop("XAUTHORITY", None)
        Atspi.init()

        if self.start_with_window_manager:
            self.start_window_manager()

    def close(self):
        global _current
        if _current is self:
            _current = None
        for p in reversed(self._procs):
            self._stop(p)
        self._procs.clear()
        if getattr(self, "tmp", None):
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def _spawn(self, argv, **kw):
        # Own process group, so that stopping it also stops what it started (bus services).
        p = subprocess.Popen(argv, env=kw.pop("env", self.env), start_new_session=True, **kw)
        self._procs.append(p)
        return p

    @staticmethod
    def _stop(p):
        # The group is signalled only while its leader lives: its id is ours until then.
        for sig, grace in ((signal.SIGTERM, 3.0 * SLOW), (signal.SIGKILL, 5.0)):
            if p.poll() is not None:
                break
            try:
                os.killpg(p.pid, sig)
                p.wait(grace)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass

    def _start_xvfb(self):
        r, w = os.pipe()
        w_, h_ = self.size
        self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{w_}x{h_}x24", "-dpi", "96",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, env=self.env)
        os.close(w)
        number = _read_line(r, "Xvfb to report its display", self._procs[-1])
        os.close(r)
        return ":" + number

    def _start_session_bus(self):
        r, w = os.pipe()
        # Its services (the accessibility bus among them) write their chatter here.
        self.bus_log = os.path.join(self.tmp, "session-bus.log")
        with open(self.bus_log, "wb") as log:
            self._spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog", f"--print-address={w}"],
                        pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        os.close(w)
        address = _read_line(r, "the session bus to report its address", self._procs[-1])
        os.close(r)
        return address

    def _enable_accessibility(self):
        conn = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        # Starts at-spi-bus-launcher by activation; it brings up the accessibility bus.
        reply = conn.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                               None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE,
                               int(TIMEOUT * 1000), None)
        conn.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                       GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                       None, Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)
        conn.close_sync(None)
        return reply.unpack()[0]

    # --- window manager -----------------------------------------------------------

    @property
    def window_manager(self):
        return self._wm is not None and self._wm.poll() is None

    def start_window_manager(self):
        """Starts openbox, which frames, places and focuses windows, and closes them on Alt+F4.
        Windows shown before it started stay unframed."""
        if self.window_manager:
            return
        self._wm = self._spawn(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A running manager names its live check window on the root window.
        wait_until(self._wm_checks_in, "the window manager")

    def stop_window_manager(self):
        if self._wm is not None:
            self._stop(self._wm)
            self._procs.remove(self._wm)
            self._wm = None

    def _wm_checks_in(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True).stdout
        if "window id #" not in out:
            return False
        window = out.split("#")[-1].strip()
        return subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=self.env,
                              capture_output=True).returncode == 0

    def with_window_manager(self):
        """A context in which openbox runs."""
        import contextlib

        @contextlib.contextmanager
        def running():
            self.start_window_manager()
            try:
                yield self
            finally:
                self.stop_window_manager()
        return running()

    # --- programs -------------------------------------------------------------------

    def start(self, exe, *args, cwd=None):
        """Starts a program as a user would, from its own folder unless told otherwise."""
        return Program(self, exe, args, cwd or os.path.dirname(str(exe)))

    # --- real input through XTest -----------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, capture_output=True)

    def move(self, x, y):
        # --sync waits for the pointer to arrive, and so for seconds when it is there already.
        if self.pointer() != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", x, y)

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def key_down(self, *keys):
        for k in keys:
            self.xdotool("keydown", k)

    def key_up(self, *keys):
        for k in reversed(keys):
            self.xdotool("keyup", k)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def drag(self, start, end, button=1, modifiers=(), steps=12, pause=0.02):
        """Presses at start, moves in steps to end, releases there; modifiers held throughout
        (xdotool key names: shift, ctrl, alt)."""
        self.key_down(*modifiers)
        try:
            self.move(*start)
            time.sleep(pause)
            self.press(button)
            time.sleep(pause)
            (x0, y0), (x1, y1) = start, end
            for i in range(1, steps + 1):
                self.move(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))
                time.sleep(pause)
            self.release(button)
        finally:
            self.key_up(*modifiers)

    def window_title(self, window):
        """The title the window manager shows for an X window."""
        return subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                              capture_output=True, text=True, check=True).stdout.rstrip("\n")

    def x_property(self, window, name):
        """A text property of an X window as xprop prints it, quotes removed; None when unset."""
        out = subprocess.run(["xprop", "-id", str(window), "-notype", name], env=self.env,
                             capture_output=True, text=True, check=True).stdout.rstrip("\n")
        prefix = name + " = "
        if not (out + " ").startswith(prefix):
            return None  # "not found"
        value = out[len(prefix):]
        return value[1:-1] if value.startswith('"') and value.endswith('"') else value

    def cursor(self):
        """The pointer's shape as the X server shows it now (XFixes)."""
        return Cursor.read(self.display)

    def pointer(self):
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env,
                             capture_output=True, text=True, check=True).stdout
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"])

    # --- what the screen shows --------------------------------------------------------

    def screenshot(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True).stdout
        return Image.from_ppm(data)

    def save_screenshot(self, name):
        """Keeps a screenshot beside the test's output, for a person to look at."""
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name + ".png")
        self.screenshot().save_png(path)
        return path

    def settle(self, seconds=0.2):
        """Gives the program time to paint what it was just told to."""
        time.sleep(seconds * SLOW)


def _read_line(fd, what, proc):
    deadline = time.monotonic() + TIMEOUT
    data = b""
    while not data.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        if proc.poll() is not None:
            raise RuntimeError(f"{proc.args[0]} ended with status {proc.returncode} before {what}")
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(f"{proc.args[0]} closed its pipe before {what}")
            data += chunk
    return data.decode().strip()


class ScreenTest(unittest.TestCase):
    """A case on the current desktop that keeps what the screen showed when it failed."""

    def setUp(self):
        self.screen = current()

    def run(self, result=None):
        before = len(result.failures) + len(result.errors) if result else 0
        outcome = super().run(result)
        if result and len(result.failures) + len(result.errors) > before:
            try:
                print("screenshot:", current().save_screenshot(self.id().rsplit(".", 1)[-1]))
            except Exception as e:  # the failure itself matters more
                print("no screenshot:", e)
        return outcome


def main(test_module_globals, **desktop_options):
    """Runs a test script's unittest cases on one desktop; argv[1] is the build's bin folder,
    set as the script's BIN_DIR. Further arguments go to unittest (e.g. -k NAME)."""
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} BIN_DIR [unittest arguments]")
    test_module_globals["BIN_DIR"] = os.path.abspath(sys.argv[1])
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _interrupted)  # so that the desktop is stopped on the way out
    try:
        with Desktop(**desktop_options):
            run = unittest.main(module=test_module_globals["__name__"],
                                argv=[sys.argv[0], "-v", *sys.argv[2:]], exit=False)
    except Interrupted as e:
        sys.exit(f"interrupted by {e}")
    sys.exit(0 if run.result.wasSuccessful() else 1)


class Interrupted(KeyboardInterrupt):
    """Raised on SIGTERM, SIGINT or SIGHUP: unittest lets it through, so the desktop stops."""


def _interrupted(sig, frame):
    signal.signal(sig, signal.SIG_DFL)
    raise Interrupted(f"signal {sig}")
