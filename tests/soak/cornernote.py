"""cornernote under soak: presses of every button and key mix in and around the corner
(just inside and just past its limits), elsewhere on the form and while a button is held;
with the box open, presses on the form beside it; the box closed with OK, Return, Escape or
space; moves, resizes (which move the limits) and minimising.

Invariant: the box is open after exactly the presses the rule predicts (the right button,
Shift and Ctrl and not Alt, x below a tenth of the outer width, y below a tenth of the outer
height, both from the client's top-left) and after no other; while it is open no press on
the form opens a second one."""

import math

import soak
import stream
from desktop import wait_until
from stream import BUTTONS, inside, modifier_set, outside

TITLE = "Пасхальное яйцо"
FIRST_LINE = "Этот пример пасхального яйца "
RIGHT = 3


def corner_coordinate(rng):
    r = rng.random()
    if r < 0.2:
        return "last inside"
    if r < 0.35:
        return "first outside"
    return rng.random() * 1.4


def press(rng):
    button = RIGHT if rng.random() < 0.6 else rng.choice(BUTTONS)
    keys = ("shift", "ctrl") if rng.random() < 0.5 else modifier_set(rng)
    if rng.random() < 0.75:
        at = ("corner", corner_coordinate(rng), corner_coordinate(rng))
    else:
        at = inside(rng, "client")
    # A button already held when the press comes, or none.
    held = rng.choice([b for b in BUTTONS if b != button]) if rng.random() < 0.15 else None
    beside = [inside(rng, "client") for _ in range(rng.choice((0, 0, 1, 2)))]
    return ("press", button, keys, at, held, beside, rng.choice(("OK", "Return", "Escape", "space")))


class Subject(soak.Subject):
    program = "cornernote"

    @classmethod
    def kinds(cls, rng):
        return ((0.6, press), (0.75, stream.wander(lambda rng: rng.choice((inside(rng, "client"), outside(rng))), 4)),
                (0.85, stream.keys("ctrl")), (0.9, stream.resize()),
                # An outer size in tens: a limit falls exactly on a pixel's edge.
                (0.95, lambda rng: ("resize_outer", 10 * rng.randint(14, 50), 10 * rng.randint(12, 38))),
                (1, stream.minimise))

    def __init__(self, s):
        super().__init__(s)
        self.boxes_opened = 0

    # --- the corner, from the window's outer size as the window manager framed it ---------

    def limits(self):
        width, height = self.x.outer_size(self.app.xwin)
        return width / 10, height / 10

    def corner_point(self, kx, ky):
        wl, hl = self.limits()

        def one(k, limit):
            if k == "last inside":
                return math.ceil(limit) - 1
            if k == "first outside":
                return math.ceil(limit)
            return int(k * limit)
        c = self.app.client
        return (c.x + min(one(kx, wl), c.width - 1), c.y + min(one(ky, hl), c.height - 1))

    def opens(self, button, keys, p):
        c = self.app.client
        wl, hl = self.limits()
        x, y = p[0] - c.x, p[1] - c.y
        return button == RIGHT and set(keys) == {"shift", "ctrl"} and x < wl and y < hl

    # --- the box, as a screen reader finds it ---------------------------------------------

    def boxes(self):
        app = self.app.program.application()
        return [w for w in app.children if w.role in ("alert", "dialog") and "showing" in w.states()]

    def expect_boxes(self, n, after):
        self.sync()
        if n:
            try:
                found = wait_until(lambda: len(self.boxes()) == n and self.boxes(), "the box", timeout=soak.REACT_WITHIN)
            except TimeoutError:
                raise soak.Failure(f"no box after {after}")
            box = found[0]
            texts = [label.name for label in box.find_all("label") if label.name]
            if box.name != TITLE or len(texts) != 1 or texts[0].split("\n")[0] != FIRST_LINE \
                    or len(texts[0].split("\n")) != 2:
                raise soak.Failure(f"the box reads {box.name!r}: {[l.name for l in box.find_all('label')]}")
            return box
        shown = self.boxes()
        if shown:
            raise soak.Failure(f"{len(shown)} box(es) open after {after}")
        return None

    # --- steps ----------------------------------------------------------------------------

    def do_press(self, button, keys, at, held, beside, close_with):
        p = self.corner_point(*at[1:]) if at[0] == "corner" else self.point(at)
        self.move(p)
        if held:
            self.press(held)
        self.hold(keys)
        self.press(button)
        opened = self.opens(button, keys, p)
        what = f"a press of button {button} with {keys or 'no keys'} at {self.client_point(p)}, limits {self.limits()}"
        box = self.expect_boxes(1 if opened else 0, what)
        self.release(button)
        self.let_go(keys)
        if held:
            self.release(held)
        if not box:
            return
        self.boxes_opened += 1
        frame = box.extents()
        for spot in beside:
            q = self.point(spot)
            if frame.x - 30 <= q[0] < frame.x + frame.width + 30 and frame.y - 40 <= q[1] < frame.y + frame.height + 30:
                continue  # on the box or its frame
            self.move(q)
            self.hold(("shift", "ctrl"))
            self.press(RIGHT)
            self.release(RIGHT)
            self.let_go(("shift", "ctrl"))
            self.expect_boxes(1, f"a press on the form at {self.client_point(q)} with the box open")
        if close_with == "OK":
            self.move(box.find("push button", "OK").extents().center)
            self.press(1)
            self.release(1)
        else:
            self.x.tap(close_with)
        try:
            wait_until(lambda: not self.boxes(), "the box to close", timeout=soak.REACT_WITHIN)
        except TimeoutError:
            raise soak.Failure(f"the box stayed open after {close_with}")

    def do_resize_outer(self, width, height):
        outer, client = self.app.outer(), self.app.client
        self.do_resize(width - (outer.width - client.width), height - (outer.height - client.height))

    def client_point(self, p):
        c = self.app.client
        return (p[0] - c.x, p[1] - c.y)

    def check(self, step):
        if step[0] != "press":
            self.expect_boxes(0, step[0])

    def describe(self):
        return f"{self.boxes_opened} boxes opened and closed; limits {self.limits()}"
