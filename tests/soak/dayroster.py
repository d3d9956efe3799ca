"""dayroster under soak: names dragged from the list with any buttons and keys, dropped on
the day slots (often on their first or last pixel row or column), beside them, on the
other controls and outside the window; clicks, chords, moves, resizes, minimising.

Invariants: the list holds its three names in order; each slot shows one of them or
nothing, and exactly what the last drop on it brought (the name pressed on, or the list's
selection when the press missed the names; a drag ended by another button's release
while the left one still holds the list lets the list's selection follow the pointer, as
any list box's does); the drag icon is gone once the buttons are up."""

import os

import soak
import stream
from desktop import Cursor
from stream import BUTTONS, Rect, inside, modifier_set, near, outside

NAMES = ["Балбес", "Бывалый", "Трус"]
WEEKDAYS = ["Понедельник", "Вторник", "Среда", "Четверг", "Пятница"]


def drop_place(rng):
    r = rng.random()
    slot = f"slot{rng.randint(1, 5)}"
    if r < 0.5:
        return inside(rng, slot)
    if r < 0.65:
        return near(rng, slot)
    if r < 0.75:
        return inside(rng, f"day{rng.randint(1, 5)}")
    if r < 0.82:
        return inside(rng, "list")
    if r < 0.92:
        return inside(rng, "client")
    return outside(rng)


def via_place(rng):
    r = rng.random()
    if r < 0.3:
        return outside(rng)
    if r < 0.6:
        return inside(rng, "client")
    return drop_place(rng)


def drag(rng):
    button = rng.choice(BUTTONS)
    start = inside(rng, f"item{rng.randint(0, 2)}") if rng.random() < 0.85 else inside(rng, "list")
    via = [via_place(rng) for _ in range(rng.choice((0, 0, 1, 1, 2, 3)))]
    extra = None
    if via and rng.random() < 0.25:
        # A second button pressed on the way, let go before, at or after the end.
        extra = (rng.choice([b for b in BUTTONS if b != button]), rng.choice(("on the way", "first", "last")))
    return ("drag", button, modifier_set(rng), rng.random() < 0.3, start, via, drop_place(rng), extra)


def click(rng):
    buttons = rng.sample(BUTTONS, rng.choice((1, 1, 2)))
    at = inside(rng, rng.choice(["client", "list", "item0", "item1", "item2", "slot1", "day3"]))
    return ("click", tuple(buttons), modifier_set(rng), at, rng.random() < 0.5)


class Subject(soak.Subject):
    program = "dayroster"

    @classmethod
    def kinds(cls, rng):
        return ((0.55, drag), (0.7, click),
                (0.82, stream.wander(lambda rng: rng.choice((inside(rng, "client"), outside(rng), drop_place(rng))), 5)),
                (0.92, stream.keys("shift", most=3)), (0.97, stream.resize()), (1, stream.minimise))

    def __init__(self, s):
        super().__init__(s)
        w = self.app.window_node
        c = self.app.client
        rel = lambda n: (lambda e: Rect(e.x - c.x, e.y - c.y, e.width, e.height))(n.extents())
        labels = w.find_all("label")
        self.list_node = w.find("list")
        self.slot_nodes = sorted((n for n in labels if n.name == ""), key=lambda n: n.extents().y)
        day_nodes = sorted((n for n in labels if n.name in WEEKDAYS), key=lambda n: n.extents().y)
        assert len(self.slot_nodes) == 5 and len(day_nodes) == 5, w.dump()
        self._targets = {"list": rel(self.list_node)}
        for k, name in enumerate(NAMES):
            self._targets[f"item{k}"] = rel(self.list_node.find("list item", name))
        for k in range(5):
            self._targets[f"slot{k + 1}"] = rel(self.slot_nodes[k])
            self._targets[f"day{k + 1}"] = rel(day_nodes[k])
        self.slots = [""] * 5
        self.selected = ""  # no entry is selected at start: the list's text is empty
        self.icon = Cursor.from_picture_file(os.path.join(s.bin_dir, "dayroster", "Drag1pg.ico")).opaque()

    def targets(self):
        return self._targets

    # --- what a press and a release do, by where they land ------------------------------

    def on(self, name, p):
        return self.in_client(p) and self.rect(name).contains(*p)

    def pressed(self, p):
        """A press: on the list it selects the entry under it and begins a drag."""
        if not self.on("list", p):
            return False
        for k in range(3):
            if self.on(f"item{k}", p):
                self.selected = NAMES[k]
        return True

    def dropped(self, p):
        for k in range(5):
            if self.on(f"slot{k + 1}", p):
                self.slots[k] = self.selected

    # --- steps ----------------------------------------------------------------------------

    def do_drag(self, button, keys, keys_late, start, via, end, extra):
        if not keys_late:
            self.hold(keys)
        p = self.into_client(self.point(start))
        self.move(p)
        self.press(button)
        dragging = on_list = self.pressed(p)
        if keys_late:
            self.hold(keys)
        pending = [button]
        for n, spot in enumerate(via):
            q = self.point(spot)
            self.move(q)
            if extra and n == 0:
                self.press(extra[0])
                pending.append(extra[0])
            if extra and extra[1] == "on the way" and n == len(via) - 1:
                self.release(extra[0])
                pending.remove(extra[0])
                if dragging:
                    self.dropped(q)
                    dragging = False
        q = self.point(end)
        here = self.x.pointer()
        self.move(q)
        if not dragging and on_list and 1 in pending and q != here:
            # The drag is over and the left button still holds the list, which had the
            # press: as any list box, it selects the entry the pointer moves onto.
            for k in range(3):
                if self.on(f"item{k}", q):
                    self.selected = NAMES[k]
        order = pending if not extra or extra[1] != "first" else list(reversed(pending))
        for b in order:
            self.release(b)
            if dragging:
                self.dropped(q)
                dragging = False
        self.let_go(keys)

    def do_click(self, buttons, keys, at, release_in_order):
        self.hold(keys)
        p = self.into_client(self.point(at))
        self.move(p)
        dragging = False
        for b in buttons:
            self.press(b)
            if b == buttons[0]:
                dragging = self.pressed(p)
        for b in (buttons if release_in_order else reversed(buttons)):
            self.release(b)
            if dragging:
                self.dropped(p)
                dragging = False
        self.let_go(keys)

    def describe(self):
        shown = [n.name for n in self.list_node.children if "selected" in n.states()]
        return f"selected {self.selected!r} (the list shows {shown}), slots {self.slots}, client {self.app.client}"

    # --- invariants -----------------------------------------------------------------------

    def check(self, step):
        items = [n.name for n in self.list_node.children]
        if items != NAMES:
            raise soak.Failure(f"the list holds {items}, not {NAMES}")
        shown = [n.name for n in self.slot_nodes]
        for k, name in enumerate(shown):
            if name not in NAMES and name != "":
                raise soak.Failure(f"slot {k + 1} shows {name!r}, which is no name of the list")
        if shown != self.slots:
            raise soak.Failure(f"the slots show {shown}; the drops made them {self.slots}")
        if step[0] in ("drag", "click") and self.screen.cursor().opaque() == self.icon:
            raise soak.Failure("the drag icon is still the pointer with every button up")
