#!/usr/bin/python3
"""cornernote on a real X server with a window manager that frames its window: the corner
is a tenth of the outer size the window manager's frame gives, the press in it opens the
real message box, OK closes it, and the same press with Alt held opens nothing."""

import math
import os
import re
import subprocess
import unittest

import desktop
from desktop import Rect, wait_until

TITLE = "Пасхальное яйцо"
LINES = ["Этот пример пасхального яйца ", "был создан Кварандиным"]
BIN_DIR = None  # set by desktop.main from the command line


def program_path():
    return os.path.join(BIN_DIR, "cornernote", "cornernote")


def x_query(screen, *argv):
    return subprocess.run(argv, env=screen.env, capture_output=True, text=True, check=True).stdout


def x_geometry(screen, window):
    """Where an X window is on the screen and its size, border included, from xwininfo."""
    out = x_query(screen, "xwininfo", "-id", str(window))
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))
    border = field("Border width")
    return (field("Absolute upper-left X") - border, field("Absolute upper-left Y") - border,
            field("Width") + 2 * border, field("Height") + 2 * border)


def frame_window(screen, window):
    """The top-level window the window manager put the program's window in."""
    while True:
        tree = x_query(screen, "xwininfo", "-tree", "-id", str(window))
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        if parent == root:
            return window
        window = int(parent, 16)


