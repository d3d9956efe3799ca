"""The programs as assistive technology reads them: AT-SPI's nodes, and the wait for what
they show. Needs python3-gi and gir1.2-atspi-2.0."""

import math
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from units import CHANNEL, SCALE, TIMEOUT, Rect  # noqa: E402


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
        return [type(self)(c) for c in (self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count()))
                if c is not None]

    def to_screen(self, x, y):
        """A point AT-SPI gave for this node in screen coordinates, on the screen."""
        return (x, y)

    def toplevel(self):
        """The accessible of the window this node is in."""
        acc = self.acc
        while True:
            parent = acc.get_parent()
            if parent is None or parent.get_role_name() == "application":
                return acc
            acc = parent

    def extents(self):
        """Where it is on the screen, in pixels. Under Qt's scale Qt 6.4 reports logical
        pixels (a known limit), its window's place rounded to them: a node's place within
        its window is taken to the screen pixels that show it, from where the X server has
        the window (wherever a window manager's frame put it)."""
        e = self.acc.get_extents(Atspi.CoordType.SCREEN)
        if CHANNEL == "qt" and SCALE != 1:
            edge = lambda v: math.ceil(v * SCALE - 1e-9)
            top = self.toplevel()
            t = top.get_extents(Atspi.CoordType.SCREEN)
            import desktop  # the one started, by the time a node is read
            ox, oy = desktop.current().window_origin(top.get_process_id(), Rect(t.x, t.y, t.width, t.height))
            x0, y0 = ox + edge(e.x - t.x), oy + edge(e.y - t.y)
            return Rect(x0, y0, ox + edge(e.x + e.width - t.x) - x0, oy + edge(e.y + e.height - t.y) - y0)
        return Rect(e.x, e.y, e.width, e.height)

    def logical_extents(self):
        """What AT-SPI reports, as it reports it."""
        e = self.acc.get_extents(Atspi.CoordType.SCREEN)
        return Rect(e.x, e.y, e.width, e.height)

    def states(self):
        s = self.acc.get_state_set()
        return {Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED) if s.contains(v)}

    def text(self):
        """The text of its Text interface (text boxes), or None."""
        t = self.acc.get_text_iface()
        # To its end in one read: a count read first may be stale by the time the text is
        # read (a drop just changed it), and a read past the end makes the toolkit warn.
        return None if t is None else t.get_text(0, -1)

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
