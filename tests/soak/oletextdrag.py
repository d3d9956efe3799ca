"""oletextdrag under soak, with a second instance of it beside the first: text typed into
the boxes and selected, Text1's selection dragged (with keys held, slowly or at once) onto
Text2, onto Text1 itself, the bare form, the desktop and the other instance's boxes, and the
other instance's selection dragged onto this Text2; clicks and chords on the form, a
context menu opened and closed, moves, resizes, minimising.

Invariants, read through the accessibility bus and the pointer image: each box of both
instances holds exactly what the stream typed and dropped there, and a move takes the
dragged text out of its source, nothing lost or doubled; after every drag the pointer is
the one of the place it ended over (a drag that is over shows no drag pointer); both
programs answer at once after every drop."""

import random
import time
import warnings

import soak
import stream
from desktop import Atspi, Cursor, wait_until
from stream import BUTTONS, Rect, inside, modifier_set, outside

LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789"
OTHER_AT = (690, 440)      # the second instance's client area, clear of the first at any size
MOVE_KEYS = [(), ("ctrl",), ("shift",)]  # keys a drop into the other program is made with


def text_iface(node):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return node.acc.get_text_iface()


def word(rng):
    return ("" if rng.random() < 0.6 else " ") + "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 7)))


def selection(rng):
    """How Text1's selection is made with the keys: all of it, or its last n characters."""
    return "all" if rng.random() < 0.25 else rng.randint(1, 12)


def drop_target(rng):
    r = rng.random()
    if r < 0.45:
        return ("ours", "text2", inside(rng, "text2"))
    if r < 0.55:
        return ("ours", "text1", inside(rng, "text1"))
    if r < 0.65:
        return ("ours", "form", ("in", "form", rng.random(), rng.random()))
    if r < 0.72:
        return ("ours", "outside", outside(rng))
    if r < 0.92:
        return ("other", "text2", inside(rng, "text2"))
    return ("other", "text1", inside(rng, "text1"))


def burst(rng):
    """A quick press on the first pixel column or row of Text1's selection as it shows, or
    on the pixel before it, out of Text1 across its top or left edge within the drag
    distance and back, then at once to Text2, the form or beyond the window, sometimes
    resting there before the release."""
    return ("burst", selection(rng), rng.choice(("first column", "first row", "left of it", "above it")),
            rng.random(), rng.choice(("top", "left")), rng.randint(1, 8), (rng.randint(-3, 3), rng.randint(1, 5)),
            rng.choice((("in", "text2", rng.random(), rng.random()), ("in", "text2", rng.random(), rng.random()),
                        ("in", "form", rng.random(), rng.random()), outside(rng))),
            rng.choice((0.0, 0.0, 0.5)))


def drag(rng):
    """Text1's selection dragged onto a target of either instance, at once or by the way."""
    where, box, spot = drop_target(rng)
    quick = where == "ours" and box in ("text1", "form") and rng.random() < 0.4
    keys = rng.choice(MOVE_KEYS) if where == "other" else modifier_set(rng)
    via = [rng.choice((inside(rng, "client"), outside(rng), inside(rng, "text2")))
           for _ in range(rng.choice((0, 0, 1, 2)))] if not quick else []
    return ("drag", selection(rng), rng.random(), keys, via, where, box, spot, quick)