def frame_extents(screen, window):
    """left, right, top, bottom of the frame, as the window manager announces them."""
    out = x_query(screen, "xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


class Corner:
    """The program's window and its frame as the X server has them now."""

    def __init__(self, screen, program):
        self.screen, self.program = screen, program
        self.form = program.window("filler")
        try:
            self.window = wait_until(program.x_windows, "the form's X window")[0]
        except TimeoutError as e:
            # Seen twice on two loaded cores, its accessible window showing: say what the
            # X server has of it.
            raise TimeoutError(f"{e}; its X windows, shown or not: {program.x_windows(shown=False)}; "
                               f"window manager running: {screen.window_manager}") from None
        self.measure()

    def measure(self):
        """Reads the client window, the frame's announced extents and the frame window, and
        waits until they agree (the manager may still be framing or resizing)."""
        s = self.screen
        if s.backend == "wayland":
            # The compositor draws the frame and tells the program nothing of it: the outer
            # size the program can know is its client area's. Where the compositor leaves
            # the frame to the program (mutter), the toolkit draws it and knows it.
            c = s.window_of(self.program.pid, self.form.name)
            self.extents, (self.x, self.y, self.width, self.height) = (0, 0, 0, 0), (c.x, c.y, c.width, c.height)
            self.outer_width, self.outer_height = c.width, c.height
            if getattr(s, "program_draws_frames", False):
                frame = s.outer_of(self.window)
                self.outer_width, self.outer_height = frame.width, frame.height
            return
        if s.backend == "wine":
            # Wine draws the frame itself, inside the window's own X window.
            def agreed():
                outer, client = Rect(*x_geometry(s, self.window)), self.form.extents()
                return (outer, client) if outer.contains(client.x, client.y) else None
            outer, client = wait_until(agreed, "the window to stand where the system placed it")
            self.extents = (client.x - outer.x, outer.x + outer.width - client.x - client.width,
                            client.y - outer.y, outer.y + outer.height - client.y - client.height)
            self.x, self.y, self.width, self.height = client.x, client.y, client.width, client.height
            self.outer_width, self.outer_height = outer.width, outer.height
            return

        def snapshot():
            extents = frame_extents(s, self.window)
            if extents is None:
                return None
            left, right, top, bottom = extents
            x, y, width, height = x_geometry(s, self.window)
            frame = x_geometry(s, frame_window(s, self.window))
            if frame != (x - left, y - top, width + left + right, height + top + bottom):
                return None
            return extents, (x, y, width, height), frame
        self.extents, (self.x, self.y, self.width, self.height), frame = wait_until(
            snapshot, "the frame's extents to match the frame window")
        self.outer_width, self.outer_height = frame[2], frame[3]

    def limits(self):
        """The corner in client pixels: with t twips a pixel, X = x t and Width = W t, so
        X < Width / 10 is x < W / 10 whatever t is."""
        return self.outer_width / 10, self.outer_height / 10

    def inside(self):
        wl, hl = self.limits()
        return math.ceil(wl) - 1, math.ceil(hl) - 1

    def press(self, x, y, modifiers=("shift", "ctrl"), button=3):
        """A press and release at a point of the client area, keys held."""
        s = self.screen
        if s.pointer() != (self.x + x, self.y + y):  # a synced move to where it is waits in vain
            s.move(self.x + x, self.y + y)
        s.key_down(*modifiers)
        try:
            s.press(button)
            s.release(button)
        finally:
            s.key_up(*modifiers)

    def frame_of(self, window):
        """Where a window stands on the screen with its frame."""
        if self.screen.backend == "wayland":
            return self.screen.outer_of(window)
        return Rect(*x_geometry(self.screen, frame_window(self.screen, window)))

    def boxes(self):
        return [w for w in self.program.application().children
                if w.role in ("alert", "dialog") and "showing" in w.states()]

    def box(self):
        return wait_until(lambda: self.boxes()[0] if self.boxes() else None, "the message box")

    def boxes_after_a_while(self):
        """The boxes shown once the press the program took has been handled."""
        self.program.sync()
        return self.boxes()



class CornerCase(desktop.ScreenTest):
    """A fresh start of the program in its frame for each case. The program logs the input
    the platform hands it, which tells a press that reached it from one the window manager
    or a window above took."""

    # The platform's log of the input it hands the program, and how it names a press.
    INPUT_LOG = {"x11": ("qt.qpa.input.events=true", "mouse press", r"^qt\.qpa\.input\.events: "),
                 "wayland": ("qt.qpa.wayland.input=true", "MouseButtonPress", r"^qt\.qpa\.wayland\.input: ")}

    def setUp(self):
        super().setUp()
        self.assertTrue(self.screen.window_manager)
        env = self.screen.env
        # Under Wine there is no toolkit to log: a round trip to the program's window, once
        # the input is in, tells that it has been handled.
        self.input_log = self.INPUT_LOG.get(self.screen.backend)
        if self.input_log:
            rule, self.press_logged, logged = self.input_log
            env["QT_LOGGING_RULES"] = rule
        try:
            self.program = self.screen.start(program_path())
        finally:
            env.pop("QT_LOGGING_RULES", None)
        self.addCleanup(self.program.stop)
        if self.input_log:
            self.program.allow_stderr(logged)
        self.corner = Corner(self.screen, self.program)

    def presses_seen(self):
        return self.program.stderr().count(self.press_logged)

    def press(self, x, y, modifiers=("shift", "ctrl"), button=3):
        """A press and release in the client area that the program received."""
        if not self.input_log:
            self.corner.press(x, y, modifiers, button)
            self.program.sync()
            return
        before = self.presses_seen()
        self.corner.press(x, y, modifiers, button)
        wait_until(lambda: self.presses_seen() > before, "the press to reach the program")

    def close_with_ok(self, box):
        self.screen.click(*box.find("push button", "OK").extents().center)
        wait_until(lambda: self.corner.boxes() == [], "the box to close")


class CornerTest(CornerCase):
    def test_press_in_the_corner_opens_the_message_and_ok_closes_it(self):
        c = self.corner
        x, y = c.inside()
        if self.screen.backend in ("x11", "wine"):
            # Only the title bar and frame put this point inside: a tenth of the client
            # area's height lies above it.
            self.assertGreater(c.extents[2], 0, "the window manager drew no title bar")
            self.assertGreaterEqual(y, c.height / 10)
        elif getattr(self.screen, "program_draws_frames", False):
            # The toolkit's own frame about the 312 x 213 client area makes a window of
            # 318 x 246: the corner is a tenth of that.
            self.assertEqual((c.outer_width, c.outer_height), (318, 246))
            self.assertEqual((x, y), (31, 24))
        else:
            # The compositor drew a title bar the program is not told of: the corner is a
            # tenth of the client area, 312 x 213 at 96 DPI.
            self.assertGreater(c.frame_of(c.window).height, c.height, "the compositor drew no title bar")
            self.assertEqual((x, y), (31, 21))

        self.press(x, y)
        box = c.box()
        self.assertEqual(box.role, "alert")
        self.assertEqual(box.name, TITLE)
        box_window = wait_until(lambda: [w for w in self.program.x_windows() if w != c.window],
                                "the box's X window")[0]
        self.assertEqual(self.screen.window_title(box_window), TITLE)
        texts = [n.name for n in box.find_all("label") if n.name]
        self.assertEqual(texts, ["\n".join(LINES)])
        self.assertEqual([b.name for b in box.find_all("push button")], ["OK"])
        # Its icon: the information sign, drawn in blue.
        icons = box.find_all("image")
        self.assertEqual(len(icons), 1, box.dump())
        shot = self.screen.screenshot()
        blue = sum(1 for r, g, b in shot.pixels(icons[0].extents()) if b > 150 and b > r + 60 and b > g + 60)
        self.assertGreater(blue, 20, "no blue sign in the icon")
        # Two lines drawn: the label is as tall as two lines of its text.
        label = box.find("label", "\n".join(LINES)).extents()
        self.assertGreater(label.height, 20)

        # Modal: a press in the corner beside the box, on the form, opens no second box.
        self.assertFalse(c.frame_of(box_window).contains(c.x + 1, c.y + 1), "the box covers the corner")
        self.press(1, 1)
        self.assertEqual(len(c.boxes_after_a_while()), 1)

        self.close_with_ok(box)
        self.assertTrue(self.program.running())
        # The window answers again.
        self.press(x, y)
        self.close_with_ok(c.box())

    def test_presses_at_or_beyond_a_limit_open_nothing(self):
        c = self.corner
        wl, hl = c.limits()
        x, y = c.inside()
        for what, point in {"at the first pixel right of the width limit": (math.ceil(wl), y),
                            "at the first pixel below the height limit": (x, math.ceil(hl)),
                            "in the middle of the window": (c.width // 2, c.height // 2)}.items():
            with self.subTest(what):
                self.press(*point)
                self.assertEqual(c.boxes_after_a_while(), [])
        for what, button, keys in (("left button", 1, ("shift", "ctrl")),
                                   ("middle button", 2, ("shift", "ctrl")),
                                   ("Shift alone", 3, ("shift",)),
                                   ("Ctrl alone", 3, ("ctrl",)),
                                   ("no key", 3, ())):
            with self.subTest(what):
                self.press(x, y, keys, button)
                self.assertEqual(c.boxes_after_a_while(), [])
        self.press(x, y)
        self.close_with_ok(c.box())

    def test_corner_follows_a_resize(self):
        if self.screen.backend == "wine":
            raise unittest.SkipTest("Wine's windows are its own, not the window manager's: an X resize "
                                    "does not reach the program")
        c = self.corner
        # A press before the resize reads the size the window has then; that reading must
        # not outlive the resize.
        self.press(c.width // 2, c.height // 2)
        self.assertEqual(c.boxes_after_a_while(), [])
        # A client area of 320 x 210: the client's tenths are whole pixels, 32 and 21, which
        # lie outside the client's limits and inside the outer size's.
        self.screen.resize_window(c.window, 320, 210)
        # Under Qt's scale the extents are logical ones taken back to the screen: a pixel
        # either way.
        slack = 1 if desktop.CHANNEL == "qt" else 0
        wait_until(lambda: abs(c.form.extents().width - 320) <= slack and abs(c.form.extents().height - 210) <= slack,
                   "the program to see the resize")
        c.measure()
        x, y = c.inside()
        self.assertEqual((x, y), (math.ceil(c.outer_width / 10) - 1, math.ceil(c.outer_height / 10) - 1))
        if self.screen.backend == "x11":
            self.assertGreaterEqual(x, 32)
            self.assertGreaterEqual(y, 21)
        elif getattr(self.screen, "program_draws_frames", False):  # 326 x 243 with the toolkit's frame
            self.assertEqual((x, y), (32, 24))
        else:  # no frame known: the client's own tenths, just outside
            self.assertEqual((x, y), (31, 20))
        self.press(math.ceil(c.outer_width / 10), y)
        self.assertEqual(c.boxes_after_a_while(), [])
        self.press(x, math.ceil(c.outer_height / 10))
        self.assertEqual(c.boxes_after_a_while(), [])
        self.press(x, y)
        self.close_with_ok(c.box())

    def test_a_frame_the_program_draws_itself_counts_in_the_outer_size(self):
        if self.screen.backend != "wayland":
            raise unittest.SkipTest("on X11 the window manager draws the frame, under Wine Wine does")
        if not hasattr(self.screen, "draw_own_frame"):
            raise unittest.SkipTest(f"{self.screen.compositor} cannot be asked for a frame the program draws "
                                    "(on mutter and weston the program draws it always: the other cases measure it)")
        c = self.corner
        # The compositor asks the program to draw its own frame: the toolkit then draws it
        # inside the window's 312 x 213 and knows it, and the client area shrinks.
        self.screen.draw_own_frame(c.window)
        wait_until(lambda: c.form.extents().width < 312, "the client area to make room for the frame")
        outer = self.screen.window_of(self.program.pid, c.form.name)  # the whole drawn window
        client = c.form.extents()
        self.assertEqual((outer.width, outer.height), (312, 213))
        # The toolkit's frame: alike at the sides and the bottom, the title bar on top.
        side = (outer.width - client.width) // 2
        top = outer.height - client.height - side
        self.assertGreater(top, side, "no title bar drawn")
        c.x, c.y, c.width, c.height = outer.x + side, outer.y + top, client.width, client.height
        c.outer_width, c.outer_height = outer.width, outer.height
        # A tenth of 312 x 213 reaches client pixel 31, 21; a tenth of the client area alone
        # would stop short of it.
        self.assertEqual(c.inside(), (31, 21))
        self.assertLess(client.width / 10, 31)
        for what, point in {"right of the width limit": (32, 21), "below the height limit": (31, 22)}.items():
            with self.subTest(what):
                self.press(*point)
                self.assertEqual(c.boxes_after_a_while(), [])
        self.press(31, 21)
        self.close_with_ok(c.box())

    def test_assistive_technology_is_told_where_the_window_is_on_the_screen(self):
        if self.screen.backend == "wine":
            raise unittest.SkipTest("on Windows a screen reader reads the system's own windows: the "
                                    "runtime tells it nothing")
        if self.screen.backend != "x11":
            raise unittest.SkipTest("a Wayland client is not told where its window is: the toolkit "
                                    "tells positions relative to the window")
        c = self.corner
        told = c.form.logical_extents()
        on_screen = Rect(c.x, c.y, c.width, c.height)
        if desktop.CHANNEL == "xft":
            self.assertEqual(told, on_screen)
        else:
            # Under Qt's own scale Qt 6.4's bridge tells logical pixels (a known limit).
            for reported, real in ((told.x, c.x), (told.y, c.y), (told.width, c.width), (told.height, c.height)):
                self.assertLessEqual(abs(reported * desktop.SCALE - real), desktop.SCALE, (told, on_screen))

    def test_a_press_between_pixels_is_tested_where_the_pointer_is(self):
        if not getattr(self.screen, "fractional_input", False) or desktop.SCALE != 1:
            raise unittest.SkipTest(getattr(self.screen, "whole_pixels_why", "this desktop's input moves the pointer by whole pixels"))
        c = self.corner
        wl, hl = c.limits()  # a tenth of the outer size, between pixels: 31.2 or 31.8
        for what, point, opens in (("just inside both limits", (wl - 0.05, hl - 0.05), True),
                                   ("just right of the width limit", (wl + 0.05, hl - 0.05), False),
                                   ("just below the height limit", (wl - 0.05, hl + 0.05), False)):
            with self.subTest(what):
                self.press(*point)
                if opens:
                    self.close_with_ok(c.box())
                else:
                    self.assertEqual(c.boxes_after_a_while(), [])

    def test_same_press_with_alt_held_opens_nothing(self):
        c = self.corner
        x, y = c.inside()
        self.press(x, y, ("shift", "ctrl", "alt"))
        self.assertEqual(c.boxes_after_a_while(), [])
        # Without Alt the same point opens the box.
        self.press(x, y)
        self.close_with_ok(c.box())

    def test_alt_changed_while_another_window_has_the_keys_counts_at_the_next_press(self):
        # The runtime may follow Alt from the keys its window hears: a change made while
        # another program's window has them must still count.
        s, c = self.screen, self.corner
        if s.backend not in ("x11", "wine"):
            raise unittest.SkipTest("the keys are given to a window through the X server here")
        other = s.start(os.path.join(BIN_DIR, "mousepaint", "mousepaint"))
        self.addCleanup(other.stop)
        other_form, other_window = other.window("filler"), other.x_windows()[0]
        form = c.form.extents()
        # Beside the form, frames apart.
        place = (form.x + form.width + 80, form.y)
        if s.backend == "wine":
            other_form.move_to(*place)
        else:
            s.xdotool("windowmove", "--sync", other_window, *place)

        def point_away():
            there = other_form.extents()
            return (there.x + 10, there.y + 10) if there.x >= form.x + form.width + 40 else None
        away = wait_until(point_away, "the other window beside the form")
        x, y = c.inside()
        for what, pressed_away, released_away, opens in (
                ("Alt pressed in the other window, then a press on the form", ("shift", "ctrl", "alt"), (), False),
                ("Alt pressed on the form and released in the other window", ("shift", "ctrl"), ("alt",), True)):
            with self.subTest(what):
                s.move(c.x + x, c.y + y)
                if released_away:
                    s.key_down("shift", "ctrl", "alt")  # heard by the form
                s.move(*away)
                s.xdotool("windowfocus", "--sync", other_window)
                s.key_down(*[k for k in pressed_away if not released_away])
                s.key_up(*released_away)
                held = ("shift", "ctrl") if released_away else pressed_away
                s.move(c.x + x, c.y + y)
                try:
                    s.press(3)
                    s.release(3)
                finally:
                    s.key_up(*held)
                if opens:
                    self.close_with_ok(c.box())
                else:
                    self.assertEqual(c.boxes_after_a_while(), [])


if __name__ == "__main__":
    desktop.main(globals(), window_manager=True)
