"""dragbutton under soak: the button dragged with any buttons and keys, over the form, off
the window and back, over its own old place, released on the form, on itself, near the
edges and outside; chords, clicks on the bare form, moves, resizes, minimising.

Invariants: while it is dragged over the form the button is hidden; after every release it
exists and is shown, 89 x 49 pixels (1335 x 735 twips), with its centre on the point of a
release over the form, or where it was after a release on itself or outside the window."""

import soak
import stream
from desktop import wait_until
from stream import BUTTONS, Rect, inside, modifier_set, near, outside

SIZE = (89, 49)  # 1335 x 735 twips at 15 twips a pixel


def place(rng):
    r = rng.random()
    if r < 0.5:
        return inside(rng, "client")
    if r < 0.6:
        return near(rng, "client")
    if r < 0.75:
        return inside(rng, "button")
    if r < 0.85:
        return near(rng, "button")
    return outside(rng)


def drag(rng):
    button = rng.choice(BUTTONS)
    start = inside(rng, "button") if rng.random() < 0.9 else near(rng, "button")
    via = [place(rng) for _ in range(rng.choice((0, 1, 1, 2, 3, 4)))]
    extra = None
    if via and rng.random() < 0.25:
        extra = (rng.choice([b for b in BUTTONS if b != button]), rng.choice(("on the way", "first", "last")))
    return ("drag", button, modifier_set(rng), start, via, place(rng), extra)


class Subject(soak.Subject):
    program = "dragbutton"

    @classmethod
    def kinds(cls, rng):
        return ((0.6, drag),
                (0.7, lambda rng: ("click", tuple(rng.sample(BUTTONS, rng.choice((1, 1, 2)))), modifier_set(rng),
                                   place(rng))),
                (0.82, stream.wander(place, 5)), (0.9, stream.keys("ctrl")), (0.96, stream.resize()),
                (1, stream.minimise))

    def __init__(self, s):
        super().__init__(s)
        self.node = self.app.window_node.find("push button", "Тащи")
        e, c = self.node.extents(), self.app.client
        self.button = Rect(e.x - c.x, e.y - c.y, e.width, e.height)  # where the model has it
        if (e.width, e.height) != SIZE:
            raise soak.Failure(f"the button is {e.width} x {e.height} at start, not {SIZE}")
        self.visible = True

    def targets(self):
        return {"button": self.button}

    # --- the drag model, by where each motion lands ---------------------------------------

    def hit(self, p):
        if not self.in_client(p):
            return None
        if self.visible and self.rect("button").contains(*p):
            return "button"
        return "form"

    def moved(self, p):
        now = self.hit(p)
        if now != self.over:
            if self.over == "form":
                self.visible = True    # leaving the form shows the button at its place again
            self.over = now
            if now == "form":
                self.visible = False   # entering it hides the button
        elif now == "form":
            self.visible = False

    def dropped(self, p):
        if self.hit(p) == "form":
            c = self.app.client
            cx, cy = p[0] - c.x, p[1] - c.y
            self.button = Rect(cx - SIZE[0] // 2, cy - SIZE[1] // 2, *SIZE)
            self.visible = True

    def shown(self):
        return "visible" in self.node.states()

    # --- steps ----------------------------------------------------------------------------

    def do_drag(self, button, keys, start, via, end, extra):
        self.hold(keys)
        p = self.into_client(self.point(start))
        self.move(p)
        self.press(button)
        dragging = self.hit(p) == "button"
        self.over = None
        pending = [button]
        for n, spot in enumerate(via):
            q = self.point(spot)
            here = self.x.pointer()
            self.move(q)
            if dragging and q != here:  # no motion is reported to where the pointer is
                self.moved(q)
                want = "shown" if self.visible else "hidden"
                try:
                    wait_until(lambda: self.shown() == self.visible, f"the button {want}", timeout=soak.REACT_WITHIN)
                except TimeoutError:
                    raise soak.Failure(f"over {q} during the drag the button is not {want}")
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
        if dragging and q != here:
            self.moved(q)
        for b in (pending if not extra or extra[1] != "first" else list(reversed(pending))):
            self.release(b)
            if dragging:
                self.dropped(q)
                dragging = False
        self.let_go(keys)

    def do_click(self, buttons, keys, at):
        self.hold(keys)
        p = self.point(at)
        if not self.in_client(p):
            p = self.app.client.center
        self.move(p)
        dragging = False
        for b in buttons:
            self.press(b)
            if b == buttons[0]:
                dragging = self.hit(p) == "button"
                self.over = None
        for b in buttons:
            self.release(b)
            if dragging:
                self.dropped(p)
                dragging = False
        self.let_go(keys)

    def describe(self):
        e = self.node.extents()
        return f"model {self.button} {'shown' if self.visible else 'hidden'}; shown at {e} {self.shown()}"

    # --- invariants -----------------------------------------------------------------------

    def check(self, step):
        if step[0] not in ("drag", "click", "resize", "minimise"):
            return
        # The drop that moves the button runs once the release has been handled, and the
        # window's answer to a ping can come before it: wait for the state, then judge.
        wrong = [None]

        def held():
            wrong[0] = self.wrong()
            return wrong[0] is None
        try:
            wait_until(held, "the button to be where the stream put it", timeout=soak.REACT_WITHIN)
        except TimeoutError:
            raise soak.Failure(wrong[0])

    def wrong(self):
        """What is wrong with the button now, or None."""
        if not self.shown():
            return "the button is hidden with every mouse button up"
        e, c = self.node.extents(), self.app.client
        at = Rect(e.x - c.x, e.y - c.y, e.width, e.height)
        if (at.width, at.height) != SIZE:
            return f"the button is {at.width} x {at.height}, not {SIZE}"
        want, got = self.button.center, (at.x + at.width / 2, at.y + at.height / 2)
        if abs(got[0] - (want[0] + 0.5)) > 1 or abs(got[1] - (want[1] + 0.5)) > 1:
            return f"the button's centre is at {got} in the client area, not at {want}"
        return None