class Box:
    def __init__(self, node):
        self.node = node

    def text(self):
        # To the end in one read: a count read first may be stale by the time the text is.
        return text_iface(self.node).get_text(0, -1)

    def char_point(self, offset):
        r = text_iface(self.node).get_character_extents(offset, Atspi.CoordType.SCREEN)
        return (r.x + r.width // 2, r.y + r.height // 2)


class Instance:
    """One running oletextdrag: its boxes, and what the stream put in them."""

    def __init__(self, subject, app):
        self.subject, self.app = subject, app
        t1, t2 = sorted(app.window_node.find_all("text"), key=lambda n: n.extents().x)
        self.box = {"text1": Box(t1), "text2": Box(t2)}
        c = app.client
        rel = lambda n: (lambda e: Rect(e.x - c.x, e.y - c.y, e.width, e.height))(n.extents())
        self.rects = {"text1": rel(t1), "text2": rel(t2)}
        self.text = {"text1": "", "text2": ""}
        self.sel = None  # (start, end) of Text1's selection, as the keys made it

    def shown_point(self, s, e, at):
        """The middle of a character of Text1's selection [s, e) a fraction at along it, on
        one the box shows selected: the spaces where a line wraps show nothing there, so the
        nearest character of the selection that shows stands in for them. None when none
        shows."""
        box, text = self.box["text1"], self.text["text1"]
        t = text_iface(box.node)

        def shows(i):
            if text[i] != " ":
                return True
            j = i
            while j < len(text) and text[j] == " ":
                j += 1
            if j == len(text):
                return True
            a = t.get_character_extents(i, Atspi.CoordType.SCREEN)
            b = t.get_character_extents(j, Atspi.CoordType.SCREEN)
            return b.y <= a.y
        first = s + min(int(at * (e - s)), e - s - 1)
        for i in sorted(range(s, e), key=lambda i: abs(i - first)):
            if shows(i):
                return box.char_point(i)
        return None

    def rect(self, name):
        c = self.app.client
        if name == "client":
            return c
        r = self.rects[name]
        return Rect(c.x + r.x, c.y + r.y, r.width, r.height).clipped(c)

    def where(self, p):
        """What of this instance lies under a screen point: a box, the form, or None."""
        if not self.app.client.contains(*p):
            return None
        for name in ("text1", "text2"):
            if self.rect(name).contains(*p):
                return name
        return "form"

    def check(self):
        shown = {name: self.box[name].text() for name in ("text1", "text2")}
        if shown != self.text:
            raise soak.Failure(f"{self.app.name} at {self.app.client.x},{self.app.client.y}: the boxes hold "
                               f"{shown}; the stream put {self.text} there")


class Subject(soak.Subject):
    program = "oletextdrag"

    @classmethod
    def kinds(cls, rng):
        # The bursts take what they need from a stream of their own, so that the other steps
        # of a seed stay as they were before bursts came into the stream.
        bursts = random.Random(repr(rng.getstate()))
        return ((0.2, lambda rng: ("type", "ours", rng.choice(("text1", "text1", "text2")), word(rng))),
                (0.25, lambda rng: ("type", "other", "text1", word(rng))),
                (0.55, drag),
                (0.62, lambda rng: ("drag_in", selection(rng), rng.random(), rng.choice(MOVE_KEYS),
                                    inside(rng, "text2"))),
                (0.66, lambda rng: ("menu_while_pressed", selection(rng), rng.random(), rng.random() < 0.5)),
                (0.72, lambda rng: ("click", tuple(rng.sample(BUTTONS, rng.choice((1, 1, 2)))), modifier_set(rng),
                                    ("in", "form", rng.random(), rng.random()))),
                (0.77, lambda rng: ("menu", rng.choice(("text1", "text2")), rng.random(), rng.random())),
                (0.85, stream.wander(lambda rng: rng.choice((inside(rng, "client"), outside(rng), inside(rng, "text1"))),
                                     4)),
                (0.9, stream.keys("shift")),
                (0.96, stream.resize(lambda rng: (rng.randint(150, 470), rng.randint(110, 270)))),
                (0.99, stream.minimise),
                (1, lambda rng: burst(bursts)))

    def __init__(self, s):
        super().__init__(s)
        self.ours = Instance(self, self.app)
        self.other = Instance(self, soak.Running(s, s.exe(self.program), place=OTHER_AT))
        self.instances = {"ours": self.ours, "other": self.other}
        # The pointers of the places a drag may end over, before any drag.
        self.pointers = {}
        for what, p in (("form", self.form_point(0.5, 0.5)), ("text", self.ours.rect("text1").center),
                        ("desktop", (5, 760))):
            self.move(p)
            self.app.check_answers()
            self.pointers[what] = Cursor.read(self.screen.display)

    def others(self):
        return [self.other.app]

    def form_point(self, fx=0.5, fy=0.5):
        """A point of the bare form, off both boxes: above, between, beside or below them,
        as much of it as the window shows; None when it shows none."""
        c = self.app.client
        t1, t2 = self.ours.rects["text1"], self.ours.rects["text2"]
        bottom = t1.y + t1.height
        regions = [Rect(0, 0, c.width, t1.y), Rect(t1.x + t1.width, t1.y, t2.x - t1.x - t1.width, t1.height),
                   Rect(0, bottom, c.width, c.height - bottom), Rect(t2.x + t2.width, 0, c.width, c.height),
                   Rect(0, t1.y, t1.x, t1.height)]
        regions = [r.clipped(Rect(0, 0, c.width, c.height)) for r in regions]
        regions = [r for r in regions if not r.empty]
        if not regions:
            return None
        r = regions[min(int(fx * len(regions)), len(regions) - 1)]
        fx = fx * len(regions) % 1
        return (c.x + r.x + min(int(fx * r.width), r.width - 1), c.y + r.y + min(int(fy * r.height), r.height - 1))

    def point_of(self, instance, spot):
        if spot[0] == "in" and spot[1] == "form":
            return self.form_point(spot[2], spot[3]) if instance is self.ours else None
        if instance is self.ours:
            return self.point(spot)
        r = instance.rect(spot[1])
        return (r.x + min(int(spot[2] * r.width), r.width - 1), r.y + min(int(spot[3] * r.height), r.height - 1))

    def targets(self):
        return self.ours.rects

    # --- typing and selecting with the keys -----------------------------------------------

    def sync_all(self):
        for inst in (self.ours, self.other):
            self.sync(inst.app)

    def focus(self, inst, name):
        r = inst.rect(name)
        if r.empty:
            return False
        self.move((r.x + r.width - 3, r.y + r.height - 3))  # below the text: no selection there
        self.press(1)
        self.release(1)
        # The window manager hands the keyboard over on the click, a moment later.
        try:
            wait_until(lambda: self.x.focused() == inst.app.xwin.id, "the window to take the keys",
                       timeout=soak.REACT_WITHIN)
        except TimeoutError:
            raise soak.Failure(f"a click on {name} of {inst.app.name} at {inst.app.client.x},{inst.app.client.y} "
                               f"did not give its window {inst.app.xwin.id:#x} the keys: "
                               f"{self.x.focused():#x} has them")
        # Then the box: keys are typed once it shows it has them, as a user sees the caret
        # move there first (under load the box may take them a moment after the window).
        try:
            wait_until(lambda: "focused" in inst.box[name].node.states(), f"{name} to take the keys",
                       timeout=soak.REACT_WITHIN)
        except TimeoutError:
            raise soak.Failure(f"a click on {name} of {inst.app.name} did not give it the keys")
        self.chord("ctrl", "End")
        return True

    def chord(self, modifier, key):
        self.x.key_down(modifier)
        self.x.tap(key)
        self.x.key_up(modifier)

    def do_type(self, which, name, text):
        inst = self.instances[which]
        if len(inst.text[name]) + len(text) > 40:
            if not self.focus(inst, name):
                return
            self.chord("ctrl", "a")
            self.x.tap("BackSpace")
            inst.text[name] = ""
            text = text.strip() or "x"
        elif not self.focus(inst, name):
            return
        self.x.type_text(text)
        inst.text[name] += text
        inst.sel = None
        wait_until(lambda: inst.box[name].text() == inst.text[name], f"{name} to show what was typed",
                   timeout=soak.REACT_WITHIN)

    def select(self, inst, how):
        """Selects the end of Text1 with the keys; (start, end) or None when it is empty."""
        text = inst.text["text1"]
        if not text or not self.focus(inst, "text1"):
            return None
        if how == "all":
            self.chord("ctrl", "a")
            inst.sel = (0, len(text))
        else:
            n = min(how, len(text))
            self.x.key_down("shift")
            for _ in range(n):
                self.x.tap("Left")
            self.x.key_up("shift")
            inst.sel = (len(text) - n, len(text))
        t = text_iface(inst.box["text1"].node)

        def selected():
            if t.get_n_selections() != 1:
                return False
            s = t.get_selection(0)
            return (s.start_offset, s.end_offset) == inst.sel
        wait_until(selected, f"{text[inst.sel[0]:inst.sel[1]]!r} to be selected", timeout=soak.REACT_WITHIN)
        return inst.sel

    # --- the drag itself ------------------------------------------------------------------

    def xdnd_drag(self, source, start, path, keys, quick, end_apps):
        """Presses on the selection, moves far enough to begin a system drag, holds the keys,
        moves through path and releases at its end. Slow drags wait at each point until
        both programs have taken it in; quick ones do not wait at all."""
        self.move(start, sync=not quick)
        self.press(1, sync=not quick)
        for i in range(1, 6 if not quick else 3):
            self.x.move(start[0] + 6 * i, start[1])
            if not quick:
                self.sync(source.app)
        self.hold(keys)
        for q in path:
            self.x.move(*q)
            if not quick:
                for app in end_apps:
                    self.sync(app)
                self.sync(source.app)
                for dx in (1, 0):  # a second look for the target, ending on the point
                    self.x.move(q[0] + dx, q[1])
                    for app in end_apps:
                        self.sync(app)
                    self.sync(source.app)
        self.x.release(1)
        self.let_go(keys)

    def dropped(self, source, target, keys):
        """What a drop on a Text2 does: it takes all of the dragged text; a move takes the
        text out of its source, a copy (Ctrl alone held at the drop) leaves it."""
        s, e = source.sel
        dragged = source.text["text1"][s:e]
        target.text["text2"] = dragged
        if set(keys) != {"ctrl"}:
            source.text["text1"] = source.text["text1"][:s] + source.text["text1"][e:]
        source.sel = None

    def do_drag(self, how, at, keys, via, where, name, spot, quick):
        self.drag_between(self.ours, how, at, keys, via, self.instances[where], name, spot, quick)

    def do_drag_in(self, how, at, keys, spot):
        self.drag_between(self.other, how, at, keys, [], self.ours, "text2", spot, False)

    def drag_between(self, source, how, at, keys, via, target, name, spot, quick):
        if not self.select(source, how):
            return
        s, e = source.sel
        start = source.shown_point(s, e, at)
        if start is None:
            return  # the selection shows nowhere
        if source.where(start) != "text1":
            return  # the selected text is scrolled out of sight
        end = self.point_of(target, spot) if name != "outside" else self.point(spot)
        if end is None:
            return
        path = [self.point(v) for v in via] + [end]
        if not quick:
            path.insert(0, self.ours.rect("text2").center)  # the drag is under way: the way out
        # The drop lands where the pointer is: on a box of either instance, or neither.
        landed = None
        for inst in (self.ours, self.other):
            if inst.where(end):
                landed = (inst, inst.where(end))
        if landed and not self.x.shows(landed[0].app.xwin, *end):
            raise soak.Failure(f"the stream's drop point {end} is not {landed[0].app.name}'s on the X server")
        self.xdnd_drag(source, start, path, keys, quick, [target.app] if target is not source else [])
        if landed and landed[1] == "text2":
            self.dropped(source, landed[0], keys)
        else:
            source.sel = None
        self.after_drag(end)

    def shown_selection(self, inst):
        """The first line of Text1's selection as it shows on the screen: the band of rows of
        the selection's colour (the only one not grey there) at its top, (left, top, right,
        bottom) with the edges inclusive; None when none shows."""
        r = inst.rect("text1").inset(1)
        if r.empty:
            return None
        shot = self.screen.screenshot()
        rows = {}
        for y in range(r.y, r.y + r.height):
            xs = [x for x in range(r.x, r.x + r.width) if max(shot.pixel(x, y)) - min(shot.pixel(x, y)) > 60]
            if xs:
                rows[y] = (min(xs), max(xs))
        if not rows:
            return None
        top = min(rows)
        bottom = top
        while bottom + 1 in rows and rows[bottom + 1] == rows[top]:
            bottom += 1
        return rows[top][0], top, rows[top][1], bottom

    def do_burst(self, how, where, f, edge, out, back, spot, hold):
        inst = self.ours
        if not self.select(inst, how):
            return
        shown = self.shown_selection(inst)
        end = self.point_of(inst, spot) if spot[0] == "in" else self.point(spot)
        if shown is None or end is None:
            inst.sel = None
            return
        x0, y0, x1, y1 = shown
        press = {"first column": (x0, y0 + int(f * (y1 - y0))), "first row": (x0 + int(f * (x1 - x0)), y0),
                 "left of it": (x0 - 1, y0 + int(f * (y1 - y0))), "above it": (x0 + int(f * (x1 - x0)), y0 - 1)}[where]
        t1 = inst.rect("text1")
        if edge == "top":
            way = [(press[0], t1.y - out), (press[0] + back[0], t1.y + back[1])]
        else:
            way = [(t1.x - out, press[1]), (t1.x + back[1], press[1] + back[0])]
        self.move(press)
        self.x.press(1)
        for q in way + [end]:
            self.x.move(*self.on_screen(q))
        if hold:
            time.sleep(hold)
        self.x.release(1)
        # Whether a drag began before so quick a release is the toolkit's timing: a press on
        # the selection as it shows moves all of it into Text2 or nothing, a press beside it
        # moves nothing.
        on = x0 <= press[0] <= x1 and y0 <= press[1] <= y1
        s, e = inst.sel
        kept = dict(inst.text)
        moved = {"text1": kept["text1"][:s] + kept["text1"][e:], "text2": kept["text1"][s:e]}
        if on and inst.where(end) == "text2":
            shown_now = lambda: {n: inst.box[n].text() for n in ("text1", "text2")}
            try:
                wait_until(lambda: shown_now() in (kept, moved), "the boxes to show the drop or none",
                           timeout=soak.REACT_WITHIN)
            except TimeoutError:
                pass  # the check says what differs
            if shown_now() == moved:
                self.dropped(inst, inst, ())
        inst.sel = None
        self.after_drag(end)

    def after_drag(self, end):
        def settled():
            return all(inst.box[n].text() == inst.text[n] for inst in (self.ours, self.other)
                       for n in ("text1", "text2"))
        try:
            wait_until(settled, "the boxes to show the drop", timeout=soak.REACT_WITHIN)
        except TimeoutError:
            pass  # the check says what differs
        self.sync_all()
        here = None
        for inst in (self.ours, self.other):
            w = inst.where(end)
            if w == "form":
                here = "form"
            elif w and inst.rect(w).clipped(inst.rect(w).inset(4)).contains(*end):
                here = "text"  # its frame, a few pixels wide, shows the arrow
            elif w:
                return
        if here is None and not any(inst.app.outer().contains(*end) for inst in (self.ours, self.other)):
            here = "desktop"
        if here:
            # Over a program the pointer follows the widget under it from the next move on.
            want = self.pointers[here]
            normal = list(self.pointers.values())
            try:
                wait_until(lambda: Cursor.read(self.screen.display) in normal, "a pointer of no drag",
                           timeout=soak.REACT_WITHIN)
                for dx in (1, 0):
                    self.move((end[0] + dx, end[1]))
                wait_until(lambda: Cursor.read(self.screen.display) == want, f"the pointer of the {here}",
                           timeout=soak.REACT_WITHIN)
            except TimeoutError:
                raise soak.Failure(f"after the drag ended over the {here} at {end} the pointer is "
                                   f"{Cursor.read(self.screen.display)}, not {want}")

    # --- clicks, menus --------------------------------------------------------------------

    def do_click(self, buttons, keys, at):
        p = self.form_point(at[2], at[3])
        if p is None:
            return
        self.hold(keys)
        self.move(p)
        for b in buttons:
            self.press(b)
        for b in buttons:
            self.release(b)
        self.let_go(keys)

    def do_menu(self, name, fx, fy):
        """A right click in a box opens its menu; Escape closes it and nothing changes."""
        r = self.ours.rect(name).inset(3)  # the editor's inside: its frame has no menu
        if r.empty:
            return
        self.move((r.x + int(fx * (r.width - 1)), r.y + int(fy * (r.height - 1))))
        self.press(3)
        self.release(3)
        program = self.app.program
        wait_until(lambda: len(program.x_windows()) == 2, "the box's menu", timeout=soak.REACT_WITHIN)
        self.x.tap("Escape")
        wait_until(lambda: len(program.x_windows()) == 1, "the menu to close", timeout=soak.REACT_WITHIN)
        self.ours.sel = None

    def do_menu_while_pressed(self, how, at, escape_first):
        """A right click while the left button holds the selection opens the box's menu,
        which takes the left release; moves after it begin no drag."""
        inst = self.ours
        if not self.select(inst, how):
            return
        s, e = inst.sel
        start = inst.shown_point(s, e, at)
        if start is None:
            return
        if inst.where(start) != "text1":
            return
        self.move(start)
        self.press(1)
        self.press(3)
        self.release(3)
        self.release(1)
        if escape_first:
            self.x.tap("Escape")
        for dx in (30, 60):
            self.move((start[0] + dx, start[1]))
        self.x.tap("Escape")
        inst.sel = None
        # No drag runs now: the pointer over the bare form is the form's, and a click on
        # Text2 is a click (a drag left running would drop there).
        wait_until(lambda: len(self.app.program.x_windows()) == 1, "the menu to close", timeout=soak.REACT_WITHIN)
        p = self.form_point(0.5, 0.5)
        if p:
            self.after_drag(p)
        r = inst.rect("text2").inset(3)
        if not r.empty:
            self.move(r.center)
            self.press(1)
            self.release(1)

    # --- invariants -----------------------------------------------------------------------

    def check(self, step):
        self.ours.check()
        self.other.check()

    def describe(self):
        return f"ours {self.ours.text}, other {self.other.text}"
