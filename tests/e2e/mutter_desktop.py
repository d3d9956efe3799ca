"""GNOME's compositor for the end-to-end scripts: E2E_BACKEND=mutter, or mutter-xwayland.

A headless mutter with a virtual monitor is the compositor (PipeWire and WirePlumber beside
it for its screen cast). Input reaches its seat through its RemoteDesktop D-Bus interface,
which takes fractions of a pixel; screenshots are frames of a ScreenCast stream of the
monitor with the pointer drawn in, read through PipeWire and GStreamer.

mutter alone tells no one where its windows are. It centres each new one here (a setting
of its own); the desktop finds it there on the screen, a light rectangle on the dark
ground, and moves it where the scripts want it with the pointer, Super held, as a user
can. X11 windows (on XWayland) are read from the X server.
"""

import glob
import os
import re
import subprocess
import time

import desktop
from desktop import SLOW, TIMEOUT, Image, Node, Rect, wait_until
from wayland_desktop import CURSOR_SIZE, CURSOR_THEME, PROGRAMS, CompositorDesktop, keysym, skip, view_record

from gi.repository import Gio, GLib  # noqa: E402

BUTTONS = {1: 272, 2: 274, 3: 273}  # left, middle, right (evdev codes)
SETTINGS = f"""\
[org/gnome/mutter]
center-new-windows=true
attach-modal-dialogs=false

[org/gnome/desktop/interface]
enable-animations=false
cursor-theme='{CURSOR_THEME}'
cursor-size={CURSOR_SIZE}

[org/gnome/desktop/wm/preferences]
focus-mode='click'
"""
# Where the tests' other programs go, beside the program's window.
PLACES = {"zenity": (880, 0), "drag source": (0, 700)}


def light(pixel):
    return sum(pixel) > 3 * 110


