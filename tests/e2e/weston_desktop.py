"""weston's desktop for the end-to-end scripts: E2E_BACKEND=weston, or weston-xwayland.

weston's headless back end has no seat; its RDP back end has one, fed by the RDP client
that connects: xfreerdp, on a private Xvfb of its own, whose window shows weston's whole
output. Input is XTest into that window (xfreerdp hands it to weston as a real pointer and
keyboard, in whole pixels); screenshots are that window, which shows weston's pointer too
(weston draws it into the output). RDP needs TLS: a throwaway key and certificate are made
for each run in the run's own folder.

weston's debug protocol (--debug) tells the rest: its scene graph where each window is,
with its title, app_id and process; its protocol dump which input events weston has passed
on, so that an input waits until weston has handled it. Windows are moved and sized with
Super and the pointer, as a user does; weston leaves their frames to the programs (Qt draws
its own, around the client area).
"""

import os
import re
import socket
import subprocess
import threading
import time

import desktop
from desktop import SLOW, TIMEOUT, Image, Rect, wait_until
from wayland_desktop import CURSOR_SIZE, CURSOR_THEME, CompositorDesktop, compositor_folder, skip, view_record

CONFIG = f"""\
[core]
idle-time=0
require-input=false

[shell]
background-color=0xff203040
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
binding-modifier=super
exposay-modifier=none
cursor-theme={CURSOR_THEME}
cursor-size={CURSOR_SIZE}

[input-method]
path=

[keyboard]
keymap_layout=us
"""

VIEW = re.compile(r"^\tView \d+ \(role (?P<role>[^,]*), PID (?P<pid>\d+), surface ID (?P<sid>\d+), "
                  r"top-level window(?: '(?P<title>.*)')?(?: of (?P<app>[^,]*))?, 0x[0-9a-f]+\):$")
