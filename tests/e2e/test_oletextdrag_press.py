#!/usr/bin/python3
"""oletextdrag on a real X server: quick bursts of real input (xdotool, no waits) that press
on the edges of Text1's selection and leave Text1 across its top or left edge while they
cross the drag distance, then end over Text2. Whatever each burst did, it is over when the
button is up: the text moved whole or not at all, the pointer is the window's own, keys
reach the boxes and the program says nothing on standard error."""

import os
import random
import subprocess

import warnings

import desktop
from desktop import SLOW, Cursor, wait_until

BIN_DIR = None  # set by desktop.main from the command line
X11_ONLY = "its bursts go to the X server through XTest at once, as xdotool sends them"

TEXT = ".h08hxt0l1s"
SEEDS = range(1, 13)


def text(node):
    """A box's text to its end in one read: a count read first may be stale by the time the
    text is, and a read past the end makes the toolkit warn."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return node.acc.get_text_iface().get_text(0, -1)


def pixels(n):
    return round(n * desktop.SCALE)


class PressTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.program = self.screen.start(os.path.join(BIN_DIR, "oletextdrag", "oletextdrag"))
        self.addCleanup(self.program.stop)
        window = self.program.window()
        self.text1, self.text2 = sorted(window.find_all("text"), key=lambda n: n.extents().x)
        e = self.text1.extents()
        self.client = (e.x - desktop.pixels(120), e.y - desktop.pixels(120))

    def at(self, x, y):
        """A point of the client area, in pixels of 96 DPI, on the screen."""
        return (self.client[0] + pixels(x), self.client[1] + pixels(y))

    def pointer_at(self, p):
        self.screen.move(*p)
        self.program.sync()
        return Cursor.read(self.screen.display)

    def selection_shown(self):
        """The rectangle Text1 paints as selected (screen pixels, edges inclusive): where its
        colour, the only one not grey there, shows."""
        e = self.text1.extents()
        shot = self.screen.screenshot()
        inside = [(x, y) for y in range(e.y + 1, e.y + e.height - 1) for x in range(e.x + 1, e.x + e.width - 1)
                  if max(shot.pixel(x, y)) - min(shot.pixel(x, y)) > 60]
        if not inside:
            return None
        xs, ys = [p[0] for p in inside], [p[1] for p in inside]
        return min(xs), min(ys), max(xs), max(ys)

    def fill_and_select(self):
        """Text1 holds TEXT and all of it is selected; Text2 is empty."""
        if text(self.text2) != "":
            self.screen.click(*self.text2.extents().center)
            self.screen.key("ctrl+a", "BackSpace")
            wait_until(lambda: text(self.text2) == "", "Text2 to be empty")
        self.screen.click(*self.text1.extents().center)
        if text(self.text1) != TEXT:
            self.screen.key("ctrl+a", "BackSpace")
            self.screen.type_text(TEXT)
            wait_until(lambda: text(self.text1) == TEXT, "Text1 to hold the typed text")
        self.screen.key("ctrl+a")
        return wait_until(self.selection_shown, "Text1 to show its selection")

    def burst(self, press, path, hold=0.0):
        """Presses at press, moves through path and releases at its end, all at once."""
        self.screen.move(*press)
        steps = ["mousedown", "1"]
        for x, y in path:
            steps += ["mousemove", str(x), str(y)]
        if hold:
            steps += ["sleep", str(hold)]
        steps += ["mouseup", "1"]
        subprocess.run(["xdotool", *steps], env=self.screen.env, check=True)

    def variants(self, sel):
        """The burst of the report, then seeded ones: a press on the selection's first column
        or row, or the pixel before it; a way out of Text1 across its top or left edge within
        the drag distance and back; on over the form to Text2; sometimes a rest before the
        release (the drag is under way then)."""
        x0, y0, x1, y1 = sel
        e = self.text1.extents()
        yield ("the report's burst", (x0 - 1, y0 + pixels(1)),
               [self.at(11, 6), self.at(12, -3), self.at(13, 3), self.at(218, 193), self.at(212, 170),
                self.at(136, 55)], 0.0)
        t2 = self.text2.extents()
        for seed in SEEDS:
            rng = random.Random(seed)
            where = rng.choice(("first column", "first row", "left of it", "above it"))
            press = {"first column": (x0, rng.randint(y0, y1)), "first row": (rng.randint(x0, x1), y0),
                     "left of it": (x0 - 1, rng.randint(y0, y1)), "above it": (rng.randint(x0, x1), y0 - 1)}[where]
            edge = rng.choice(("top", "left"))
            out = pixels(rng.randint(1, 8))
            if edge == "top":
                way = [(press[0] + pixels(rng.randint(-2, 2)), e.y - out),
                       (press[0] + pixels(rng.randint(-3, 3)), e.y + pixels(rng.randint(1, 5)))]
            else:
                way = [(e.x - out, press[1] + pixels(rng.randint(-2, 2))),
                       (e.x + pixels(rng.randint(1, 5)), press[1] + pixels(rng.randint(-3, 3)))]
            end = (t2.x + rng.randint(pixels(6), t2.width - pixels(6)),
                   t2.y + rng.randint(pixels(6), t2.height - pixels(6)))
            way += [self.at(rng.randint(110, 130), rng.randint(180, 205)), end]
            hold = rng.choice((0.0, 0.0, 0.5))
            yield (f"seed {seed}: {where} at {press}, out across the {edge} edge, hold {hold}", press, way, hold)

    def test_a_quick_drag_from_the_edge_of_the_selection_ends_with_its_release(self):
        form_point, text_point = self.at(120, 195), self.text2.extents().center
        # The window's own pointers, as this session's cursor theme draws them.
        own = {"form": self.pointer_at(form_point), "text": self.pointer_at(text_point)}
        drag_names = ("forbidden", "not-allowed", "dnd-move", "dnd-copy", "dnd-none", "dnd-no-drop")
        self.assertNotIn(own["form"].name, drag_names)
        sel = self.fill_and_select()
        x0, y0, x1, y1 = sel
        # The selection begins after the box's margin: there is a pixel before it to press on.
        e = self.text1.extents()
        self.assertGreater(x0, e.x + 1)
        self.assertGreater(y0, e.y + 1)
        for what, press, path, hold in self.variants(sel):
            with self.subTest(what):
                self.assertEqual(self.fill_and_select(), sel, "the selection shows where it did")
                self.burst(press, path, hold)
                on_selection = x0 <= press[0] <= x1 and y0 <= press[1] <= y1
                moved = lambda: text(self.text1) == "" and text(self.text2) == TEXT
                kept = lambda: text(self.text1) == TEXT and text(self.text2) == ""
                if on_selection:
                    wait_until(lambda: moved() or kept(), "the text to move whole or stay")
                self.screen.settle(0.4)  # a stray tick of the editor would begin a drag by now
                self.program.sync()
                for place, p in (("form", form_point), ("text", text_point)):
                    self.screen.move(p[0] + 1, p[1])
                    self.screen.move(*p)
                    try:
                        wait_until(lambda: Cursor.read(self.screen.display) == own[place],
                                   f"the pointer of the {place}", timeout=5 * SLOW)
                    except TimeoutError:
                        self.fail(f"over the {place} the pointer is {Cursor.read(self.screen.display)}, "
                                  f"not the window's own {own[place]}")
                self.assertTrue(moved() or kept(), f"Text1 {text(self.text1)!r}, Text2 {text(self.text2)!r}")
                if not on_selection:
                    self.assertTrue(kept(), "a press beside the selection drags nothing")
        # Keys reach the boxes.
        self.screen.click(*self.text2.extents().center)
        self.screen.key("ctrl+End")
        before = text(self.text2)
        self.screen.type_text("ok")
        wait_until(lambda: text(self.text2) == before + "ok", "Text2 to take the typed keys")
        self.program.close_window()
        self.assertEqual(self.program.wait_exit(desktop.TIMEOUT), 0, self.program.stderr())
        self.assertEqual(self.program.stderr(), "")


if __name__ == "__main__":
    desktop.main(globals(), window_manager=True)  # which closes the window at Alt+F4
