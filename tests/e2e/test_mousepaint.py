#!/usr/bin/python3
"""mousepaint on a real X server: lines and points drawn with real mouse input and read
back from the screen, the pointer read back from the X server, and the repaints that
clear the drawing (covering, minimising, resizing)."""

import os
import shutil
import subprocess
import tempfile

import math
import unittest

from Xlib import X, display as xdisplay

import desktop
from desktop import Cursor, pixels, scaled, wait_until

BIN_DIR = None  # set by desktop.main from the command line
WAYLAND_KEEPS_PICTURES = ("a Wayland compositor keeps a covered window's picture and asks for no "
                          "repaint, so uncovering clears nothing")
# Wine keeps a copy of each window's picture and shows it again where the window is
# uncovered, as Windows' desktop composition does: the program is not asked to repaint.
WINE_KEEPS_PICTURES = ("Wine keeps a covered window's picture and asks for no repaint, as "
                       "Windows' composition does, so uncovering clears nothing")
WINE_OWN_FRAME = ("Wine's windows are its own, not the window manager's: it neither resizes "
                  "nor minimises them")
X_LEFT, X_MIDDLE, X_RIGHT = 1, 2, 3


def program_path():
    return os.path.join(BIN_DIR, "mousepaint", "mousepaint")


class XPointer:
    """The pointer image the X server shows, through the XFixes extension."""

    def __init__(self, screen):
        self.screen = screen

    def close(self):
        pass

    def shown(self):
        return self.screen.cursor()


class XWindow:
    """A bare window of this process's own at a place and size the X server keeps (no window
    manager moves it): shown on enter, gone on exit."""

    def __init__(self, at, size):
        self.at, self.size = at, size

    def __enter__(self):
        self.display = xdisplay.Display(os.environ["DISPLAY"])
        (x, y), (w, h) = self.at, self.size
        self.window = self.display.screen().root.create_window(x, y, w, h, 0, X.CopyFromParent,
                                                                background_pixel=0xFF0000)
        self.window.configure(stack_mode=X.Above)  # mapped raised, as XMapRaised does
        self.window.map()
        self.display.sync()
        return self

    def __exit__(self, *exc):
        self.window.destroy()
        self.display.sync()
        self.display.close()
        return False


