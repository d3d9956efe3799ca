"""Real input and X-side reads for the soak, on one connection to the desktop's X server.

Input goes through XTest on this connection, so the server has taken each event in order
before anything this connection asks afterwards; a _NET_WM_PING sent after the input comes
back only once the program has read that input from its own connection. Except where a
client holds the pointer frozen: the window manager does on a click that focuses a window,
until it lets the click through. Keys typed meanwhile reach the window before the click
and are handled before it (and under load the wait is long), so a release waits until the
server has taken it."""

import time

from Xlib import X, XK, display, error
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

MODIFIER_KEYS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L"}


class XSession:
    def __init__(self, name, react_within=20.0):
        self.d = display.Display(name)
        self.react_within = react_within  # the longest a release may wait for the server
        self.root = self.d.screen().root
        # Answers to pings go to the root with one of these masks, as clients choose.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        self.atom = self.d.intern_atom
        self._serial = 1
        self.held_buttons = set()
        self.held_keys = []

    def close(self):
        self.d.close()

    # --- input ------------------------------------------------------------------------

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()

    def press(self, button):
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.held_buttons.add(button)
        self.d.sync()

    def release(self, button):
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.held_buttons.discard(button)
        self.d.sync()
        mask = X.Button1Mask << (button - 1)
        deadline = time.monotonic() + self.react_within
        while self.root.query_pointer().mask & mask:
            if time.monotonic() > deadline:
                raise TimeoutError(f"the release of button {button} was not taken within {self.react_within:.0f} s "
                                   "(a client holds the pointer frozen)")
            time.sleep(0.002)

    def keycode(self, keysym_name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if not code:
            raise ValueError(f"no key for {keysym_name}")
        return code

    def key_down(self, name):
        xtest.fake_input(self.d, X.KeyPress, self.keycode(MODIFIER_KEYS.get(name, name)))
        self.held_keys.append(name)
        self.d.sync()

    def key_up(self, name):
        xtest.fake_input(self.d, X.KeyRelease, self.keycode(MODIFIER_KEYS.get(name, name)))
        if name in self.held_keys:
            self.held_keys.remove(name)
        self.d.sync()

    def tap(self, name):
        self.key_down(name)
        self.key_up(name)

    def type_text(self, text, pause=0.0):
        """Types letters, digits, space and a few marks that need no Shift."""
        names = {" ": "space", ".": "period", ",": "comma", "-": "minus"}
        for ch in text:
            self.tap(names.get(ch, ch))
            if pause:
                time.sleep(pause)

    def let_go(self):
        """Releases whatever the stream still holds (after a failure, before stopping)."""
        for b in sorted(self.held_buttons):
            self.release(b)
        for k in reversed(list(self.held_keys)):
            self.key_up(k)

    def pointer_grabbed(self):
        """Whether some client holds the pointer (a drag, a menu): then this one cannot take it."""
        status = self.root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE, X.CurrentTime)
        if status == X.GrabSuccess:
            self.d.ungrab_pointer(X.CurrentTime)
            self.d.sync()
            return False
        return True

    def focused(self):
        """The id of the window that has the keyboard."""
        f = self.d.get_input_focus().focus
        return f if isinstance(f, int) else f.id

    def pointer(self):
        p = self.root.query_pointer()
        return p.root_x, p.root_y

    # --- windows ------------------------------------------------------------------------

    def client_windows(self, pid):
        """The managed top-level windows of a process (the window manager's client list)."""
        prop = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
        found = []
        for wid in (prop.value if prop else []):
            w = self.d.create_resource_object("window", wid)
            try:
                p = w.get_full_property(self.atom("_NET_WM_PID"), X.AnyPropertyType)
            except error.BadWindow:
                continue
            if p and p.value and p.value[0] == pid:
                found.append(w)
        return found

    def geometry(self, window):
        """(x, y, width, height) of a window's inside on the screen."""
        g = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return origin.x, origin.y, g.width, g.height

    def shows(self, window, x, y):
        """Whether the X server has a window, or one inside it, under a screen point."""
        w = self.root
        while True:
            child = w.translate_coords(self.root, x, y).child
            if not child:
                return False
            if child.id == window.id:
                return True
            w = child

    def frame(self, window):
        """The top-level window the window manager framed a client in."""
        w = window
        while True:
            tree = w.query_tree()
            if tree.parent == self.root or tree.parent.id == self.root.id:
                return w
            w = tree.parent

    def outer_size(self, window):
        f = self.frame(window)
        g = f.get_geometry()
        return g.width + 2 * g.border_width, g.height + 2 * g.border_width

    def mapped(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.BadWindow:
            return False

    def ping(self, window, timeout):
        """Sends _NET_WM_PING to a client and waits for its answer; the seconds it took, or None."""
        self._serial += 1
        stamp = self._serial
        protocols = self.atom("WM_PROTOCOLS")
        ping = self.atom("_NET_WM_PING")
        ev = xevent.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [ping, stamp, window.id, 0, 0]))
        start = time.monotonic()
        window.send_event(ev, event_mask=X.NoEventMask)
        self.d.flush()
        while time.monotonic() - start < timeout:
            while self.d.pending_events():
                e = self.d.next_event()
                if (e.type == X.ClientMessage and e.client_type == protocols
                        and e.data[1][0] == ping and e.data[1][1] == stamp):
                    return time.monotonic() - start
            time.sleep(0.002)
        return None

    def capture(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (r, g, b); parts off the screen are None."""
        sw, sh = self.d.screen().width_in_pixels, self.d.screen().height_in_pixels
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, sw), min(y + height, sh)
        if x1 <= x0 or y1 <= y0:
            return Capture(x, y, width, height, x0, y0, 0, 0, b"")
        raw = self.root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data
        return Capture(x, y, width, height, x0, y0, x1 - x0, y1 - y0, raw)


class Capture:
    """Pixels of a screen rectangle; 32-bit BGRX rows as the server gives them at depth 24."""

    def __init__(self, x, y, width, height, x0, y0, w, h, raw):
        self.x, self.y, self.width, self.height = x, y, width, height
        self._x0, self._y0, self._w, self._h, self.raw = x0, y0, w, h, raw

    def pixel(self, sx, sy):
        """The colour at a screen point, or None outside what was captured."""
        i, j = sx - self._x0, sy - self._y0
        if not (0 <= i < self._w and 0 <= j < self._h):
            return None
        k = 4 * (j * self._w + i)
        b, g, r = self.raw[k], self.raw[k + 1], self.raw[k + 2]
        return (r, g, b)

    def points(self):
        for sy in range(self._y0, self._y0 + self._h):
            for sx in range(self._x0, self._x0 + self._w):
                yield sx, sy

    def differs(self, other):
        """Screen points whose colour changed between two captures of the same rectangle."""
        if self.raw == other.raw:
            return set()
        return {p for p in self.points() if self.pixel(*p) != other.pixel(*p)}
