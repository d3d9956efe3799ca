"""Private Wayland desktops for the same end-to-end scripts, chosen by E2E_BACKEND.

CompositorDesktop holds what every compositor's desktop shares: real input through the
compositor (so the programs get it from their seat), screenshots that show the pointer,
windows as the compositor places them, and AT-SPI, whose positions of a Wayland client are
relative to its own window. Each compositor gives it a few primitives (_start_compositor,
the input and screenshot calls, views and the window operations).

E2E_BACKEND=wayland is a headless sway without XWayland (SwayDesktop here): wayvnc gives it
a seat fed by the small RFB client below, swaymsg tells where each window is, grim takes
screenshots. sway-xwayland is the same with XWayland; mutter and kwin (and their -xwayland
variants) are in mutter_desktop.py and kwin_desktop.py, weston (weston-xwayland) in
weston_desktop.py.

Compositors refuse to run as root. Started as root, the sway layer without XWayland runs
sway alone as the unprivileged user nobody, from a folder of that user's own; the buses,
the programs and the accessibility client stay root's, which reaches the compositor's
sockets, so nothing of the build or the source tree need be readable by nobody (a clone
in a private folder). The other layers make the whole test process nobody's first: root
cannot reach the XWayland a compositor starts as nobody, and mutter and KWin start
services of their own.
"""

import glob
import json
import math
import os
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

import desktop
from desktop import POINTER_SIZE, SLOW, TIMEOUT, Cursor, Image, Node, Program, Rect, wait_until

SKIPPED = 77
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland.lsan.supp")
PROGRAMS = {"dayroster", "oletextdrag", "dragbutton", "mousepaint", "cornernote"}  # the layer's ctest SKIP_RETURN_CODE
USER = "nobody"
CURSOR_THEME, CURSOR_SIZE = "Adwaita", 24
# The theme's shapes that toolkits give their pointers: arrow, cross-hair, I-beam, drags, hand.
THEME_POINTERS = ("left_ptr", "cross", "xterm", "dnd-move", "dnd-copy", "dnd-none", "hand2", "grabbing")

SWAY_CONFIG = """\
xwayland {xwayland}
output * resolution {width}x{height} position 0 0 scale 1
seat * xcursor_theme {theme} {size}
default_border normal
default_floating_border normal
# Forms keep their designed size: every window floats. The other programs of the tests
# open beside the program's window (which the harness puts in the top-left corner).
for_window [title=".*"] floating enable
for_window [app_id="zenity"] move position 600 0
for_window [class="Zenity"] move position 600 0
for_window [title="drag source"] move position 400 300
for_window [title="drop target"] move position 400 300
focus_on_window_activation focus
"""


def skip(reason):
    print(f"skipped: {reason}", flush=True)
    sys.exit(SKIPPED)


BACKENDS = {  # E2E_BACKEND: module, class, with XWayland
    "wayland": ("wayland_desktop", "SwayDesktop", False),
    "sway-xwayland": ("wayland_desktop", "SwayDesktop", True),
    "mutter": ("mutter_desktop", "MutterDesktop", False),
    "mutter-xwayland": ("mutter_desktop", "MutterDesktop", True),
    "kwin": ("kwin_desktop", "KWinDesktop", False),
    "kwin-xwayland": ("kwin_desktop", "KWinDesktop", True),
    "weston": ("weston_desktop", "WestonDesktop", False),
    "weston-xwayland": ("weston_desktop", "WestonDesktop", True),
}


def compositor_folder(tmp):
    """A folder for the compositor's configuration and sockets, and the user (uid, gid) it
    runs as: as root, one of nobody's own where nobody can reach it; else one in tmp."""
    if os.getuid() != 0:
        folder = os.path.join(tmp, "compositor")
        os.mkdir(folder, 0o700)
        return folder, None
    user = pwd.getpwnam(USER)
    # Not under tmp: that is root's own, and the system's temporary folder is open to all.
    folder = tempfile.mkdtemp(prefix="e2e-compositor-", dir="/tmp")
    os.chown(folder, user.pw_uid, user.pw_gid)
    return folder, (user.pw_uid, user.pw_gid)


