"""A private X desktop for end-to-end tests of the built programs.

Desktop starts its own Xvfb (display chosen by the server), a session bus with the
accessibility bus switched on, and optionally a window manager. Programs started on it
are driven with real input through XTest (xdotool) and read back through AT-SPI, the
way assistive technology reads them, and through screenshots of the real screen.
Everything it starts runs in a process group of its own and is stopped by pid on exit,
also when a test fails.

At the end of each ScreenTest that has not failed already, every program of the build it
started (one under BIN_DIR) must still run and show a window, unless the test saw it end
(wait_exit); it is then closed as a window's close button closes it, and must end with
status 0 and nothing on standard error that the test did not allow (allow_stderr): a
sanitizer's report or a toolkit warning in the last step fails the test.

Runs under Debian's /usr/bin/python3 (needs python3-gi and gir1.2-atspi-2.0).

The harness's rooms, all of which this module hands on: units.py (the waits, the scale,
screen pixels, Rect), accessible.py (AT-SPI's nodes, wait_until), pictures.py (screenshots,
the pointer's image) and xserver.py (this process's X connection, through python3-xlib).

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
import re
import shutil
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

from accessible import Atspi, GLib, Node, pump, wait_until  # noqa: F401  the harness's API
from pictures import POINTER_NAMES, Cursor, Image  # noqa: F401
from units import (CHANNEL, POINTER_SIZE, SCALE, SLOW, TIMEOUT, Rect, pixels, scaled,  # noqa: F401
                   twips_rect)
import xserver

BIN_DIR = None  # the build's programs, set by main


class Program:
    """A built program running on the desktop."""

    def __init__(self, desktop, exe, args, cwd):
        self.desktop = desktop
        self.exe = str(exe)
        # A program of this build is checked and closed at the end of the test.
        self.checked = BIN_DIR is not None and os.path.abspath(self.exe).startswith(BIN_DIR + os.sep)
        self._allowed = []
        self._seen_to_end = False
        self.closed = False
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
                    return self.desktop.node(a)
            return None
        return wait_until(app, f"{self.exe} on the accessibility bus", timeout)

    def window(self, role=None, timeout=TIMEOUT):
        """Its shown top-level window (of this role, if given: a plain form is a filler,
        a message box a dialog or an alert)."""
        app = self.application(timeout)
        return wait_until(lambda: next((w for w in app.children if (role is None or w.role == role)
                                        and "showing" in w.states()), None),
                          f"a shown window of {self.exe}", timeout)

    def sync(self):
        """Two round trips to the program's accessibility bridge, which answers on the
        thread that handles input: input the platform had taken before has been handled
        once they return. The sign to wait for before checking that input changed nothing,
        where the input leaves nothing else to see."""
        app = self.application()
        for _ in range(2):
            app.acc.clear_cache()
            app.acc.get_child_count()
            for w in app.children:
                w.acc.get_state_set()

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"{self.exe} ended with status {self.proc.returncode}; "
                                 f"stderr:\n{self.stderr()}")

    def x_windows(self, shown=True):
        """Ids of its X windows (top-level, as the window manager sees them; only the shown ones
        unless told otherwise)."""
        out = subprocess.run(["xdotool", "search", *(["--onlyvisible"] if shown else []), "--pid", str(self.pid)],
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
        """Waits for it to end, as the test expects it to: its status is the test's to check."""
        status = self.proc.wait(timeout)
        self._seen_to_end = True
        return status

    def allow_stderr(self, pattern):
        """Lines of standard error matching this regular expression are expected."""
        self._allowed.append(re.compile(pattern))

    def unexpected_stderr(self):
        return [line for line in self.stderr().splitlines()
                if not any(p.search(line) for p in self._allowed)]

    def close(self, timeout=TIMEOUT):
        """The end of a test: checks that it still runs and shows a window (or ended where
        the test waited for it), closes its windows as their close buttons do, a box before
        the window it blocks, and checks that it ended with status 0 and wrote nothing
        unexpected to standard error. Raises AssertionError naming what was wrong."""
        self.closed = True
        problems = []
        if self.proc.poll() is None:
            if not self.x_windows():
                problems.append("it runs but shows no window")
            deadline = time.monotonic() + timeout
            while self.proc.poll() is None and time.monotonic() < deadline:
                for w in self.x_windows():
                    self.desktop.send_close(w)
                try:
                    self.proc.wait(0.5 * SLOW)
                except subprocess.TimeoutExpired:
                    pass
            if self.proc.poll() is None:
                problems.append(f"it did not end within {timeout:.0f} s of its windows being closed")
                self.stop()
            elif self.proc.returncode != 0:
                problems.append(f"closed, it ended with status {self.proc.returncode}")
        elif not self._seen_to_end:
            problems.append(f"it ended during the test with status {self.proc.returncode}")
        unexpected = self.unexpected_stderr()
        if unexpected:
            problems.append("its standard error holds:\n    " + "\n    ".join(unexpected))
        if problems:
            raise AssertionError(f"{self.exe}: " + "; ".join(problems))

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

    backend = "x11"
    # Whether the programs draw on an X server, whose pointer image (XFixes), expose events
    # and screenshots the tests read: on X11 and under Wine, not on Wayland.
    x_server = True
    gdk_backend = "x11"  # what GTK programs started on it use
    program_class = Program
    node = Node  # the accessible nodes it hands out

    def __init__(self, size=(1024, 768), window_manager=False, artifacts=None, scale=None,
                 fonts=None, cursor_theme=None):
        """fonts (fontconfig's generic families to the families they stand for) and
        cursor_theme, where given, are this session's own choice, as a desktop's session
        makes it; else the session has the host's."""
        self.size = size
        self.fonts, self.cursor_theme = fonts, cursor_theme
        self.scale = SCALE if scale is None else scale
        self.start_with_window_manager = window_manager
        self.artifacts = artifacts or os.environ.get("E2E_ARTIFACTS") or os.getcwd()
        self._procs = []
        self._wm = None
        self.env = None
        self.programs = []  # every Program started, in order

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

        if self.fonts:
            self._choose_fonts(self.fonts)
        if self.cursor_theme:
            env["XCURSOR_THEME"] = self.cursor_theme
        self._start_display()
        self.bus_address = self._start_session_bus()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.a11y_address = self._enable_accessibility()
        env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if CHANNEL == "qt":
            env["QT_SCALE_FACTOR"] = str(self.scale)

        # This process reads the accessibility bus too, so it joins the same desktop. Programs
        # find that bus through the session bus: Qt 6.4 connects to an AT_SPI_BUS_ADDRESS
        # given in the environment but never registers its application there.
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if k in env:
                os.environ[k] = env[k]
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        os.environ.pop("XAUTHORITY", None)
        Atspi.init()

        if self.start_with_window_manager:
            self.start_window_manager()

    def _choose_fonts(self, fonts):
        """The session's fonts, where a desktop's session sets them: the user's fontconfig."""
        from xml.sax.saxutils import escape
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "fontconfig")
        os.makedirs(folder)
        aliases = "".join(f'  <alias binding="strong"><family>{escape(generic)}</family>'
                          f'<prefer><family>{escape(family)}</family></prefer></alias>\n'
                          for generic, family in fonts.items())
        with open(os.path.join(folder, "fonts.conf"), "w") as f:
            f.write(f'<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    f'<fontconfig>\n{aliases}</fontconfig>\n')

    def close(self):
        global _current
        if _current is self:
            _current = None
        if getattr(self, "display", None):
            xserver.disconnect(self.display)  # before its server goes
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

    def _start_display(self):
        self.display = self._start_xvfb()
        self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        resources = {"Xft.dpi": self.dpi}
        if self.cursor_theme:
            resources["Xcursor.theme"] = self.cursor_theme
        self._set_resources(resources)

    @property
    def dpi(self):
        return round(96 * self.scale) if CHANNEL == "xft" else 96

    def _set_resources(self, resources):
        """Sets the server's resource database, as xrdb does: the root window's RESOURCE_MANAGER."""
        text = "".join(f"{k}:\t{v}\n" for k, v in resources.items())
        subprocess.run(["xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", text],
                       env=self.env, check=True, capture_output=True)

    def _start_xvfb(self, *options):
        r, w = os.pipe()
        w_, h_ = self.size
        self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{w_}x{h_}x24", "-dpi", str(self.dpi),
                     "-nolisten", "tcp", "-noreset", *options],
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

    def executable(self, path):
        """The file a build's program is started from: its path here."""
        return path

    def start(self, exe, *args, cwd=None):
        """Starts a program as a user would, from its own folder unless told otherwise."""
        program = self.program_class(self, exe, args, cwd or os.path.dirname(str(exe)))
        self.programs.append(program)
        return program

    def send_close(self, window):
        """Asks an X window to close, as its close button does (WM_DELETE_WINDOW), with or
        without a window manager."""
        _send_delete_window(self.display, window)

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
        """Releases a button and waits until the server has taken the release: a window
        manager holds the pointer frozen on a click that focuses a window until it lets the
        click through, and keys typed meanwhile would reach the window before the click."""
        self.xdotool("mouseup", button)
        if button <= 5:  # the buttons with a bit of the pointer's state
            wait_until(lambda: not self._button_down(button), f"the server to take the release of button {button}",
                       interval=0.002)

    def _button_down(self, button):
        return bool(xserver.buttons_down(self.display) & (1 << (7 + button)))  # Button1Mask is 1 << 8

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
        return self.x_window_name(window, check=True)

    def x_window_name(self, window, check=False):
        """An X window's name ("" for a window gone, unless check)."""
        return subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                              capture_output=True, text=True, check=check).stdout.rstrip("\n")

    def window_classes(self, window):
        """An X window's WM_CLASS: its instance and class names (none for a window gone)."""
        out = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], env=self.env,
                             capture_output=True, text=True).stdout
        return tuple(re.findall(r'"([^"]*)"', out))

    def selection_owner(self, selection="CLIPBOARD"):
        """The X window that owns a selection now, 0 for none."""
        return xserver.selection_owner(self.display, selection)

    def x_property(self, window, name):
        """A text property of an X window as xprop prints it, quotes removed; None when unset."""
        out = subprocess.run(["xprop", "-id", str(window), "-notype", name], env=self.env,
                             capture_output=True, text=True, check=True).stdout.rstrip("\n")
        prefix = name + " = "
        if not (out + " ").startswith(prefix):
            return None  # "not found"
        value = out[len(prefix):]
        return value[1:-1] if value.startswith('"') and value.endswith('"') else value

    def window_origin(self, pid, logical):
        """Where the X server has the top-left corner of a process's shown window whose
        place and size in Qt's logical pixels are logical, in screen pixels."""
        def found():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env,
                                 capture_output=True, text=True).stdout
            for window in out.split():
                geometry = subprocess.run(["xwininfo", "-id", window], env=self.env,
                                          capture_output=True, text=True).stdout
                field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", geometry).group(1))
                try:
                    x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
                    w, h = field("Width"), field("Height")
                except AttributeError:
                    continue  # gone meanwhile
                if all(abs(v / SCALE - t) < 1 for v, t in ((x, logical.x), (y, logical.y),
                                                             (w, logical.width), (h, logical.height))):
                    return (x, y)
            return None
        return wait_until(found, f"the X window of process {pid} at {logical} logical pixels")

    def cursor(self):
        """The pointer's shape as the X server shows it now (XFixes)."""
        return Cursor.read(self.display)

    def shows_pointer_from(self, path):
        """Whether the pointer is now the picture file's pointer at the desktop's size."""
        return self.cursor().is_pointer_from(path)

    def shows_pointer(self, image):
        """Whether the pointer shows image now: its opaque pixels in their colours, and its
        hot spot where image names one."""
        c = self.cursor()
        if image.hot is not None and c.hot != image.hot:
            return False
        return c.opaque() == image.opaque() and c.opaque_colours() == image.opaque_colours()

    def move_window(self, window, x, y):
        """Moves a window so that its frame's top-left corner is at x, y."""
        self.xdotool("windowmove", "--sync", window, x, y)

    def resize_window(self, window, width, height):
        """Gives a window's content a new size."""
        self.xdotool("windowsize", "--sync", window, width, height)

    def focus_window(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def type_text(self, text):
        self.xdotool("type", "--delay", "30", text)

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
        """Paces input, as a hand does. Never the wait before a check: wait_until what is
        checked, and for a check that input changed nothing first wait for a sign that the
        program handled it (Program.sync when there is nothing else to see)."""
        time.sleep(seconds * SLOW)


def _send_delete_window(display, window):
    xserver.send_delete_window(display, window)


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
    """A case on the current desktop that keeps what the screen showed when it failed, and
    at its end closes and checks each program of the build it started (Program.close)."""

    def setUp(self):
        self.screen = current()
        self._first_program = len(self.screen.programs)

    def tearDown(self):
        # After a failure the cleanups stop what was started; its state proves nothing more.
        if self._result is None or self._failures() > self._failures_before:
            return
        problems = []
        for program in self.screen.programs[self._first_program:]:
            if program.checked and not program.closed:
                try:
                    program.close()
                except AssertionError as e:
                    problems.append(str(e))
        if problems:
            self.fail("\n".join(problems))

    def _failures(self):
        return len(self._result.failures) + len(self._result.errors)

    def run(self, result=None):
        self._result = result
        before = self._failures_before = len(result.failures) + len(result.errors) if result else 0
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
    global BIN_DIR
    BIN_DIR = test_module_globals["BIN_DIR"] = os.path.abspath(sys.argv[1])
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _interrupted)  # so that the desktop is stopped on the way out
    desktop_class = Desktop
    backend = os.environ.get("E2E_BACKEND", "x11")
    if backend == "wine":
        import wine_desktop
        # Ends the run as skipped where it cannot be, or where the script is not for Windows.
        desktop_class = wine_desktop.prepare(test_module_globals.get("NOT_ON_WINDOWS"))
    elif backend != "x11":
        import wayland_desktop
        # Ends the run as skipped where it cannot be, or where the script is for X11 alone.
        desktop_class = wayland_desktop.prepare(test_module_globals.get("X11_ONLY"), backend)
    import known_faults
    known_faults.mark(test_module_globals, backend)
    try:
        with desktop_class(**desktop_options):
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
