"""mousepaint under soak: strokes with any buttons, alone and together, with keys held, in
the window and out of it; clicks, moves, resizes and minimising (which clear the drawing).

Invariants, read from the X server's pointer image and from the screen: the pointer is
the one the last event calls for (a press: the cross-hair; a move with only the right
button held: the pencil of pencil.cur; a release: the arrow; other moves leave it); a left
press and release leave a line between the two points, a move with only the right button
held a point where it went, and nothing else is drawn."""

import os

import soak
import stream
from desktop import Cursor, wait_until
from stream import BUTTONS, inside, modifier_set, near, outside
from test_mousepaint import cursor_file

LEFT, MIDDLE, RIGHT = 1, 2, 3


def place(rng):
    r = rng.random()
    if r < 0.7:
        return inside(rng, "client")
    if r < 0.8:
        return near(rng, "client")
    return outside(rng)


def segment_distance(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def stroke(rng):
    button = rng.choice((LEFT, LEFT, RIGHT, RIGHT, MIDDLE))
    via = [place(rng) for _ in range(rng.choice((0, 1, 2, 3, 5, 8)))]
    extra = None
    if rng.random() < 0.25:
        extra = (rng.choice([b for b in BUTTONS if b != button]), rng.choice(("first", "last")))
    return ("stroke", button, modifier_set(rng), inside(rng, "client"), via, place(rng), extra)


class Subject(soak.Subject):
    program = "mousepaint"

    @classmethod
    def kinds(cls, rng):
        return ((0.6, stroke),
                (0.72, lambda rng: ("click", tuple(rng.sample(BUTTONS, rng.choice((1, 1, 2)))), modifier_set(rng),
                                    inside(rng, "client"))),
                (0.84, stream.wander(place, 5)), (0.9, stream.keys("shift")), (0.96, stream.resize()),
                (1, stream.minimise))

    def __init__(self, s):
        super().__init__(s)
        self.pencil = cursor_file(os.path.join(s.bin_dir, "mousepaint", "pencil.cur"))
        self.shows = "arrow"
        self.start = (0, 0)          # client pixels of the last left press: (0, 0) before any
        self.held = []
        c = self.app.client
        self.background = self.x.capture(c.x + c.width - 2, c.y + c.height - 2, 1, 1).pixel(
            c.x + c.width - 2, c.y + c.height - 2)
        self.before = None

    # --- what the screen and the pointer show --------------------------------------------

    def pointer_is(self, what):
        c = Cursor.read(self.screen.display)
        shown = (c.width, c.height, c.hot, c.argb)
        if what == "pencil":
            return shown == self.pencil
        return shown != self.pencil and c.is_shape(what)

    def check_pointer(self, after):
        if not self.held and not self.in_client(self.x.pointer()):
            return  # the pointer is not the program's there
        try:
            wait_until(lambda: self.pointer_is(self.shows), f"the {self.shows}", timeout=soak.REACT_WITHIN)
        except TimeoutError:
            c = Cursor.read(self.screen.display)
            raise soak.Failure(f"after {after} the pointer is {c.name or 'unnamed'}, {c.width}x{c.height} "
                               f"with its hot spot at {c.hot}, not the {self.shows}")

    def capture(self):
        c = self.app.client
        return self.x.capture(c.x, c.y, c.width, c.height)

    def drawn(self, shot, p):
        colour = shot.pixel(*p)
        return colour is not None and max(abs(a - b) for a, b in zip(colour, self.background)) > 48

    # --- the program's handlers, as the model sees each event ----------------------------

    def client_point(self, p):
        c = self.app.client
        return (p[0] - c.x, p[1] - c.y)

    def pressed(self, b, p):
        reached = bool(self.held) or self.in_client(p)  # with a button held the window has the mouse
        self.held.append(b)
        if not reached:
            return
        self.shows = "cross-hair"
        if b == LEFT:
            self.start = self.client_point(p)
        self.check_pointer(f"a press of button {b}")

    def moved(self, p):
        if self.held == [RIGHT]:
            self.shows = "pencil"
            self.points.append(self.client_point(p))
        if self.held or self.in_client(p):
            self.check_pointer(f"a move with buttons {self.held} held")

    def released(self, b, p):
        self.held.remove(b)
        self.shows = "arrow"
        if b == LEFT:
            self.lines.append((self.start, self.client_point(p)))
        self.check_pointer(f"the release of button {b}")

    # --- steps ----------------------------------------------------------------------------

    def begin(self):
        self.lines, self.points = [], []
        self.before = self.capture()

    def do_stroke(self, button, keys, start, via, end, extra):
        self.begin()
        self.hold(keys)
        p = self.into_client(self.point(start))
        self.move(p)
        self.press(button)
        self.pressed(button, p)
        path = [self.point(spot) for spot in via] + [self.point(end)]
        for n, q in enumerate(path):
            here = self.x.pointer()
            self.move(q)
            if q != here:  # the server reports no motion to where the pointer already is
                self.moved(q)
            if extra and n == 0:
                self.press(extra[0])
                self.pressed(extra[0], q)
        q = path[-1]
        order = [button] + ([extra[0]] if extra else [])
        if extra and extra[1] == "first":
            order.reverse()
        for b in order:
            self.release(b)
            self.released(b, q)
        self.let_go(keys)

    def do_click(self, buttons, keys, at):
        self.begin()
        self.hold(keys)
        p = self.into_client(self.point(at))
        self.move(p)
        for b in buttons:
            self.press(b)
            self.pressed(b, p)
        for b in buttons:
            self.release(b)
            self.released(b, p)
        self.let_go(keys)

    def do_wander(self, path):
        self.begin()
        for spot in path:
            p = self.point(spot)
            here = self.x.pointer()
            self.move(p)
            if p != here:
                self.moved(p)

    def do_keys(self, combos):
        self.begin()
        super().do_keys(combos)

    def do_resize(self, width, height):
        super().do_resize(width, height)
        self.before = None  # what was lost is repainted

    def do_minimise(self):
        super().do_minimise()
        self.before = None

    # --- invariants -----------------------------------------------------------------------

    def check(self, step):
        if self.before is None:
            return
        c = self.app.client
        required = set()
        for (a, b) in self.lines:
            steps = max(abs(b[0] - a[0]), abs(b[1] - a[1]), 1)
            for k in range(steps + 1):
                x = a[0] + (b[0] - a[0]) * k / steps
                y = a[1] + (b[1] - a[1]) * k / steps
                if 1 <= x < c.width - 1 and 1 <= y < c.height - 1:
                    required.add((round(x), round(y)))
        required |= {p for p in self.points if 0 <= p[0] < c.width and 0 <= p[1] < c.height}

        def near_line(p):
            return any(segment_distance(p, a, b) <= 1.0 for a, b in self.lines)

        def all_there(shot):
            for (x, y) in required:
                if (x, y) in self.points:
                    if not self.drawn(shot, (c.x + x, c.y + y)):
                        return False
                elif not any(self.drawn(shot, (c.x + x + dx, c.y + y + dy))
                             for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    return False
            return True

        shot = self.capture()
        if not all_there(shot):
            try:
                shot = wait_until(lambda: (s := self.capture()) and all_there(s) and s,
                                  "the drawing to show", timeout=soak.REACT_WITHIN)
            except TimeoutError:
                missing = sorted(p for p in required if p in self.points and not self.drawn(shot, (c.x + p[0], c.y + p[1])))
                raise soak.Failure(f"the lines {self.lines} and points {self.points[:10]} are not all drawn; "
                                   f"e.g. no point at {missing[:5]}")
        stray = [self.client_point(p) for p in self.before.differs(shot)]
        stray = [p for p in stray if p not in self.points and not near_line(p)]
        if stray:
            raise soak.Failure(f"{len(stray)} pixels changed that no line or point explains, e.g. "
                               f"{sorted(stray)[:5]}; lines {self.lines}, points {self.points[:10]}")

    def describe(self):
        return f"pointer {self.shows}, start {self.start}, lines {self.lines}, {len(self.points)} points"