def prepare(x11_only=None, backend="wayland"):
    """Checks the tools, drops root for an unprivileged user; returns the desktop class.
    x11_only: why the script runs on X11 alone, if it does."""
    if backend not in BACKENDS:
        raise SystemExit(f"E2E_BACKEND is one of {', '.join(BACKENDS)} or unset, not {backend!r}")
    module, name, xwayland = BACKENDS[backend]
    if x11_only:
        skip(f"on X11 alone: {x11_only}")
    cls = getattr(__import__(module), name)
    tools = (*cls.tools, *(("Xwayland", "xdotool") if xwayland else ()))
    for tool in tools:
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed: no {cls.compositor} to test on")
    if os.getuid() == 0:
        try:
            user = pwd.getpwnam(USER)
        except KeyError:
            skip(f"{cls.compositor} does not run as root and there is no user {USER!r} to run it as")
    # Root reaches a compositor's Wayland socket, but not the XWayland it starts as nobody.
    if os.getuid() == 0 and not (cls.compositor_alone_as_user and not xwayland):
        artifacts = os.environ.get("E2E_ARTIFACTS") or os.getcwd()
        os.makedirs(artifacts, exist_ok=True)
        os.chown(artifacts, user.pw_uid, user.pw_gid)
        os.setgroups([])
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)
    bin_dir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
    if bin_dir and not os.access(bin_dir, os.R_OK | os.X_OK):
        raise SystemExit(f"the build's programs in {bin_dir} are not readable by {pwd.getpwuid(os.getuid()).pw_name}")
    return type(cls.__name__, (cls,), {"xwayland": xwayland, "label": backend})


# --- input: a client of the RFB protocol, pointer and key events only -----------------

KEYSYMS = {"ctrl": 0xFFE3, "shift": 0xFFE1, "alt": 0xFFE9, "super": 0xFFEB, "BackSpace": 0xFF08,
           "Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "Delete": 0xFFFF, "Home": 0xFF50,
           "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "End": 0xFF57,
           "space": 0x20, **{f"F{n}": 0xFFBE + n - 1 for n in range(1, 13)}}


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and 0x20 <= ord(name) < 0x7F:
        return ord(name)
    raise ValueError(f"no key {name!r}")


class Rfb:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.settimeout(TIMEOUT)
        self.sock.connect(path)
        if not self._read(12).startswith(b"RFB 003."):
            raise RuntimeError("not an RFB server")
        self.sock.sendall(b"RFB 003.008\n")
        types = self._read(self._read(1)[0])
        if 1 not in types:
            raise RuntimeError(f"the RFB server wants a security type of {list(types)}, not none")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise RuntimeError("the RFB server refused the connection")
        self.sock.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", self._read(4))
        self.bytes_per_pixel = self._read(16)[0] // 8
        self._read(struct.unpack(">I", self._read(4))[0])  # the desktop's name

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError("the RFB server closed the connection")
            data += chunk
        return data

    def pointer(self, buttons, x, y):
        self.sock.sendall(struct.pack(">BBHH", 5, buttons, max(int(x), 0), max(int(y), 0)))

    def key(self, down, sym):
        self.sock.sendall(struct.pack(">BBxxI", 4, int(down), sym))

    def sync(self):
        """Returns once the server has handled every event sent before: it answers a
        request for a full update of one pixel only after them."""
        self.sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, 1, 1))
        while True:
            kind = self._read(1)[0]
            if kind == 0:  # the update
                self._read(1)
                for _ in range(struct.unpack(">H", self._read(2))[0]):
                    x, y, w, h, encoding = struct.unpack(">HHHHi", self._read(12))
                    if encoding != 0:
                        raise RuntimeError(f"unexpected RFB encoding {encoding}")
                    self._read(w * h * self.bytes_per_pixel)
                return
            if kind == 2:  # bell
                continue
            if kind == 3:  # the server's clipboard
                self._read(3)
                self._read(struct.unpack(">I", self._read(4))[0])
                continue
            raise RuntimeError(f"unexpected RFB message {kind}")

    def close(self):
        self.sock.close()