class MutterDesktop(CompositorDesktop):
    compositor = "mutter"
    tools = ("mutter", "pipewire", "wireplumber")
    program_draws_frames = True  # mutter offers Wayland clients no frame of its own
    tells_app_id = False  # nor anyone a Wayland window's app_id
    fractional_input = True  # its input API takes fractions of a pixel

    def _start_compositor(self):
        try:
            import gi
            gi.require_version("Gst", "1.0")
            from gi.repository import Gst
        except (ImportError, ValueError):
            skip("GStreamer's Python binding (gir1.2-gstreamer-1.0) is not installed: no screenshots")
        Gst.init(None)
        if Gst.ElementFactory.find("pipewiresrc") is None:
            skip("GStreamer's PipeWire source (gstreamer1.0-pipewire) is not installed")
        self.Gst = Gst
        # Room beside the middle, where each new window shows, for the windows moved aside.
        self.size = (max(self.size[0], 1280), max(self.size[1], 1024))
        env = self.env
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        settings = os.path.join(env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write(SETTINGS)
        env["GSETTINGS_BACKEND"] = "keyfile"
        runtime = env["XDG_RUNTIME_DIR"]
        for name in ("pipewire", "wireplumber"):
            with open(os.path.join(self.tmp, name + ".log"), "wb") as log:
                self._spawn([name], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
            if name == "pipewire":
                wait_until(lambda: os.path.exists(os.path.join(runtime, "pipewire-0")), "PipeWire to start")
        self.mutter_log = os.path.join(self.tmp, "mutter.log")
        width, height = self.size
        socket = "wayland-mutter"
        argv = ["mutter", "--headless", "--wayland", f"--wayland-display={socket}",
                "--virtual-monitor", f"{width}x{height}", *([] if self.xwayland else ["--no-x11"])]
        with open(self.mutter_log, "wb") as log:
            self._mutter = self._spawn(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.dbus = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

        def ready():
            return os.path.exists(os.path.join(runtime, socket)) and self._has_name("org.gnome.Mutter.RemoteDesktop")
        self._wait_started(self._mutter, ready, self.mutter_log, "mutter")
        env["WAYLAND_DISPLAY"] = socket
        if self.xwayland:
            def x_display():
                with open(self.mutter_log, errors="replace") as f:
                    m = re.search(r"Using public X11 display (:\d+)", f.read())
                return m and m.group(1)
            display = self._wait_started(self._mutter, x_display, self.mutter_log, "mutter's XWayland")
            auth = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
            self.x_display_env(display, auth[0] if auth else None)
        self._start_remote_desktop()
        self._windows = []  # the windows found on the screen: view records, newest last
        self._accessibles = {}  # their accessible objects, by id
        self._next_id = 1

    def _has_name(self, name):
        return self.dbus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                                   Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None).unpack()[0]

    def _call(self, name, path, interface, method, args=None, reply=None):
        return self.dbus.call_sync(name, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                                   Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None).unpack()

    def _start_remote_desktop(self):
        rd = "org.gnome.Mutter.RemoteDesktop"
        self._rd = self._call(rd, "/org/gnome/Mutter/RemoteDesktop", rd, "CreateSession", None, "(o)")[0]
        session_id = self._call(rd, self._rd, "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", (rd + ".Session", "SessionId")), "(v)")[0]
        sc = "org.gnome.Mutter.ScreenCast"
        cast = self._call(sc, "/org/gnome/Mutter/ScreenCast", sc, "CreateSession",
                          GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                          "(o)")[0]
        self._stream = self._call(sc, cast, sc + ".Session", "RecordMonitor",
                                  GLib.Variant("(sa{sv})", ("Meta-0", {"cursor-mode": GLib.Variant("u", 1)})),
                                  "(o)")[0]
        node = {}

        def added(conn, sender, path, interface, signal, params, data):
            node["id"] = params.unpack()[0]
        self.dbus.signal_subscribe(None, sc + ".Stream", "PipeWireStreamAdded", self._stream, None,
                                   Gio.DBusSignalFlags.NONE, added, None)
        self._call(rd, self._rd, rd + ".Session", "Start")
        wait_until(lambda: "id" in node, "mutter's screen cast to start")
        Gst = self.Gst
        os.environ["XDG_RUNTIME_DIR"] = self.env["XDG_RUNTIME_DIR"]  # where PipeWire's socket is
        self._pipeline = Gst.parse_launch(
            f"pipewiresrc path={node['id']} always-copy=true ! videoconvert ! video/x-raw,format=RGB "
            "! appsink name=sink max-buffers=1 drop=true sync=false")
        self._sink = self._pipeline.get_by_name("sink")
        self._pipeline.set_state(Gst.State.PLAYING)
        self._frame = None

    def close(self):
        if getattr(self, "_pipeline", None):
            self._pipeline.set_state(self.Gst.State.NULL)
            self._pipeline = None
        if getattr(self, "dbus", None):
            self.dbus.close_sync(None)
            self.dbus = None
        super().close()

    # --- input: RemoteDesktop takes fractions of a pixel --------------------------------------

    def _notify(self, method, signature, *args):
        self._call("org.gnome.Mutter.RemoteDesktop", self._rd, "org.gnome.Mutter.RemoteDesktop.Session",
                   method, GLib.Variant(signature, args))

    def _input_pointer(self, x, y):
        self._notify("NotifyPointerMotionAbsolute", "(sdd)", self._stream, float(x), float(y))

    def _input_button(self, button, down):
        self._notify("NotifyPointerButton", "(ib)", BUTTONS[button], down)

    def _input_key(self, name, down):
        self._notify("NotifyKeyboardKeysym", "(ub)", keysym(name), down)

    def _input_sync(self):
        # A call is answered once the ones before it have been handled.
        self._has_name("org.gnome.Mutter.RemoteDesktop")

    # --- screenshots: the stream's newest frame -----------------------------------------------

    def _grab(self):
        """The newest frame once the stream has sent none for a moment (it sends one on each
        change of the screen)."""
        self._input_sync()
        message = self._pipeline.get_bus().pop_filtered(self.Gst.MessageType.ERROR | self.Gst.MessageType.EOS)
        if message is not None:
            raise RuntimeError(f"mutter's screen cast ended: {message.parse_error() if message.type == self.Gst.MessageType.ERROR else 'end of stream'}")
        quiet = 0.1 * SLOW
        deadline = time.monotonic() + TIMEOUT
        while True:
            sample = self._sink.emit("try-pull-sample", int(quiet * self.Gst.SECOND))
            if sample is None and self._frame is not None:
                return self._frame
            if sample is not None:
                s = sample.get_caps().get_structure(0)
                width, height = s.get_value("width"), s.get_value("height")
                buf = sample.get_buffer()
                ok, info = buf.map(self.Gst.MapFlags.READ)
                try:
                    data = bytes(info.data)
                finally:
                    buf.unmap(info)
                stride = len(data) // height
                if stride != 3 * width:
                    data = b"".join(data[y * stride:y * stride + 3 * width] for y in range(height))
                self._frame = Image(width, height, data)
            if time.monotonic() > deadline:
                raise TimeoutError("mutter's screen cast sent no frame")

    # --- windows: found on the screen, moved with the pointer ----------------------------------

    def _light(self, shot):
        """Where the screen shows a window: the ground is dark, the windows light."""
        import numpy
        rgb = numpy.frombuffer(shot.rgb, dtype=numpy.uint8).reshape(shot.height, shot.width, 3)
        return rgb.astype(numpy.int32).sum(axis=2) > 3 * 110

    @staticmethod
    def _edges(line, centre, gap=8):
        """The first and last light pixel of the light run about centre, a run ending at
        gap dark pixels in a row (glyphs and lines inside a window are thinner)."""
        def walk(step):
            last, dark, i = centre, 0, centre
            while 0 <= i < len(line) and dark < gap:
                if line[i]:
                    last, dark = i, 0
                else:
                    dark += 1
                i += step
            return last
        return walk(-1), walk(1)

    def _locate_centred(self, size):
        """The frame of the window the compositor has just centred, once the screen shows
        it whole and still."""
        width, height = self.size
        cx, cy = width // 2, height // 2
        seen = {"rect": None}

        def centred_run(line, centre, length):
            """The widest light run about the middle through a light pixel near it: a
            window's text may stand just there."""
            runs = [self._edges(line, centre + d) for d in range(-12, 13, 3) if line[centre + d]]
            runs = [(a, b) for a, b in runs if abs(a + b + 1 - length) <= 2]
            return max(runs, key=lambda r: r[1] - r[0], default=None)

        def found():
            mask = self._light(self._grab())
            across = [r for r in (centred_run(mask[cy + d, :], cx, width) for d in range(-12, 13, 4)) if r]
            down = [r for r in (centred_run(mask[:, cx + d], cy, height) for d in range(-12, 13, 4)) if r]
            if not (across and down):
                seen["rect"] = None
                return None
            (left, right), (top, bottom) = max(across, key=lambda r: r[1] - r[0]), max(down, key=lambda r: r[1] - r[0])
            rect = Rect(left, top, right - left + 1, bottom - top + 1)
            # At least as large as its content, and the same twice.
            if not (rect.width >= min(size[0], 40) and rect.height >= min(size[1], 40)):
                seen["rect"] = None
                return None
            if seen["rect"] is not None and seen["rect"] == rect:
                return rect
            seen["rect"] = rect
            return None
        try:
            return wait_until(found, "a new window at the middle of the screen", interval=0.1)
        except TimeoutError:
            os.makedirs(self.artifacts, exist_ok=True)  # what the screen showed instead
            self._grab().save_png(os.path.join(self.artifacts, "no-window-at-the-middle.png"))
            raise

    def _at_spi_windows(self):
        """(pid, title, accessible) of each shown top-level window on the accessibility bus."""
        from desktop import Atspi
        found = []
        root = Atspi.get_desktop(0)
        root.clear_cache()
        for i in range(root.get_child_count()):
            app = root.get_child_at_index(i)
            if app is None:
                continue
            try:
                pid = app.get_process_id()
                if not os.path.exists(f"/proc/{pid}"):
                    continue  # ended; the bus has not heard yet
                for j in range(app.get_child_count()):
                    w = app.get_child_at_index(j)
                    if w is not None and "showing" in Node(w).states():
                        found.append((pid, Node(w).name, w))
            except GLib.Error:
                continue
        return found

    def views(self):
        x11 = {}
        for window, pid in self.x11_windows():
            x11.setdefault(pid, []).append(window)
        views = []
        for window, pid in ((w, p) for p, ws in x11.items() for w in ws):
            content = self._x_content(window)
            name = self.x_window_name(window)
            classes = self.window_classes(window)
            views.append(view_record(window, pid, name, classes[-1] if classes else None, True, True,
                                     content, content))
        shown = [(pid, title, acc) for pid, title, acc in self._at_spi_windows() if pid not in x11]
        # A window is known by its accessible object: a box shown again is a new window.
        self._windows = [v for v in self._windows if any(acc == self._accessibles[v["id"]] for _, _, acc in shown)]
        for pid, title, acc in shown:
            known = [v for v in self._windows if self._accessibles[v["id"]] == acc]
            views.append(known[-1] if known else self._found(pid, title, acc))
        return views

    def _found(self, pid, title, acc):
        """A new Wayland window: found where the compositor centred it, moved to its place.
        (An X11 client's window, not yet mapped when the X server was asked, tells where it
        is itself: only a Wayland client's is at 0, 0 of its own.)"""
        e = Node(acc).extents()
        if (e.x, e.y) != (0, 0):
            return view_record(None, pid, title, None, True, True, e, e)
        frame = self._locate_centred((e.width, e.height))
        if e.width < frame.width:  # the toolkit's frame about the content: sides alike, title on top
            side = (frame.width - e.width) // 2
            content = Rect(frame.x + side, frame.y + frame.height - e.height - side, e.width, e.height)
        elif e.width > frame.width:  # a shadow about the frame: where the frame's first part starts
            inner = next((c for c in Node(acc).children if c.extents().width == frame.width), None)
            ox, oy = (inner.extents().x, inner.extents().y) if inner else ((e.width - frame.width) // 2,) * 2
            content = Rect(frame.x - ox, frame.y - oy, e.width, e.height)
        else:
            content = frame
        view = view_record(f"m{self._next_id}", pid, title, None, True, False, content, frame)
        self._accessibles[view["id"]] = acc
        self._next_id += 1
        self._windows.append(view)
        place = next((at for name, at in PLACES.items() if name in (title, self._app_name(pid))), None)
        if place is None:  # away from the middle, where the next window shows: a program's
            # first top-left, a box lower down, another program's window bottom right
            first = not any(v["pid"] == pid for v in self._windows[:-1])
            ours = self._app_name(pid) in PROGRAMS
            place = ((0, 0) if ours else (self.size[0] - frame.width, self.size[1] - frame.height)) if first \
                else (360, self.size[1] - 40 - frame.height)
        if not self.buttons_held:  # a move would end what the held button does
            self.move_window(view["id"], *place)
        return view

    @staticmethod
    def _app_name(pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                return f.read().strip()
        except OSError:
            return None

    def _x_content(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True, text=True).stdout
        field = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        return Rect(int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                    int(field["Width"]), int(field["Height"]))

    def _super_drag(self, start, delta, button):
        """Drags with Super held, as a user moves (left button) or sizes (middle) a window."""
        held = self._pointer
        self.key_down("super")
        try:
            self.move(*start)
            self.press(button)
            steps = 10
            for i in range(1, steps + 1):
                self.move(start[0] + delta[0] * i / steps, start[1] + delta[1] * i / steps)
                time.sleep(0.01)
            self.release(button)
        finally:
            self.key_up("super")
        self.move(*held)

    def _shift_view(self, view, dx, dy, dw=0, dh=0):
        for key, rect in (("frame", view["frame"]), ("content", view["content"])):
            view[key] = Rect(rect.x + dx, rect.y + dy, rect.width + dw, rect.height + dh)

    def _x(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True)

    def move_window(self, window, x, y):
        if isinstance(window, int):  # an X11 window: the X server moves it, mutter frames it
            self._x("windowmove", "--sync", window, x, y)
            return
        view = next(v for v in self._windows if v["id"] == window)
        for _ in range(3):
            f = view["frame"]
            dx, dy = x - f.x, y - f.y
            if (dx, dy) == (0, 0):
                return
            self._super_drag((f.x + f.width // 2, f.y + f.height // 2), (dx, dy), 1)
            # Another window under the old place (a second instance opens where the first
            # is) still shows there: a retry would drag that one away too.
            covered = any(v is not view and v["frame"].contains(*f.center) for v in self._windows)
            if self._shows_at(Rect(x, y, f.width, f.height), None if covered else f):
                self._shift_view(view, dx, dy)
                return
        os.makedirs(self.artifacts, exist_ok=True)
        self._grab().save_png(os.path.join(self.artifacts, "window-not-moved.png"))
        raise AssertionError(f"mutter did not move the window {view['name']!r} from {view['frame']} to {x}, {y}")

    def _shows_at(self, frame, old=None):
        """Whether the screen shows a window at frame, its edges there, and none left at
        the middle of old (where the window was, if given) unless frame covers it."""
        def check():
            mask = self._light(self._grab())
            h, w = mask.shape
            # Mid-edge: a frame's corners may be drawn dark or round.
            inside = [(frame.y + 2, frame.x + frame.width // 2), (frame.y + frame.height - 3, frame.x + frame.width // 2),
                      (frame.y + frame.height // 2, frame.x + 2)]
            outside = [(frame.y + frame.height + 2, frame.x + frame.width // 2),
                       (frame.y + frame.height // 2, frame.x + frame.width + 2)]
            if old is not None and not frame.contains(*old.center):
                outside.append((old.center[1], old.center[0]))
            return (all(mask[r, c] for r, c in inside if 0 <= r < h and 0 <= c < w)
                    and not any(mask[r, c] for r, c in outside if 0 <= r < h and 0 <= c < w))
        try:
            return wait_until(check, "the window to show where it was moved", timeout=2 * SLOW)
        except TimeoutError:
            return False

    def resize_window(self, window, width, height):
        if isinstance(window, int):
            self._x("windowsize", "--sync", window, width, height)
            return
        view = next(v for v in self._windows if v["id"] == window)
        c, f = view["content"], view["frame"]
        dw, dh = width - c.width, height - c.height
        # Near the bottom-right corner: mutter sizes from the nearest corner.
        self._super_drag((f.x + f.width - 10, f.y + f.height - 10), (dw, dh), 2)
        self._shift_view(view, 0, 0, dw, dh)

    def _title_bar(self, view):
        f, c = view["frame"], view["content"]
        return (f.x + f.width // 2, f.y + max(4, (c.y - f.y) // 2) if c.y > f.y else f.y + 8)

    def focus_window(self, window):
        view = self._view_by_id(window)
        if view["x11"]:
            c = view["content"]
            self.click(c.x + c.width // 2, c.y + 2)
            return
        held = self._pointer
        self.click(*self._title_bar(view))
        self.move(*held)

    def send_close(self, window):
        """Closes a window as a user does: focused, then Alt+F4 (mutter's close); an X11
        window as its close button asks."""
        if isinstance(window, int):
            desktop._send_delete_window(self.env["DISPLAY"], window)
            return
        self.focus_window(window)
        self.key("alt+F4")
