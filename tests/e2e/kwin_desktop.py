"""KWin's desktop for the end-to-end scripts: E2E_BACKEND=kwin, or kwin-xwayland with XWayland.

A virtual KWin (kwin_wayland --virtual) is the compositor. Input reaches its seat through
KWin's fake-input protocol, from the small client tests/e2e/kwin/fake_input.c (built with the
tests where plasma-wayland-protocols is installed); screenshots come from its ScreenShot2
interface; a KWin script lists, moves, sizes, focuses and closes the windows.

The packaged kwin_wayland carries a file capability that a container without it refuses to
run: a plain copy of the binary (under the same name, which KWin's own platform plugin
checks) runs instead.
"""

import json
import os
import shutil
import subprocess
import threading

import desktop
from desktop import TIMEOUT, Image, Rect, wait_until
from wayland_desktop import CURSOR_SIZE, CURSOR_THEME, CompositorDesktop, skip, view_record

from gi.repository import Gio, GLib  # noqa: E402

KWIN = "/usr/bin/kwin_wayland"
FAKE_INPUT = os.environ.get("E2E_KWIN_INPUT", "")

# Linux input event codes of a US keyboard: the keys by name, the characters typed.
KEYCODES = {"Escape": 1, "BackSpace": 14, "Tab": 15, "Return": 28, "ctrl": 29, "shift": 42,
            "alt": 56, "space": 57, "Home": 102, "Up": 103, "Left": 105, "Right": 106, "End": 107,
            "Down": 108, "Delete": 111, "super": 125,
            **{f"F{n}": 58 + n for n in range(1, 11)}, "F11": 87, "F12": 88}
ROWS = [("1234567890-=", "!@#$%^&*()_+", 2), ("qwertyuiop[]", "QWERTYUIOP{}", 16),
        ("asdfghjkl;'`", 'ASDFGHJKL:"~', 30), ("\\zxcvbnm,./", "|ZXCVBNM<>?", 43)]
CHARACTERS = {}  # character: (code, with Shift)
for plain, shifted, first in ROWS:
    for i, (p, s) in enumerate(zip(plain, shifted)):
        CHARACTERS[p], CHARACTERS[s] = (first + i, False), (first + i, True)
BUTTONS = {1: 272, 2: 274, 3: 273}  # left, middle, right

# Places the tests' other programs beside the program's window, as the sway layer does.
PLACE_SCRIPT = """
function place(c) {
    var at = c.resourceClass == "zenity" ? [600, 0] : c.caption == "drag source" ? [400, 300] : null;
    if (at) c.frameGeometry = {x: at[0], y: at[1], width: c.frameGeometry.width, height: c.frameGeometry.height};
}
workspace.clientAdded.connect(place);
"""

# Prints every window, with a mark to find the line by.
LIST_SCRIPT = """
print("%(mark)s" + JSON.stringify(workspace.clientList().map(function(c) { return {
    id: c.internalId.toString(), pid: c.pid, caption: c.caption, app: c.desktopFileName,
    cls: c.resourceClass, x11: c.windowId ? c.windowId : 0, visible: !c.minimized && !c.hidden,
    frame: [c.frameGeometry.x, c.frameGeometry.y, c.frameGeometry.width, c.frameGeometry.height],
    buffer: [c.bufferGeometry.x, c.bufferGeometry.y, c.bufferGeometry.width, c.bufferGeometry.height]}; })));
"""