def cursor_file(path):
    """What a one-image 32-bit cursor file shows: (width, height, hot spot, premultiplied ARGB)."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = data[6] or 256, data[7] or 256
    hot = (int.from_bytes(data[10:12], "little"), int.from_bytes(data[12:14], "little"))
    at = int.from_bytes(data[18:22], "little")
    assert int.from_bytes(data[at + 14:at + 16], "little") == 32, "a 32-bit image expected"
    rows = data[at + 40:at + 40 + 4 * width * height]
    pixels = []
    for y in range(height):
        row = rows[4 * width * (height - 1 - y):4 * width * (height - y)]  # stored bottom up
        for x in range(width):
            b, g, r, a = row[4 * x:4 * x + 4]
            pre = lambda v: (v * a + 127) // 255
            pixels.append((a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b))
    return width, height, hot, tuple(pixels)


class Canvas:
    """The running program's client area on the screen."""

    def __init__(self, screen, program):
        self.screen, self.program = screen, program
        self.window = program.window()
        self.client = self.window.extents()
        self.pencil_file = os.path.join(os.path.dirname(program_path()), "pencil.cur")
        self.pencil = cursor_file(self.pencil_file)
        self.pointer = XPointer(screen) if screen.x_server else ScreenPointer(screen, self.pencil)

    def close(self):
        self.pointer.close()

    def is_pencil(self, shown):
        # At 1 the file's 32 image exactly; at a scale the desktop's pointer size, sharp
        # from the file's own image of it.
        if S == 1:
            return (shown.width, shown.height, shown.hot, shown.argb) == self.pencil
        return (shown.width, shown.height) == (desktop.POINTER_SIZE,) * 2 and self.screen.shows_pointer_from(self.pencil_file)

    def pointer_is(self, what):
        shown = self.pointer.shown()
        if shown is None:
            return False
        pencil = self.is_pencil(shown)
        if what == "pencil":
            return pencil
        return not pencil and shown.is_shape(what)

    def wait_pointer(self, what):
        wait_until(lambda: self.pointer_is(what), f"the {what} pointer", timeout=5 * desktop.SLOW)

    def wait_drawn(self, expected, what="the drawing"):
        """Waits for the drawn pixels to be `expected` (a set, or a test of the set) and
        returns them; on timeout the last seen, for the test's own check to show. What a
        user sees last is on screen only once every earlier drawing is."""
        test = expected if callable(expected) else (lambda d: d == expected)
        seen = [set()]

        def shown():
            seen[0] = self.drawn()
            return test(seen[0])
        try:
            wait_until(shown, what)
        except TimeoutError:
            pass
        return seen[0]

    def at(self, x, y):
        """A point of the client area, in screen pixels."""
        return (self.client.x + x, self.client.y + y)

    def drawn(self, shot=None):
        """Client pixels (x, y) unlike the background, which the bottom-right corner shows."""
        if shot is None and not self.screen.x_server and not self.screen.buttons_held:
            # This screen shows the pointer; with no button held a move draws nothing, so
            # it goes aside, out of the window.
            self.screen.move(self.client.x + self.client.width + 40, self.client.y + self.client.height // 2)
        shot = shot or self.screen.screenshot()
        c = self.client
        background = shot.pixel(c.x + c.width - 2, c.y + c.height - 2)
        return {(x - c.x, y - c.y)
                for y in range(c.y, c.y + c.height) for x in range(c.x, c.x + c.width)
                if not shot.hides(x, y) and max(abs(a - b) for a, b in zip(shot.pixel(x, y), background)) > 48}

    def press(self, x, y, button):
        """A press; any press shows the cross-hair, the sign that the program took it."""
        self.screen.move(*self.at(x, y))
        self.screen.press(button)
        self.wait_pointer("cross-hair")

    def move(self, x, y):
        self.screen.move(*self.at(x, y))

    def release(self, x, y, button):
        """A release; any release brings back the arrow, the sign that the program took it."""
        self.screen.move(*self.at(x, y))
        self.screen.release(button)
        self.wait_pointer("arrow")

    def line(self, start, end):
        self.press(*start, X_LEFT)
        self.release(*end, X_LEFT)


# Places are given as at scale 1 (`scaled` takes them to the desktop's scale); what is
# drawn is measured in cells, the logical pixels of 15 twips that each point covers whole.
S = desktop.SCALE


def cell(p):
    """The logical pixel whose screen pixels hold a screen pixel of the client area."""
    def along(v):
        k = math.floor(v / S)
        while pixels(15 * k) > v:
            k -= 1
        while pixels(15 * (k + 1)) <= v:
            k += 1
        return k
    return (along(p[0]), along(p[1]))


def block(c):
    """The screen pixels a logical pixel covers: its edges in twips at their pixels."""
    return {(x, y) for x in range(pixels(15 * c[0]), pixels(15 * c[0] + 15))
            for y in range(pixels(15 * c[1]), pixels(15 * c[1] + 15))}


def blocks(cells):
    return set().union(*(block(c) for c in cells)) if cells else set()


def cells_of(drawn):
    """The logical pixels drawn, when the drawing is made of whole ones; None otherwise."""
    cells = {cell(p) for p in drawn}
    return cells if blocks(cells) == drawn else None


def at_scale(*points):
    return [(scaled(x), scaled(y)) for x, y in points]


def is_drawn_line(drawn, start, end):
    """A line of whole logical pixels from the one under start to the one under end."""
    cells = cells_of(drawn)
    return cells is not None and is_line(cells, cell(start), cell(end))


def is_line(pixels, start, end):
    """One pixel per step along the longer axis, each within half a pixel of the line."""
    (x0, y0), (x1, y1) = start, end
    along_x = abs(x1 - x0) >= abs(y1 - y0)
    steps = max(abs(x1 - x0), abs(y1 - y0))
    if len(pixels) != steps + 1 or start not in pixels or end not in pixels:
        return False
    majors = set()
    for x, y in pixels:
        major, minor = (x, y) if along_x else (y, x)
        m0, n0, m1, n1 = (x0, y0, x1, y1) if along_x else (y0, x0, y1, x1)
        t = (major - m0) / (m1 - m0) if m1 != m0 else 0
        if not 0 <= t <= 1 or abs(minor - (n0 + t * (n1 - n0))) > 0.5 + 1e-9:
            return False
        majors.add(major)
    return len(majors) == len(pixels)



class ScreenPointer:
    """The pointer as the screen shows it, where no server tells its image: the pencil
    where the screen shows the pencil, else the theme's shape it shows."""

    def __init__(self, screen, pencil):
        self.screen, self.pencil = screen, pencil
        width, height, hot, pixels = pencil
        self.image = Cursor(width, height, hot, "pencil.cur", pixels)

    def close(self):
        pass

    def shown(self):
        if self.screen.shows_pointer(self.image):
            return self.image
        return self.screen.cursor()


class PaintTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.program = self.screen.start(program_path())
        self.addCleanup(self.program.stop)
        self.canvas = Canvas(self.screen, self.program)
        self.addCleanup(self.canvas.close)

    def assertPointer(self, what):
        self.canvas.wait_pointer(what)

    def test_start_shows_an_empty_window_of_the_common_frame(self):
        self.assertEqual((self.canvas.client.width, self.canvas.client.height), (pixels(4680), pixels(3195)))
        self.canvas.move(scaled(150), scaled(100))
        self.assertPointer("arrow")
        self.assertEqual(self.canvas.wait_drawn(set(), "the empty window"), set())

    def test_left_drag_draws_one_line_from_press_to_release(self):
        c = self.canvas
        start, end = at_scale((20, 30), (60, 50))
        c.press(*start, X_LEFT)
        self.assertPointer("cross-hair")
        for point in at_scale((150, 150), (250, 20), (100, 100)):  # nothing is drawn on the way
            c.move(*point)
        self.assertPointer("cross-hair")
        c.release(*end, X_LEFT)
        self.assertPointer("arrow")
        drawn = c.wait_drawn(lambda d: is_drawn_line(d, start, end), "the line")
        self.assertTrue(is_drawn_line(drawn, start, end), sorted(drawn))
        # It begins and ends under the pointer.
        self.assertIn(start, drawn)
        self.assertIn(end, drawn)

    def test_right_drag_leaves_a_point_at_each_move_under_the_pencil(self):
        c = self.canvas
        c.press(scaled(40), scaled(120), X_RIGHT)
        self.assertPointer("cross-hair")
        # Device pixels one apart too, so that at a fractional scale the moves fall on
        # either kind of logical pixel, one and two screen pixels wide.
        points = [(scaled(50 + 12 * i) + i % 2, scaled(120 - 5 * i) + i % 3) for i in range(1, 11)]
        for i, point in enumerate(points):
            c.move(*point)
            if i == 0:
                self.assertPointer("pencil")
            # Shown at once, under the pointer: nothing else repaints the window meanwhile.
            # (A Wayland screen draws the pencil over it: there the points are read after.)
            if self.screen.x_server:
                wait_until(lambda: point in c.drawn(), f"the point at {point} to show",
                           timeout=5 * desktop.SLOW)
            else:  # each move handled before the next, as a hand's moves are
                self.program.sync()
        c.release(*points[-1], X_RIGHT)
        self.assertPointer("arrow")
        expected = blocks({cell(p) for p in points})
        self.assertEqual(c.wait_drawn(expected), expected,
                         "a whole logical pixel where each move was reported, no line")

    def test_points_at_fractions_of_a_pixel_cover_the_pixel_under_the_pointer(self):
        if not getattr(self.screen, "fractional_input", False) or S != 1:
            raise unittest.SkipTest(getattr(self.screen, "whole_pixels_why", "this desktop's input moves the pointer by whole pixels"))
        c = self.canvas
        c.press(40, 120, X_RIGHT)
        self.assertPointer("cross-hair")
        # As a real mouse on Wayland: positions between pixels, up to just short of the next.
        points = [(50 + 12 * i + f, 120 - 5 * i + f) for i, f in enumerate((0.5, 0.75, 0.99, 0.5, 0.99), 1)]
        for point in points:
            c.move(*point)
        c.release(*points[-1], X_RIGHT)
        self.assertPointer("arrow")
        expected = {(math.floor(x), math.floor(y)) for x, y in points}
        self.assertEqual(c.wait_drawn(expected), expected, "each point on the pixel the pointer was on")

    def test_move_with_left_and_right_held_draws_nothing(self):
        c = self.canvas
        start, *moves, end = at_scale((40, 40), (80, 90), (120, 20), (160, 120), (200, 40))
        c.press(*start, X_LEFT)
        self.screen.press(X_RIGHT)
        for point in moves:  # off the line drawn below
            c.move(*point)
        self.assertPointer("cross-hair")
        self.screen.release(X_RIGHT)
        self.assertPointer("arrow")
        c.release(*end, X_LEFT)
        # The line shows only when the moves before it have been handled and any point
        # they drew would show too.
        drawn = c.wait_drawn(lambda d: is_drawn_line(d, start, end), "the line alone")
        self.assertTrue(is_drawn_line(drawn, start, end), sorted(drawn))

    def test_covering_and_uncovering_clears_only_the_covered_part(self):
        if not self.screen.x_server:
            raise unittest.SkipTest(WAYLAND_KEEPS_PICTURES)
        if self.screen.backend == "wine":
            raise unittest.SkipTest(WINE_KEEPS_PICTURES)
        c = self.canvas
        start, end = at_scale((10, 100), (300, 100))
        c.line(start, end)
        full = row_of_cells(start, end)
        self.assertEqual(c.wait_drawn(full, "the line"), full)
        at = c.at(scaled(120), scaled(70))
        cover = self.screen.start("/usr/bin/display", "-size", "60x60", "-geometry", f"+{at[0]}+{at[1]}",
                                  "xc:red", cwd=self.screen.tmp)
        self.addCleanup(cover.stop)
        shown = wait_until(lambda: self.screen_command("xdotool", "search", "--onlyvisible", "--name", "^ImageMagick")
                           .split(), "the covering window")[0]
        wait_until(lambda: self.screen.screenshot().pixel(at[0] + 30, at[1] + 30) == (255, 0, 0),
                   "the covering window to show")
        left, right = self.outer_columns(shown)
        cover.stop()
        wait_until(lambda: self.screen.screenshot().pixel(at[0] + 30, at[1] + 30) != (255, 0, 0),
                   "the covering window to go")
        # The other program decides exactly where its window goes while it starts: a few
        # pixels at its edges may go either way.
        edge = 4
        drawn = c.wait_drawn(lambda d: not any(left + edge <= x <= right - edge for x, _ in d),
                             "the uncovered part to be repainted")
        outside = {p for p in full if p[0] < left - edge or p[0] > right + edge}
        self.assertEqual({p for p in drawn if p[0] < left - edge or p[0] > right + edge}, outside)
        self.assertEqual({p for p in drawn if left + edge <= p[0] <= right - edge}, set(),
                         "drawing left where the window was covered")
        self.assertLessEqual(drawn, full)

    def test_uncovering_clears_exactly_the_screen_pixels_that_were_covered(self):
        if not self.screen.x_server:
            raise unittest.SkipTest(WAYLAND_KEEPS_PICTURES)
        if self.screen.backend == "wine":
            raise unittest.SkipTest(WINE_KEEPS_PICTURES)
        c = self.canvas
        start, end = at_scale((10, 100), (300, 100))
        c.line(start, end)
        full = row_of_cells(start, end)
        # A plain window of a size it keeps, one screen pixel off the logical grid at a
        # fractional scale.
        left, width = scaled(120) + 1, scaled(60) + 1
        with XWindow(c.at(left, scaled(70)), (width, scaled(60))):
            red = lambda: all(self.screen.screenshot().pixel(*c.at(x, start[1])) == (255, 0, 0)
                              for x in (left, left + width - 1))
            wait_until(red, "the window to cover the line")
        covered = {p for p in full if left <= p[0] < left + width}
        wait_until(lambda: not red(), "the window to go")
        # The covered pixels are repainted in one go: once they are, the repaint is done.
        lost = full - c.wait_drawn(lambda d: not covered & d, "the uncovered part to be repainted")
        if desktop.CHANNEL == "qt":
            # Under Qt's own scale the toolkit says what to repaint in logical pixels: a
            # screen pixel more may go on each side (a known limit).
            self.assertLessEqual(covered, lost)
            self.assertLessEqual(lost, {p for p in full if left - 1 <= p[0] <= left + width})
        else:
            self.assertEqual(lost, covered)

    def outer_columns(self, window):
        """The first and last client column an X window covers, its border included."""
        info = dict(line.strip().split(":", 1) for line in self.screen_command("xwininfo", "-id", str(window))
                    .splitlines() if ":" in line and not line.strip().startswith("xwininfo"))
        x, width, border = (int(info[k]) for k in ("Absolute upper-left X", "Width", "Border width"))
        return x - border - self.canvas.client.x, x + width + border - 1 - self.canvas.client.x

    def screen_command(self, *argv):
        return subprocess.run(argv, env=self.screen.env, capture_output=True, text=True).stdout

    def test_shrinking_and_growing_clears_what_the_window_lost(self):
        if not self.screen.x_server:
            raise unittest.SkipTest("on Wayland a resized window paints a new buffer whole: some or all "
                                    "of the drawing goes, not only what the window lost")
        if self.screen.backend == "wine":
            raise unittest.SkipTest(WINE_OWN_FRAME)
        c = self.canvas
        start, end = at_scale((10, 100), (300, 100))
        c.line(start, end)
        window = wait_until(self.program.x_windows, "the X window")[0]
        narrow = scaled(200)
        self.screen.xdotool("windowsize", "--sync", window, narrow, pixels(3195))
        wait_until(lambda: c.window.extents().width == narrow, "the program to see the smaller size")
        self.screen.xdotool("windowsize", "--sync", window, pixels(4680), pixels(3195))
        wait_until(lambda: c.window.extents().width == pixels(4680), "the program to see the size again")
        kept = {p for p in row_of_cells(start, end) if p[0] < narrow}
        self.assertEqual(c.wait_drawn(kept), kept)
        top, bottom = at_scale((250, 50), (250, 150))
        c.line(top, bottom)  # the regained part draws as before
        both = kept | blocks({(cell(top)[0], y) for y in range(cell(top)[1], cell(bottom)[1] + 1)})
        self.assertEqual(c.wait_drawn(both), both)


def row_of_cells(start, end):
    """The screen pixels of a horizontal line of whole logical pixels from start to end."""
    (x0, y), (x1, _) = cell(start), cell(end)
    return blocks({(x, y) for x in range(x0, x1 + 1)})


class MinimiseTest(desktop.ScreenTest):
    def test_minimise_and_restore_clears_the_drawing(self):
        if not self.screen.x_server:
            raise unittest.SkipTest("Wayland tells a client nothing when its window is hidden and "
                                    "shown again, so there is no repaint to clear the drawing")
        if self.screen.backend == "wine":
            raise unittest.SkipTest(WINE_OWN_FRAME)
        with self.screen.with_window_manager() as screen:
            program = screen.start(program_path())
            self.addCleanup(program.stop)
            c = Canvas(screen, program)
            start, end = at_scale((20, 30), (200, 150))
            c.line(start, end)
            self.assertTrue(is_drawn_line(c.wait_drawn(lambda d: is_drawn_line(d, start, end)), start, end))
            window = wait_until(program.x_windows, "the X window")[0]
            screen.xdotool("windowminimize", "--sync", window)
            wait_until(lambda: window not in program.x_windows(), "the window to be minimised")
            screen.xdotool("windowactivate", "--sync", window)
            wait_until(lambda: window in program.x_windows(), "the window to be restored")
            c.client = c.window.extents()
            self.assertEqual(c.wait_drawn(set(), "the restored window to be repainted"), set())
            start, end = at_scale((30, 40), (100, 40))
            c.line(start, end)
            line = row_of_cells(start, end)
            self.assertEqual(c.wait_drawn(line), line)


class MissingPencilTest(desktop.ScreenTest):
    def test_first_right_move_without_the_pencil_reports_and_ends(self):
        folder = tempfile.mkdtemp(prefix="mousepaint-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy2(self.screen.executable(program_path()), folder)
        program = self.screen.start(os.path.join(folder, "mousepaint"))
        self.addCleanup(program.stop)
        c = Canvas(self.screen, program)
        c.line(*at_scale((20, 30), (60, 50)))  # the left button needs no pencil
        self.assertTrue(program.running())
        c.press(scaled(100), scaled(100), X_RIGHT)
        c.move(scaled(110), scaled(100))
        box = wait_until(lambda: next((w for w in program.application().children
                                       if w.role in ("alert", "dialog") and "showing" in w.states()), None),
                         "the report")
        self.assertTrue(any("pencil.cur" in n.name for n in box.find_all("label")), box.dump())
        self.screen.release(X_RIGHT)
        self.screen.click(*box.find("push button", "OK").extents().center)
        program.allow_stderr(r"^mousepaint: runtime error 53: pencil\.cur")
        status = program.wait_exit()
        report = program.stderr().splitlines()
        self.assertEqual(status, 1, "\n".join(report))
        self.assertEqual(len(report), 1, "\n".join(report))
        self.assertTrue(report[0].startswith("mousepaint: runtime error 53: pencil.cur"), report[0])


if __name__ == "__main__":
    desktop.main(globals())
