"""A private Wayland desktop for the same end-to-end scripts: E2E_BACKEND=wayland.

A headless sway (no XWayland) is the compositor; wayvnc attached to it gives sway a seat
whose pointer and keys come from the small RFB client below, so the programs get real
input from the compositor. swaymsg tells where each window is, grim takes screenshots
(the headless renderer draws the pointer into them), and AT-SPI reads the programs, whose
positions there are relative to their own window.

sway refuses to run as root: started as root, the test runs sway alone as the
unprivileged user nobody, from a folder of that user's own; the buses, the programs and
the accessibility client stay root's, which reaches the compositor's sockets. So nothing
of the build or the source tree need be readable by nobody (a clone in a private folder).
"""

import glob
import json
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
xwayland disable
output * resolution {width}x{height} position 0 0 scale 1
seat * xcursor_theme {theme} {size}
default_border normal
default_floating_border normal
# Forms keep their designed size: every window floats. The other programs of the tests
# open beside the program's window (which the harness puts in the top-left corner).
for_window [title=".*"] floating enable
for_window [app_id="zenity"] move position 600 0
for_window [title="drag source"] move position 400 300
for_window [title="drop target"] move position 400 300
focus_on_window_activation focus
"""


def skip(reason):
    print(f"skipped: {reason}", flush=True)
    sys.exit(SKIPPED)


def prepare(x11_only=None):
    """Checks the tools and, as root, the user to run the compositor as; returns the
    desktop class. x11_only: why the script runs on X11 alone, if it does."""
    if x11_only:
        skip(f"on X11 alone: {x11_only}")
    for tool in ("sway", "wayvnc", "grim", "swaymsg"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed: no Wayland compositor to test on")
    if os.getuid() == 0:
        try:
            pwd.getpwnam(USER)
        except KeyError:
            skip(f"sway does not run as root and there is no user {USER!r} to run it as")
    return WaylandDesktop


def compositor_folder(tmp):
    """A folder for the compositor's configuration and sockets, and the user (uid, gid) it
    runs as: as root, one of nobody's own where nobody can reach it; else one in tmp."""
    if os.getuid() != 0:
        folder = os.path.join(tmp, "compositor")
        os.mkdir(folder, 0o700)
        return folder, None
    user = pwd.getpwnam(USER)
    # Not under tmp: that is root's own, and the system's temporary folder is open to all.
    folder = tempfile.mkdtemp(prefix="e2e-sway-", dir="/tmp")
    os.chown(folder, user.pw_uid, user.pw_gid)
    return folder, (user.pw_uid, user.pw_gid)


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
    window here, and the compositor tells where that window is."""

    def toplevel(self):
        acc = self.acc
        while True:
            parent = acc.get_parent()
            if parent is None or parent.get_role_name() == "application":
                return acc
            acc = parent

    def to_screen(self, x, y):
        top = self.toplevel()
        origin = Node(top).extents()
        placed = desktop.current().window_of(top.get_process_id(), Node(top).name)
        return (placed.x + x - origin.x, placed.y + y - origin.y)

    def extents(self):
        e = Node.extents(self)
        x, y = self.to_screen(e.x, e.y)
        return Rect(x, y, e.width, e.height)


class WaylandProgram(Program):
    def x_windows(self):
        """Ids of its shown windows (sway's container ids)."""
        return [v["id"] for v in self.desktop.views() if v.get("pid") == self.pid and v.get("visible")]

    def window(self, role=None, timeout=TIMEOUT):
        node = super().window(role, timeout)
        title = Node(node.acc).name
        # sway places a new window once more just after it first shows it: input waits
        # until the place has held still.
        self.desktop.wait_placed(self.pid, title)
        if not getattr(self, "_placed", False) and os.path.basename(self.exe) in PROGRAMS:
            # A program's first window goes to the top-left corner, as on a bare X server;
            # its later ones (message boxes) open where the compositor puts them.
            self._placed = True
            view = self.desktop.view(self.pid, title)
            self.desktop.swaymsg(f"[con_id={view['id']}] move position 0 0")
            wait_until(lambda: self.desktop.outer_of(view["id"]).x == 0, "the window to move to the corner")
            self.desktop.wait_placed(self.pid, title)
        return node

    def close_window(self):
        """Closes its window as a user does: the compositor asks it to close."""
        window = wait_until(self.x_windows, f"a window of {self.exe}")[0]
        self.desktop.swaymsg(f"[con_id={window}] kill")


class WaylandDesktop(desktop.Desktop):
    backend = "wayland"
    x_server = False
    program_class = WaylandProgram
    node = WaylandNode
    gdk_backend = "wayland"

    def _start_display(self):
        env = self.env
        env.pop("DISPLAY", None)
        width, height = self.size
        folder, user = self._compositor = compositor_folder(self.tmp)
        config = os.path.join(folder, "sway.conf")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=width, height=height, theme=CURSOR_THEME, size=CURSOR_SIZE))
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
            if self._sway.poll() is not None:
                return "ended"
            ipc = glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock"))
            wl = [p for p in glob.glob(os.path.join(sway_runtime, "wayland-*")) if not p.endswith(".lock")]
            return ipc and wl and (ipc[0], wl[0])
        try:
            started = wait_until(ready, "sway to open its sockets")
        except TimeoutError:
            started = "ended"
        if started == "ended":
            with open(self.sway_log, errors="replace") as f:
                tail = f.read()[-2000:]
            skip(f"sway could not be started:\n{tail}")
        # The clients find the display where a session's clients look for it, in their own
        # runtime folder.
        display = os.path.basename(started[1])
        os.symlink(started[1], os.path.join(runtime, display))
        env.update(SWAYSOCK=started[0], WAYLAND_DISPLAY=display, QT_QPA_PLATFORM="wayland",
                   XCURSOR_THEME=CURSOR_THEME, XCURSOR_SIZE=str(CURSOR_SIZE),
                   # Sanitized programs: whole stacks, so that the toolkit's own leaks are known.
                   LSAN_OPTIONS=f"suppressions={LSAN_SUPPRESSIONS}:print_suppressions=0:fast_unwind_on_malloc=0")
        wait_until(lambda: subprocess.run(["swaymsg", "-t", "get_version"], env=env,
                                          capture_output=True).returncode == 0, "sway to answer")

        vnc = os.path.join(runtime, "vnc.sock")
        with open(os.path.join(self.tmp, "wayvnc.log"), "wb") as log:
            self._spawn(["wayvnc", "--unix-socket", vnc], stdin=subprocess.DEVNULL, stdout=log,
                        stderr=subprocess.STDOUT)
        wait_until(lambda: os.path.exists(vnc), "wayvnc to open its socket")
        self.rfb = wait_until(lambda: self._connect(vnc), "wayvnc to take a client")
        self._buttons = 0
        self._known = []  # pointer images the tests look for
        self._pictures = {}  # picture files' pointers, by path
        self._pointer = (width - 1, height - 1)  # in a corner, away from the windows
        self.rfb.pointer(0, *self._pointer)
        self.rfb.sync()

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

    # --- the compositor -----------------------------------------------------------------

    def swaymsg(self, *args):
        out = subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)}: {out.stdout}{out.stderr}")
        return out.stdout

    def views(self):
        """Every window sway shows or keeps, as its tree describes them."""
        tree = json.loads(self.swaymsg("-t", "get_tree", "--raw"))
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def view(self, pid, title=None):
        views = [v for v in self.views() if v.get("pid") == pid and v.get("visible")]
        titled = [v for v in views if v.get("name") == title]
        if len(titled) == 1:
            return titled[0]
        if len(views) == 1:
            return views[0]
        raise AssertionError(f"{len(views)} windows of process {pid}, {len(titled)} titled {title!r}")

    def window_of(self, pid, title=None):
        """Where the content of a program's window is on the screen, frame left out."""
        v = self.view(pid, title)
        r, w = v["rect"], v["window_rect"]
        return Rect(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])

    def outer_of(self, window):
        """Where a window is with the frame sway draws around it."""
        v = next(v for v in self.views() if v["id"] == window)
        r, d = v["rect"], v["deco_rect"]
        return Rect(r["x"], r["y"] - d["height"], r["width"], r["height"] + d["height"])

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

    def window_title(self, window):
        """The title the compositor holds for a window (None for none set)."""
        return next(v["name"] for v in self.views() if v["id"] == window)

    def start(self, exe, *args, cwd=None):
        # The pointer is in the pictures of this screen: a new program opens with it aside.
        if not self.buttons_held:
            self.move(self.size[0] - 1, self.size[1] - 1)
        return super().start(exe, *args, cwd=cwd)

    def move_window(self, window, x, y):
        """Moves a window so that its frame's top-left corner is at x, y."""
        self.swaymsg(f"[con_id={window}] move position {x} {y}")

    def resize_window(self, window, width, height):
        """Gives a window's content a new size (sway sizes the frame: border and title bar)."""
        v = next(v for v in self.views() if v["id"] == window)
        r, w, d = v["rect"], v["window_rect"], v["deco_rect"]
        outer_w = width + r["width"] - w["width"]
        outer_h = height + r["height"] - w["height"] + d["height"]
        self.swaymsg(f"[con_id={window}] resize set width {outer_w} px height {outer_h} px")

    def send_close(self, window):
        """Asks a window to close, as its close button does (the compositor's close)."""
        self.swaymsg(f"[con_id={window}] kill")

    def focus_window(self, window):
        self.swaymsg(f"[con_id={window}] focus")

    # --- real input through the compositor's seat -------------------------------------------

    def xdotool(self, *args):
        raise AssertionError(f"xdotool {' '.join(map(str, args))}: no X server on the Wayland desktop")

    def move(self, x, y):
        self._pointer = (int(x), int(y))
        self.rfb.pointer(self._buttons, *self._pointer)
        self.rfb.sync()

    def press(self, button=1):
        self._buttons |= 1 << (button - 1)
        self.rfb.pointer(self._buttons, *self._pointer)

    def release(self, button=1):
        self._buttons &= ~(1 << (button - 1))
        self.rfb.pointer(self._buttons, *self._pointer)
        self.rfb.sync()

    def key_down(self, *keys):
        for k in keys:
            self.rfb.key(True, keysym(k))
        self.rfb.sync()

    def key_up(self, *keys):
        for k in reversed(keys):
            self.rfb.key(False, keysym(k))
        self.rfb.sync()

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
        return next((c for c in self._theme_pointers() if image_shows(shot, self._pointer, c)), None)

    def _theme_pointers(self):
        if not hasattr(self, "_theme"):
            self._theme = [theme_cursor(n) for n in THEME_POINTERS]
        return self._theme

    def shows_pointer(self, image):
        if image not in self._known:
            self._known.insert(0, image)
        return image_shows(self._grab(), self._pointer, image)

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

    def _grab(self):
        self.rfb.sync()
        data = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True, check=True).stdout
        return Image.from_ppm(data)

    def screenshot(self):
        """The screen, the pointer in it marked as hidden: the pointer image it shows
        where that is one the desktop knows, else a box about the pointer big enough for
        any of the programs' pointers."""
        shot = self._grab()
        x, y = self._pointer
        shown = next((c for c in self._known + self._theme_pointers() if image_shows(shot, (x, y), c)), None)
        if shown is None:
            shot.hidden = Rect(x - 20, y - 20, 48, 52)
        else:
            hx, hy = shown.hot if shown.hot is not None else (shown.width // 2, shown.height // 2)
            shot.hidden = Rect(x - hx, y - hy, shown.width, shown.height)
        return shot