class KWinDesktop(CompositorDesktop):
    compositor = "kwin"
    tools = ("kwin_wayland",)
    fractional_input = True  # its input API takes fractions of a pixel

    def _start_compositor(self):
        if not (FAKE_INPUT and os.access(FAKE_INPUT, os.X_OK)):
            skip("the fake-input client was not built (plasma-wayland-protocols, wayland-scanner)")
        env = self.env
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        config = env["XDG_CONFIG_HOME"]
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "kcminputrc"), "w") as f:
            f.write(f"[Mouse]\ncursorTheme={CURSOR_THEME}\ncursorSize={CURSOR_SIZE}\n")
        with open(os.path.join(config, "kdeglobals"), "w") as f:
            f.write("[KDE]\nAnimationDurationFactor=0\n")
        # A plain copy of the binary, without the file capability.
        bin_dir = os.path.join(self.tmp, "kwin")
        os.mkdir(bin_dir)
        kwin = os.path.join(bin_dir, "kwin_wayland")
        shutil.copyfile(KWIN, kwin)
        os.chmod(kwin, 0o755)
        env_file = os.path.join(self.tmp, "kwin-session.env")
        self.kwin_log = os.path.join(self.tmp, "kwin.log")
        width, height = self.size
        socket = "wayland-kwin"
        kwin_env = dict(env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                        QT_LOGGING_RULES="kwin_scripting=true;js=true", QT_QPA_PLATFORM="wayland-org.kde.kwin.qpa")
        kwin_env.pop("DISPLAY", None)
        argv = [kwin, "--virtual", "--width", str(width), "--height", str(height), "--no-lockscreen",
                "--socket", socket, *(["--xwayland"] if self.xwayland else []),
                # Started once KWin (and its XWayland) run: tells their environment.
                f"sh -c 'env > {env_file}.part && mv {env_file}.part {env_file}'"]
        with open(self.kwin_log, "wb") as log:
            self._kwin = self._spawn(argv, env=kwin_env, stdin=subprocess.DEVNULL, stdout=log,
                                     stderr=subprocess.STDOUT)
        self._wait_started(self._kwin, lambda: os.path.exists(env_file), self.kwin_log, "KWin")
        with open(env_file) as f:
            session = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        env["WAYLAND_DISPLAY"] = socket
        if self.xwayland:
            if "DISPLAY" not in session:
                skip("KWin started no XWayland")
            self.x_display_env(session["DISPLAY"], session.get("XAUTHORITY"))
        self.dbus = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self._scripts = 0
        self._run_script(PLACE_SCRIPT, keep=True)

        self._input = self._spawn([FAKE_INPUT], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=open(os.path.join(self.tmp, "fake-input.log"), "wb"), text=True)
        if self._input.stdout.readline().strip() != "ready":
            with open(os.path.join(self.tmp, "fake-input.log")) as f:
                skip(f"KWin took no fake input: {f.read()}")

    def close(self):
        if getattr(self, "dbus", None):
            self.dbus.close_sync(None)
            self.dbus = None
        super().close()

    # --- D-Bus and scripts ------------------------------------------------------------------

    def _call(self, path, interface, method, args=None, reply=None, fds=None):
        if fds is None:
            return self.dbus.call_sync("org.kde.KWin", path, interface, method, args,
                                       GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                                       int(TIMEOUT * 1000), None).unpack()
        return self.dbus.call_with_unix_fd_list_sync(
            "org.kde.KWin", path, interface, method, args, GLib.VariantType(reply) if reply else None,
            Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), fds, None)[0].unpack()

    def _run_script(self, source, keep=False):
        """Runs a KWin script; returns the lines it printed, by a mark of its own."""
        self._scripts += 1
        name = f"e2e{self._scripts}"
        mark = f"{name}: "
        path = os.path.join(self.tmp, name + ".js")
        with open(path, "w") as f:
            f.write(source.replace("%(mark)s", mark))
        with open(self.kwin_log, "rb") as log:
            log.seek(0, os.SEEK_END)
            start = log.tell()
        number = self._call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                            GLib.Variant("(ss)", (path, name)), "(i)")[0]
        self._call(f"/{number}", "org.kde.kwin.Script", "run")
        if "%(mark)s" not in source:
            return []

        def printed():
            with open(self.kwin_log, "rb") as log:
                log.seek(start)
                lines = log.read().decode("utf-8", "replace").splitlines()
            found = [line.split(mark, 1)[1] for line in lines if mark in line]
            return found or None
        try:
            return wait_until(printed, f"KWin's script {name} to print")
        finally:
            if not keep:
                self._call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (name,)), "(b)")

    def _with_window(self, window, body):
        self._run_script(f"""workspace.clientList().forEach(function(c) {{
            if (c.internalId.toString() == "{window}") {{ {body} }} }});
            print("%(mark)sdone");""")

    # --- windows ----------------------------------------------------------------------------

    def views(self):
        found = []
        for v in json.loads(self._run_script(LIST_SCRIPT)[-1]):
            if not v["pid"]:
                continue
            # A Wayland window's buffer is its content (the frame is KWin's); an X11 one's
            # content is where the X server has the client window.
            content = self._x_content(v["x11"]) if v["x11"] else Rect(*map(round, v["buffer"]))
            found.append(view_record(v["id"], v["pid"], v["caption"], v["app"] or v["cls"], v["visible"],
                                     bool(v["x11"]), content, Rect(*map(round, v["frame"]))))
        return found

    def _x_content(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True, text=True).stdout
        field = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        return Rect(int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                    int(field["Width"]), int(field["Height"]))

    def move_window(self, window, x, y):
        self._with_window(window, f"c.frameGeometry = {{x: {x}, y: {y}, width: c.frameGeometry.width, "
                                  f"height: c.frameGeometry.height}};")

    def resize_window(self, window, width, height):
        v = self._view_by_id(window)
        frame, content = v["frame"], v["content"]
        self._with_window(window, f"c.frameGeometry = {{x: c.frameGeometry.x, y: c.frameGeometry.y, "
                                  f"width: {width + frame.width - content.width}, "
                                  f"height: {height + frame.height - content.height}}};")

    def send_close(self, window):
        self._with_window(window, "c.closeWindow();")

    def focus_window(self, window):
        self._with_window(window, "workspace.activeClient = c;")

    # --- input --------------------------------------------------------------------------------

    def _send(self, line):
        self._input.stdin.write(line + "\n")
        self._input.stdin.flush()

    def _input_pointer(self, x, y):
        self._send(f"m {x} {y}")

    def _input_button(self, button, down):
        self._send(f"b {BUTTONS[button]} {int(down)}")

    def _input_key(self, name, down):
        if name in KEYCODES:
            self._send(f"k {KEYCODES[name]} {int(down)}")
            return
        if name not in CHARACTERS:
            raise ValueError(f"no key {name!r}")
        code, shifted = CHARACTERS[name]
        if shifted and down:
            self._send(f"k {KEYCODES['shift']} 1")
        self._send(f"k {code} {int(down)}")
        if shifted and not down:
            self._send(f"k {KEYCODES['shift']} 0")

    def _input_sync(self):
        self._send("s")
        if self._input.stdout.readline().strip() != "ok":
            raise RuntimeError("KWin's fake input ended")

    # --- screenshots ----------------------------------------------------------------------------

    def _grab(self):
        self._input_sync()
        r, w = os.pipe()
        fds = Gio.UnixFDList.new()
        index = fds.append(w)
        os.close(w)
        data = []

        def read():
            chunks = []
            while True:
                chunk = os.read(r, 1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
            data.append(b"".join(chunks))
        reader = threading.Thread(target=read)
        reader.start()
        try:
            info = self._call("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
                              GLib.Variant("(a{sv}h)", ({"include-cursor": GLib.Variant("b", True),
                                                          "native-resolution": GLib.Variant("b", True)}, index)),
                              "(a{sv})", fds)[0]
        finally:
            del fds  # its copy of the pipe's end: the reader sees the end once KWin closes its own
            reader.join(TIMEOUT)
            os.close(r)
        width, height, stride = info["width"], info["height"], info["stride"]
        if info.get("format") not in (4, 5, 6):  # QImage's 32-bit formats: B, G, R, A in memory
            raise RuntimeError(f"unexpected screenshot format {info}")
        raw = data[0]
        rgb = bytearray(3 * width * height)
        for y in range(height):
            row = raw[y * stride:y * stride + 4 * width]
            out = rgb[3 * width * y:3 * width * (y + 1)]
            out[0::3], out[1::3], out[2::3] = row[2::4], row[1::4], row[0::4]
            rgb[3 * width * y:3 * width * (y + 1)] = out
        return Image(width, height, bytes(rgb))
