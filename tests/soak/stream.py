"""The pieces a program's random stream is made of, and where its points land.

A stream is a list of steps made up front from random.Random(seed): plain data that name
places by the control they fall on and a fraction of its size, never by screen pixels, so
the same seed gives the same steps whatever the timing, and each step is resolved against
the window as it stands when the step runs.

Every program's stream has one skeleton (steps): each step one draw that picks its kind by
the share of the stream each kind takes, then the kind's own draws. A program names its
kinds; the ones every program has (wander, keys, resize, minimise) are made here."""

BUTTONS = (1, 2, 3)          # X buttons: left, middle, right
MODIFIERS = ("shift", "ctrl", "alt")


def modifier_set(rng):
    """Any combination of Shift, Ctrl and Alt, none included."""
    return tuple(m for m in MODIFIERS if rng.random() < 0.4)


def fraction(rng):
    """Where in a control's width or height: often its first or last pixel, else anywhere."""
    r = rng.random()
    if r < 0.15:
        return 0.0
    if r < 0.3:
        return 0.999999
    if r < 0.4:
        return rng.choice((0.02, 0.98, 0.5))
    return rng.random()


def inside(rng, target):
    """A point on a named target (a control, or "client" for the whole client area)."""
    return ("in", target, fraction(rng), fraction(rng))


def outside(rng):
    """A point beyond the window: a side, how far past the frame, and where along it."""
    return ("out", rng.choice(("left", "right", "above", "below")), rng.randint(3, 160), rng.random())


def near(rng, target):
    """A point just beside a target's edge, inside or out by a pixel or two."""
    return ("near", target, rng.choice(("left", "right", "top", "bottom")), rng.randint(-2, 2), rng.random())


def window_size(rng):
    return rng.randint(120, 520), rng.randint(90, 380)


def steps(rng, count, kinds):
    """count steps of kinds: (edge, make) pairs in order, each kind taking the draws from
    the previous edge up to its own (the last edge 1); make(rng) makes the step. A seed's
    stream stays as it is while the kinds, their edges and their draws do."""
    made = []
    for _ in range(count):
        r = rng.random()
        made.append(next(make for edge, make in kinds if r < edge)(rng))
    return made


def wander(place, most):
    """Moves with no button held, to one up to `most` places drawn by place(rng)."""
    return lambda rng: ("wander", [place(rng) for _ in range(rng.randint(1, most))])


def keys(default, most=1):
    """Modifier keys pressed and let go in any order, nothing else: up to `most` such
    combinations, each of `default` alone where the draw holds none."""
    def make(rng):
        combos = []
        for _ in range(rng.randint(1, most) if most > 1 else 1):
            held = list(modifier_set(rng)) or [default]
            combos.append((tuple(held), tuple(rng.sample(held, len(held)))))
        return ("keys", combos)
    return make


def resize(size=window_size):
    """A new client size drawn by size(rng)."""
    return lambda rng: ("resize", *size(rng))


def minimise(rng):
    return ("minimise",)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = int(x), int(y), int(width), int(height)

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    def moved(self, dx, dy):
        return Rect(self.x + dx, self.y + dy, self.width, self.height)

    def inset(self, d):
        return Rect(self.x + d, self.y + d, self.width - 2 * d, self.height - 2 * d)

    def clipped(self, other):
        x0, y0 = max(self.x, other.x), max(self.y, other.y)
        x1 = min(self.x + self.width, other.x + other.width)
        y1 = min(self.y + self.height, other.y + other.height)
        return Rect(x0, y0, max(0, x1 - x0), max(0, y1 - y0))

    @property
    def empty(self):
        return self.width <= 0 or self.height <= 0

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def __eq__(self, other):
        return (self.x, self.y, self.width, self.height) == (other.x, other.y, other.width, other.height)

    def __repr__(self):
        return f"Rect({self.x}, {self.y}, {self.width}, {self.height})"


def at_fraction(rect, fx, fy):
    return (rect.x + min(int(fx * rect.width), rect.width - 1),
            rect.y + min(int(fy * rect.height), rect.height - 1))