CURSOR = re.compile(r"^\tView \d+ \(role wl_pointer-cursor, ")
BOX = re.compile(r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
# The events weston passes on for each kind of input.
EVENTS = {
    "motion": re.compile(r" ev (wl_pointer|wl_data_device)@\d+\.(motion|enter)\("),
    "press": re.compile(r" ev wl_pointer@\d+\.button\(\d+, \d+, \d+, 1\)"),
    # A release ends a drag as a drop or a cancel, and goes to no client as a button.
    "release": re.compile(r" ev (wl_pointer@\d+\.button\(\d+, \d+, \d+, 0\)|wl_data_device@\d+\.drop\("
                          r"|wl_data_source@\d+\.(cancelled|dnd_drop_performed)\()"),
    "key down": re.compile(r" ev wl_keyboard@\d+\.key\(\d+, \d+, \d+, 1\)"),
    "key up": re.compile(r" ev wl_keyboard@\d+\.key\(\d+, \d+, \d+, 0\)"),
}
# Where the tests' other programs go, beside the program's window.
PLACES = {"zenity": (600, 0), "drag source": (400, 300), "drop target": (400, 300)}
# Qt's own frame about a window: its close button's centre from the top-right corner.
CLOSE_BUTTON = (19, 15)


def box(line):
    x1, y1, x2, y2 = map(int, BOX.search(line).groups())
    return Rect(x1, y1, x2 - x1, y2 - y1)


class WestonDesktop(CompositorDesktop):
    compositor = "weston"
    tools = ("weston", "weston-debug", "xfreerdp", "openssl", "Xvfb", "xdotool", "import")
    program_draws_frames = True  # weston offers Wayland clients no frame of its own
    fractional_input = False
    whole_pixels_why = ("not on weston's RDP input: RDP gives the pointer's position in whole pixels "
                        "(and weston's headless back end, which has no seat, none)")

    # --- lifetime -----------------------------------------------------------------------

    def _start_compositor(self):
        env = self.env
        width, height = self.size
        folder, _ = self._compositor = compositor_folder(self.tmp)
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as f:
            f.write(CONFIG)
        # A key and certificate of this run's own, never kept.
        key, cert = os.path.join(folder, "tls.key"), os.path.join(folder, "tls.crt")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                               "-subj", "/CN=localhost", "-keyout", key, "-out", cert],
                              capture_output=True, text=True)
        if made.returncode != 0:
            skip(f"no TLS key for weston's RDP back end: {made.stderr}")
        os.chmod(key, 0o600)
        runtime = env["XDG_RUNTIME_DIR"]
        socket_name = "wayland-weston"
        self.weston_log = os.path.join(self.tmp, "weston.log")
        weston_env = dict(env, XDG_CONFIG_HOME=folder)
        weston_env.pop("DISPLAY", None)
        for _ in range(5):
            # A free port of the loopback; another may take it before weston does: then again.
            with socket.socket() as s:
                s.bind(("127.0.0.1", 0))
                self._port = s.getsockname()[1]
            argv = ["weston", "--backend=rdp-backend.so", f"--config={config}", f"--socket={socket_name}",
                    f"--width={width}", f"--height={height}", "--address=127.0.0.1", f"--port={self._port}",
                    f"--rdp-tls-cert={cert}", f"--rdp-tls-key={key}", "--debug",
                    *(["--xwayland"] if self.xwayland else [])]
            with open(self.weston_log, "wb") as log:
                self._weston = self._spawn(argv, env=weston_env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT)
            started = self._wait_started(self._weston, lambda: self._logged("unable to bind rdp socket")
                                         or os.path.exists(os.path.join(runtime, socket_name)) and "socket",
                                         self.weston_log, "weston")
            if started == "socket":
                break
            self._stop(self._weston)
        else:
            skip("weston found no free port for its RDP back end")
        env["WAYLAND_DISPLAY"] = socket_name

        # The RDP client on a private X server: its window is weston's screen, its input weston's seat.
        self.rdp_display = self._start_xvfb()
        self.rdp_env = dict(env, DISPLAY=self.rdp_display)
        self.rdp_env.pop("WAYLAND_DISPLAY", None)
        with open(os.path.join(self.tmp, "xfreerdp.log"), "wb") as log:
            self._rdp = self._spawn(["xfreerdp", f"/v:127.0.0.1:{self._port}", "/cert:ignore", "/u:e2e", "/p:",
                                     f"/size:{width}x{height}", "/bpp:32", "-decorations", "-clipboard",
                                     "/log-level:WARN"],
                                    env=self.rdp_env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self._wait_started(self._rdp, lambda: self._logged("xf_peer_activate"), self.weston_log,
                           "weston's RDP session")
        wait_until(self._rdp_window, "the RDP client's window")

        # What weston passes on to its clients, read as it comes (input waits for it).
        self._events = {kind: 0 for kind in EVENTS}
        self._events_lock = threading.Condition()
        self._proto = self._spawn(["weston-debug", "proto"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read_events, daemon=True).start()
        self._expected = dict(self._events)  # how many of each the input sent so far makes

        if self.xwayland:
            def x_display():
                with open(self.weston_log, errors="replace") as f:
                    m = re.search(r"xserver listening on display (:\d+)", f.read())
                return m and m.group(1)
            self.x_display_env(self._wait_started(self._weston, x_display, self.weston_log, "weston's XWayland"))
            # weston starts XWayland for its first X client.
            wait_until(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0,
                       "XWayland to take clients")
        self._placed = set()  # the windows moved to their places

    def _logged(self, text):
        with open(self.weston_log, errors="replace") as f:
            return text in f.read()

    def _rdp_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xfreerdp"], env=self.rdp_env,
                             capture_output=True, text=True).stdout.split()
        return out and int(out[0])

    def _read_events(self):
        for line in self._proto.stdout:
            line = line.decode("utf-8", "replace")
            if " ev " not in line:
                continue
            for kind, pattern in EVENTS.items():
                if pattern.search(line):
                    with self._events_lock:
                        self._events[kind] += 1
                        self._events_lock.notify_all()

    def close(self):
        super().close()
        if getattr(self, "_compositor", None):
            import shutil
            shutil.rmtree(self._compositor[0], ignore_errors=True)  # the key with it
            self._compositor = None

    # --- input: XTest into the RDP client's window, whole pixels ---------------------------

    def _x(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.rdp_env, check=True, capture_output=True)

    def _expect(self, kind):
        with self._events_lock:
            self._expected[kind] = max(self._expected[kind], self._events[kind]) + 1

    def _input_pointer(self, x, y):
        x, y = min(max(int(x), 0), self.size[0] - 1), min(max(int(y), 0), self.size[1] - 1)
        if (x, y) != getattr(self, "_at", None):
            self._at = (x, y)
            self._expect("motion")
            self._x("mousemove", "--sync", x, y)

    def _input_button(self, button, down):
        self._expect("press" if down else "release")
        self._x("mousedown" if down else "mouseup", button)

    def _input_key(self, name, down):
        self._expect("key down" if down else "key up")
        self._x("keydown" if down else "keyup", name)

    def _input_sync(self, limit=0.5):
        """Waits until weston has passed on an event for each input sent; an input that
        reaches no client (a key with no window focused, a press that weston's own binding
        takes) is waited for a moment only."""
        deadline = time.monotonic() + limit * SLOW
        with self._events_lock:
            while any(self._events[k] < n for k, n in self._expected.items()):
                left = deadline - time.monotonic()
                if left <= 0:
                    self._expected.update(self._events)
                    break
                self._events_lock.wait(left)

    def _grab(self):
        self._input_sync()
        self._wait_repainted()
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.rdp_env,
                              capture_output=True, check=True).stdout
        return Image.from_ppm(data)

    def _wait_repainted(self):
        """Until weston has drawn its output and the client shown it."""
        try:
            wait_until(lambda: "repaint status: no repaint" in self._scene(), "weston to repaint", timeout=2 * SLOW)
        except TimeoutError:
            pass
        time.sleep(0.05 * SLOW)

    # --- windows: weston's scene graph ---------------------------------------------------------

    def _scene(self):
        return subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True,
                              text=True, timeout=TIMEOUT).stdout

    def _toplevels(self):
        """(pid, title, app_id, frame, opaque) of each top-level view weston shows."""
        found, current = [], None
        for line in self._scene().splitlines():
            m = VIEW.match(line)
            if m:
                current = {"pid": int(m["pid"]), "sid": m["sid"], "role": m["role"], "title": m["title"],
                           "app": m["app"], "frame": None, "opaque": None}
                found.append(current)
                continue
            if not line.startswith("\t\t"):
                current = None if line.startswith("\tView") or not line.startswith("\t") else current
                continue
            if current is None:
                continue
            if line.startswith("\t\tposition:"):
                current["frame"] = box(line)
            elif line.startswith("\t\t[opaque:"):
                current["opaque"] = box(line)
        return [v for v in found if v["frame"] is not None]

    def views(self):
        views = []
        toplevels = self._toplevels()
        # An X11 window's surface is XWayland's, a client weston started itself: weston's
        # scene graph names weston's own process for it.
        x11_pids = {self._weston.pid}
        for window, pid in self.x11_windows():
            content = self._x_content(window)
            name = self.x_window_name(window)
            classes = self.window_classes(window)
            # weston's frame about it, its shadow left out: the view that holds the client
            # window, less the margin below the opaque part (alike at the top).
            shown = next((v for v in toplevels if v["pid"] in x11_pids and v["opaque"]
                          and v["opaque"].contains(content.x, content.y)), None)
            frame = content
            if shown is not None:
                f, o = shown["frame"], shown["opaque"]
                margin = f.y + f.height - o.y - o.height
                frame = Rect(o.x, f.y + margin, o.width, o.y + o.height - f.y - margin)
            view = view_record(window, pid, name, classes[-1] if classes else None, True, True, content, frame)
            views.append(view)
            # Once weston shows it; XWayland gives a later client the same ids.
            if shown is not None and (window, pid) not in self._placed:
                self._placed.add((window, pid))
                self._place(view)
        for v in toplevels:
            if v["pid"] in x11_pids:
                continue
            frame, opaque = v["frame"], v["opaque"]
            content = frame
            if opaque is not None:
                left, right = opaque.x - frame.x, frame.x + frame.width - opaque.x - opaque.width
                top, bottom = opaque.y - frame.y, frame.y + frame.height - opaque.y - opaque.height
                if left == right == bottom and top > bottom:  # Qt's frame: its title bar on top
                    content = opaque
            view = view_record(f"{v['pid']}:{v['sid']}", v["pid"], v["title"], v["app"], True, False, content, frame)
            views.append(view)
            if view["id"] not in self._placed:
                self._placed.add(view["id"])
                self._place(view)
        return views

    def _place(self, view):
        """Moves another program's new window to its place beside the program's."""
        names = {(view["name"] or "").lower(), (view["app_id"] or "").lower()}
        at = next((at for name, at in PLACES.items() if name in names), None)
        if at is not None and not self.buttons_held:
            self.move_window(view["id"], *at)
            view.update({k: v for k, v in self._view_by_id(view["id"]).items() if k in ("frame", "content")})

    def _x_content(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True, text=True).stdout
        field = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        return Rect(int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                    int(field["Width"]), int(field["Height"]))

    def _frame(self, window):
        return next(v["frame"] for v in self.views() if v["id"] == window)

    def _super_drag(self, start, delta, button):
        """Drags with Super held, as a user moves (left button) or sizes (right) a window:
        weston's own binding takes the press, no client hears it."""
        held = self._pointer
        self.key_down("super")
        try:
            self.move(*start)
            self._buttons |= 1 << (button - 1)
            self._x("mousedown", button)
            steps = 10
            for i in range(1, steps + 1):
                self._input_pointer(start[0] + delta[0] * i / steps, start[1] + delta[1] * i / steps)
                time.sleep(0.01)
            with self._events_lock:  # the grab's moves reach no client
                self._expected.update(self._events)
            self._buttons &= ~(1 << (button - 1))
            self._x("mouseup", button)
        finally:
            self.key_up("super")
        self.move(*held)

    def move_window(self, window, x, y):
        """Moves a window so that the top-left corner of its frame is at x, y."""
        for _ in range(3):
            f = self._frame(window)
            dx, dy = x - f.x, y - f.y
            if (dx, dy) == (0, 0):
                return
            # From its middle: a frame's edges may be a shadow, which takes no input.
            self._super_drag((f.x + f.width // 2, f.y + f.height // 2), (dx, dy), 1)
            try:
                wait_until(lambda: (self._frame(window).x, self._frame(window).y) == (x, y),
                           "the window to move", timeout=2 * SLOW)
                return
            except TimeoutError:
                continue
        raise AssertionError(f"weston did not move the window {window} from {self._frame(window)} to {x}, {y}")

    def resize_window(self, window, width, height):
        v = self._view_by_id(window)
        c, f = v["content"], v["frame"]
        dw, dh = width - c.width, height - c.height
        # In the bottom-right third: weston sizes from the nearest edges.
        self._super_drag((f.x + f.width - 10, f.y + f.height - 10), (dw, dh), 3)
        wait_until(lambda: (self._view_by_id(window)["content"].width, self._view_by_id(window)["content"].height)
                   == (width, height), "the window to take its new size")

    def focus_window(self, window):
        view = self._view_by_id(window)
        f, c = view["frame"], view["content"]
        held = self._pointer
        # Its title bar: the program's own (weston's for an X11 window).
        self.click(f.x + f.width // 2, f.y + max(4, (c.y - f.y) // 2) if c.y > f.y else c.y + 2)
        self.move(*held)

    def send_close(self, window):
        """Closes a window as a user does: at the close button of the frame the program draws
        (an X11 window as its close button asks, through the X server)."""
        if isinstance(window, int):
            desktop._send_delete_window(self.env["DISPLAY"], window)
            return
        f = self._frame(window)
        held = self._pointer
        self.click(f.x + f.width - CLOSE_BUTTON[0], f.y + CLOSE_BUTTON[1])
        self.move(*held)