# --- pointer images from the cursor theme ------------------------------------------------

def theme_cursor(name, size=CURSOR_SIZE, theme=CURSOR_THEME):
    """The image of a named pointer of an Xcursor theme at a nominal size, with its hot spot."""
    path = os.path.join("/usr/share/icons", theme, "cursors", name)
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"Xcur":
        raise ValueError(f"{path} is not an Xcursor file")
    count = struct.unpack_from("<I", data, 12)[0]
    images = [struct.unpack_from("<III", data, 16 + 12 * i) for i in range(count)]
    images = [(subtype, at) for kind, subtype, at in images if kind == 0xFFFD0002]
    nominal, at = min(images, key=lambda e: abs(e[0] - size))
    width, height, xhot, yhot = struct.unpack_from("<IIII", data, at + 16)
    argb = struct.unpack_from(f"<{width * height}I", data, at + 36)
    return Cursor(width, height, (xhot, yhot), name, argb)


def image_shows(shot, at, image, tolerance=8):
    """Whether the screenshot shows image's opaque pixels, in their colours, with its hot
    spot (its centre when it names none) at the point at."""
    hx, hy = image.hot if image.hot is not None else (image.width // 2, image.height // 2)
    seen = 0
    for (x, y), colour in image.opaque_colours().items():
        sx, sy = at[0] - hx + x, at[1] - hy + y
        if not (0 <= sx < shot.width and 0 <= sy < shot.height):
            continue
        want = ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)
        if max(abs(a - b) for a, b in zip(shot.pixel(sx, sy), want)) > tolerance:
            return False
        seen += 1
    return seen >= 16


# --- programs and their accessible nodes ---------------------------------------------------

class WaylandNode(Node):
    """A node whose extents are on the screen: AT-SPI gives them relative to the node's own
    window for a Wayland client, and the compositor tells where that window is. An X11
    client (on XWayland) knows its place, and AT-SPI's extents are the screen's already."""

    def to_screen(self, x, y):
        top = self.toplevel()
        view = desktop.current().view(top.get_process_id(), Node(top).name)
        if view["x11"]:
            return (x, y)
        origin = Node(top).extents()
        placed = view["content"]
        return (placed.x + x - origin.x, placed.y + y - origin.y)

    def extents(self):
        e = Node.extents(self)
        x, y = self.to_screen(e.x, e.y)
        return Rect(x, y, e.width, e.height)


class WaylandProgram(Program):
    def x_windows(self, shown=True):
        """Ids of its windows (the compositor's ids; only the shown ones unless told otherwise)."""
        return [v["id"] for v in self.desktop.views() if v["pid"] == self.pid and (v["visible"] or not shown)]

    def window(self, role=None, timeout=TIMEOUT):
        node = super().window(role, timeout)
        title = Node(node.acc).name
        # A compositor may place a new window once more just after it first shows it:
        # input waits until the place has held still.
        self.desktop.wait_placed(self.pid, title)
        if not getattr(self, "_placed", False) and os.path.basename(self.exe) in PROGRAMS:
            # A program's first window goes to the top-left corner, as on a bare X server;
            # its later ones (message boxes) open where the compositor puts them.
            self._placed = True
            view = self.desktop.view(self.pid, title)
            self.desktop.move_window(view["id"], 0, 0)
            wait_until(lambda: self.desktop.outer_of(view["id"]).x == 0, "the window to move to the corner")
            self.desktop.wait_placed(self.pid, title)
        return node

    def close_window(self):
        """Closes its window as a user does: the compositor asks it to close."""
        window = wait_until(self.x_windows, f"a window of {self.exe}")[0]
        self.desktop.send_close(window)


def view_record(id, pid, name, app_id, visible, x11, content, frame):
    """A window as a compositor's desktop describes it: its id, the process and title,
    the desktop identity it gave (app_id, or the X11 class), whether it is an X11 client,
    where its content is and where it is with the compositor's frame."""
    return {"id": id, "pid": pid, "name": name, "app_id": app_id, "visible": visible, "x11": x11,
            "content": content, "frame": frame}


class CompositorDesktop(desktop.Desktop):
    """A Wayland compositor's desktop, optionally with XWayland (DISPLAY for X11 programs,
    which the GTK peers then use through GDK_BACKEND=x11 where a test asks)."""

    backend = "wayland"
    x_server = False
    program_class = WaylandProgram
    node = WaylandNode
    gdk_backend = "wayland"
    compositor = None  # its name, for the known differences (known_faults.py)
    tools = ()  # the programs it needs
    # Started as root without XWayland, only the compositor runs as nobody (else the whole
    # test process does).
    compositor_alone_as_user = False
    xwayland = False
    label = "wayland"

    # --- what a compositor gives ----------------------------------------------------------

    def _start_session_bus(self):
        # Started once: a compositor that needs it from its own start (KWin, mutter) asks
        # first, and the desktop then takes the same bus.
        if not getattr(self, "_bus", None):
            self._bus = super()._start_session_bus()
        return self._bus

    def _start_compositor(self):
        """Starts it (with XWayland where self.xwayland) and real input; sets
        WAYLAND_DISPLAY (and DISPLAY, XAUTHORITY) in self.env."""
        raise NotImplementedError

    def _input_pointer(self, x, y):
        raise NotImplementedError

    def _input_button(self, button, down):
        raise NotImplementedError

    def _input_key(self, name, down):
        raise NotImplementedError

    def _input_sync(self):
        """Returns once the compositor has handled every input event sent before."""

    def _grab(self):
        raise NotImplementedError

    def views(self):
        """Every window it shows or keeps, as view_record gives them."""
        raise NotImplementedError

    # --- lifetime ---------------------------------------------------------------------

    def _start_display(self):
        env = self.env
        env.pop("DISPLAY", None)
        env.update(XCURSOR_THEME=CURSOR_THEME, XCURSOR_SIZE=str(CURSOR_SIZE),
                   # Sanitized programs: whole stacks, so that the toolkit's own leaks are known.
                   LSAN_OPTIONS=f"suppressions={LSAN_SUPPRESSIONS}:print_suppressions=0:fast_unwind_on_malloc=0")
        self._buttons = 0
        self._known = []  # pointer images the tests look for
        self._pictures = {}  # picture files' pointers, by path
        self._start_compositor()
        env["XDG_SESSION_TYPE"] = "wayland"
        if self.xwayland:
            # As in a desktop session: no platform chosen, each program takes its own.
            env.pop("QT_QPA_PLATFORM", None)
        else:
            env["QT_QPA_PLATFORM"] = "wayland"
        self._pointer = (self.size[0] - 1, self.size[1] - 1)  # in a corner, away from the windows
        self._input_pointer(*self._pointer)
        self._input_sync()

    def _start(self):
        super()._start()
        if "XAUTHORITY" in self.env:  # this process's own X calls (closing an X11 window)
            os.environ["XAUTHORITY"] = self.env["XAUTHORITY"]

    def _wait_started(self, proc, ready, log, what):
        """Waits for ready() to return a true value; skips the layer with the log's end
        where the compositor ends or never gets there."""
        def check():
            if proc.poll() is not None:
                return "ended"
            return ready()
        try:
            started = wait_until(check, f"{what} to start")
        except TimeoutError:
            started = "ended"
        if started == "ended":
            with open(log, errors="replace") as f:
                tail = f.read()[-2000:]
            skip(f"{what} could not be started:\n{tail}")
        return started

    def x_display_env(self, display, authority=None):
        """Sets the XWayland display for the programs (and this process's X calls)."""
        self.display = display
        self.env["DISPLAY"] = display
        if authority:
            self.env["XAUTHORITY"] = authority
        else:
            self.env.pop("XAUTHORITY", None)

    def x11_windows(self):
        """(X window, pid) of each mapped top-level X11 window on XWayland."""
        if "DISPLAY" not in self.env:
            return []
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], env=self.env,
                             capture_output=True, text=True).stdout
        found = []
        for w in out.split():
            pid = subprocess.run(["xdotool", "getwindowpid", w], env=self.env, capture_output=True,
                                 text=True).stdout.strip()
            if pid.isdigit():
                found.append((int(w), int(pid)))
        return found

    # --- windows ------------------------------------------------------------------------

    def view(self, pid, title=None):
        views = [v for v in self.views() if v["pid"] == pid and v["visible"]]
        titled = [v for v in views if v["name"] == title]
        if len(titled) == 1:
            return titled[0]
        if len(views) == 1:
            return views[0]
        raise AssertionError(f"{len(views)} windows of process {pid}, {len(titled)} titled {title!r}")

    def _view_by_id(self, window):
        return next(v for v in self.views() if v["id"] == window)

    def window_of(self, pid, title=None):
        """Where the content of a program's window is on the screen, frame left out."""
        return self.view(pid, title)["content"]

    def outer_of(self, window):
        """Where a window is with the frame the compositor draws around it."""
        return self._view_by_id(window)["frame"]

    def wait_placed(self, pid, title=None):
        """Waits until a window's place has stayed the same for a moment."""
        seen = {"rect": None, "since": 0.0}

        def still():
            try:
                rect = self.window_of(pid, title)
            except AssertionError:
                return False
            now = time.monotonic()
            if seen["rect"] is None or rect != seen["rect"]:
                seen.update(rect=rect, since=now)
                return False
            return now - seen["since"] >= 0.3 * SLOW
        return wait_until(still, f"the window of process {pid} to hold its place")

    def window_title(self, window):
        """The title the compositor holds for a window (None for none set)."""
        return self._view_by_id(window)["name"]

    # --- the window manager is the compositor ---------------------------------------------

    @property
    def window_manager(self):
        return True

    def start_window_manager(self):
        pass

    def stop_window_manager(self):
        pass

    def with_window_manager(self):
        import contextlib
        return contextlib.nullcontext(self)

    def start(self, exe, *args, cwd=None):
        # The pointer is in the pictures of this screen: a new program opens with it aside.
        if not self.buttons_held:
            self.move(self.size[0] - 1, self.size[1] - 1)
        return super().start(exe, *args, cwd=cwd)

    # --- real input through the compositor's seat -------------------------------------------

    def xdotool(self, *args):
        raise AssertionError(f"xdotool {' '.join(map(str, args))}: the input goes through the compositor")

    def move(self, x, y):
        """Moves the pointer; where the compositor's input takes fractions of a pixel, x and
        y may hold them."""
        self._pointer = (x, y)
        self._input_pointer(x, y)
        self._input_sync()

    def press(self, button=1):
        self._buttons |= 1 << (button - 1)
        self._input_button(button, True)

    def release(self, button=1):
        self._buttons &= ~(1 << (button - 1))
        self._input_button(button, False)
        self._input_sync()

    def key_down(self, *keys):
        for k in keys:
            self._input_key(k, True)
        self._input_sync()

    def key_up(self, *keys):
        for k in reversed(keys):
            self._input_key(k, False)
        self._input_sync()

    def key(self, *keys):
        for combo in keys:
            parts = combo.split("+")
            self.key_down(*parts)
            self.key_up(*parts)

    def type_text(self, text):
        for ch in text:
            self.key(ch if ch != " " else "space")
            time.sleep(0.01)

    def pointer(self):
        return self._pointer

    @property
    def buttons_held(self):
        return self._buttons != 0

    def cursor(self):
        """The pointer's shape, as far as the screen shows one of the theme's common shapes
        at the pointer; None for any other image. (A Wayland client cannot read the image
        another client gave the pointer: this reads the screen.)"""
        shot = self._grab()
        return next((c for c in self._theme_pointers() for at in self._pixels() if image_shows(shot, at, c)), None)

    def _pixel(self):
        """The screen pixel the pointer is on."""
        return (math.floor(self._pointer[0]), math.floor(self._pointer[1]))

    def _pixels(self):
        """Where the compositor may draw the pointer's hot spot: at a fraction of a pixel
        some draw it on the pixel the pointer is on, some on the nearest."""
        x, y = self._pointer
        return list(dict.fromkeys([self._pixel(), (math.floor(x + 0.5), math.floor(y + 0.5))]))

    def _theme_pointers(self):
        if not hasattr(self, "_theme"):
            self._theme = [theme_cursor(n) for n in THEME_POINTERS]
        return self._theme

    def shows_pointer(self, image):
        if image not in self._known:
            self._known.insert(0, image)
        shot = self._grab()
        return any(image_shows(shot, at, image) for at in self._pixels())

    def shows_pointer_from(self, path):
        """Whether the screen shows the picture file's image of the desktop's pointer size at
        the pointer, with its hot spot there (an icon's centre)."""
        if path not in self._pictures:
            found = [(i, hot) for i, (w, h, hot) in enumerate(Cursor.picture_entries(path))
                     if (w, h) == (POINTER_SIZE, POINTER_SIZE)]
            if not found:
                raise AssertionError(f"{path} has no image of {POINTER_SIZE} pixels")
            i, hot = found[0]
            self._pictures[path] = Cursor(POINTER_SIZE, POINTER_SIZE, hot, os.path.basename(path),
                                          Cursor.from_picture_file(path, i).argb)
        return self.shows_pointer(self._pictures[path])

    def theme_pointer(self, name):
        return theme_cursor(name)

    # --- what the screen shows ---------------------------------------------------------------

    def screenshot(self):
        """The screen, the pointer in it marked as hidden: the pointer image it shows
        where that is one the desktop knows, else a box about the pointer big enough for
        any of the programs' pointers."""
        shot = self._grab()
        x, y = self._pixel()
        shown = None
        for c in self._known + self._theme_pointers():
            at = next((at for at in self._pixels() if image_shows(shot, at, c)), None)
            if at is not None:
                shown, (x, y) = c, at
                break
        if shown is None:
            shot.hidden = Rect(x - 20, y - 20, 48, 52)
        else:
            hx, hy = shown.hot if shown.hot is not None else (shown.width // 2, shown.height // 2)
            shot.hidden = Rect(x - hx, y - hy, shown.width, shown.height)
        return shot


class SwayDesktop(CompositorDesktop):
    """A headless sway; its seat's input comes from wayvnc, fed by the RFB client above."""

    compositor = "sway"
    tools = ("sway", "wayvnc", "grim", "swaymsg")
    compositor_alone_as_user = True

    def _start_compositor(self):
        env = self.env
        width, height = self.size
        folder, user = self._compositor = compositor_folder(self.tmp)
        config = os.path.join(folder, "sway.conf")
        display_file = os.path.join(folder, "x-display")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=width, height=height, theme=CURSOR_THEME, size=CURSOR_SIZE,
                                       xwayland="force" if self.xwayland else "disable"))
            if self.xwayland:
                f.write(f"exec echo $DISPLAY > {display_file}\n")
        os.chmod(config, 0o644)
        sway_runtime = os.path.join(folder, "runtime")
        os.mkdir(sway_runtime, 0o700)
        as_user = {}
        if user is not None:
            os.chown(sway_runtime, *user)
            as_user = dict(user=user[0], group=user[1], extra_groups=[])
        self.sway_log = os.path.join(self.tmp, "sway.log")
        runtime = env["XDG_RUNTIME_DIR"]
        sway_env = dict(env, HOME=folder, XDG_CONFIG_HOME=folder, XDG_RUNTIME_DIR=sway_runtime,
                        WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_HEADLESS_OUTPUTS="1")
        with open(self.sway_log, "wb") as log:
            self._sway = self._spawn(["sway", "--config", config], env=sway_env, stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=subprocess.STDOUT, **as_user)

        def ready():
            ipc = glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock"))
            wl = [p for p in glob.glob(os.path.join(sway_runtime, "wayland-*")) if not p.endswith(".lock")]
            return ipc and wl and (ipc[0], wl[0])
        started = self._wait_started(self._sway, ready, self.sway_log, "sway")
        # The clients find the display where a session's clients look for it, in their own
        # runtime folder.
        display = os.path.basename(started[1])
        os.symlink(started[1], os.path.join(runtime, display))
        env.update(SWAYSOCK=started[0], WAYLAND_DISPLAY=display)
        wait_until(lambda: subprocess.run(["swaymsg", "-t", "get_version"], env=env,
                                          capture_output=True).returncode == 0, "sway to answer")
        if self.xwayland:
            def x_display():
                if not os.path.exists(display_file):
                    return None
                with open(display_file) as f:
                    name = f.read().strip()
                return name if name.startswith(":") else None
            try:
                self.x_display_env(wait_until(x_display, "sway to name its XWayland display"))
            except TimeoutError:
                skip("sway started no XWayland")
            wait_until(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0,
                       "XWayland to take clients")

        vnc = os.path.join(runtime, "vnc.sock")
        with open(os.path.join(self.tmp, "wayvnc.log"), "wb") as log:
            self._spawn(["wayvnc", "--unix-socket", vnc], stdin=subprocess.DEVNULL, stdout=log,
                        stderr=subprocess.STDOUT)
        wait_until(lambda: os.path.exists(vnc), "wayvnc to open its socket")
        self.rfb = wait_until(lambda: self._connect(vnc), "wayvnc to take a client")

    @staticmethod
    def _connect(path):
        try:
            return Rfb(path)
        except (ConnectionError, FileNotFoundError):
            return None

    def close(self):
        if getattr(self, "rfb", None):
            self.rfb.close()
            self.rfb = None
        super().close()
        if getattr(self, "_compositor", None):
            shutil.rmtree(self._compositor[0], ignore_errors=True)
            self._compositor = None

    # --- input: RFB takes whole pixels ---------------------------------------------------

    def _input_pointer(self, x, y):
        self.rfb.pointer(self._buttons, x, y)

    def _input_button(self, button, down):
        self.rfb.pointer(self._buttons, *self._pointer)

    def _input_key(self, name, down):
        self.rfb.key(down, keysym(name))

    def _input_sync(self):
        self.rfb.sync()

    def _grab(self):
        self.rfb.sync()
        data = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True, check=True).stdout
        return Image.from_ppm(data)

    # --- the compositor -----------------------------------------------------------------

    def swaymsg(self, *args):
        out = subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)}: {out.stdout}{out.stderr}")
        return out.stdout

    def views(self):
        tree = json.loads(self.swaymsg("-t", "get_tree", "--raw"))
        found = []

        def walk(node):
            if node.get("pid"):
                r, w, d = node["rect"], node["window_rect"], node["deco_rect"]
                x11 = node.get("shell") == "xwayland"
                found.append(view_record(
                    node["id"], node["pid"], node.get("name"),
                    (node.get("window_properties") or {}).get("class") if x11 else node.get("app_id"),
                    node.get("visible"), x11,
                    Rect(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"]),
                    Rect(r["x"], r["y"] - d["height"], r["width"], r["height"] + d["height"])))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def move_window(self, window, x, y):
        """Moves a window so that its frame's top-left corner is at x, y."""
        self.swaymsg(f"[con_id={window}] move position {x} {y}")

    def resize_window(self, window, width, height):
        """Gives a window's content a new size (sway sizes the frame: border and title bar)."""
        v = self._view_by_id(window)
        content, frame = v["content"], v["frame"]
        self.swaymsg(f"[con_id={window}] resize set width {width + frame.width - content.width} px "
                     f"height {height + frame.height - content.height} px")

    def send_close(self, window):
        """Asks a window to close, as its close button does (the compositor's close)."""
        self.swaymsg(f"[con_id={window}] kill")

    def focus_window(self, window):
        self.swaymsg(f"[con_id={window}] focus")

    def draw_own_frame(self, window):
        """Asks the program to draw its window's frame itself (sway's border csd)."""
        self.swaymsg(f"[con_id={window}] border csd")


WaylandDesktop = SwayDesktop
