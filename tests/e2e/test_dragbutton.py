#!/usr/bin/python3
"""dragbutton on a real X server: the button dragged with real mouse input, its place read
back through the accessibility bus and from the screen."""

import os
import time

import desktop
from desktop import Cursor, Rect, pixels, scaled, twips_rect, wait_until

TITLE = "Пример drag and drop операции"
CAPTION = "Тащи"
# Designed at 960, 960, 1335 x 735 twips.
DESIGNED = twips_rect(960, 960, 1335, 735)
BIN_DIR = None  # set by desktop.main from the command line


def program_path():
    return os.path.join(BIN_DIR, "dragbutton", "dragbutton")



class DragButtonTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.program = self.screen.start(program_path())
        self.addCleanup(self.program.stop)
        self.addCleanup(self.screen.release)  # a case that failed mid-drag leaves the button down
        self.window = self.program.window()
        self.client = self.window.extents()
        self.button = self.window.find("push button", CAPTION)
        self.icon_file = os.path.join(os.path.dirname(program_path()), "Drag1pg.ico")

    def wait_dragging(self):
        """The sign that a press began the drag: the drag icon is the pointer."""
        return wait_until(lambda: self.screen.shows_pointer_from(self.icon_file), "the drag icon as the pointer")

    def wait_not_dragging(self):
        """The sign that the release ended it: the drag icon is no longer the pointer."""
        return wait_until(lambda: not self.screen.shows_pointer_from(self.icon_file) and self.screen.cursor(),
                          "the pointer to be no longer the drag icon")

    def wait_still(self, area):
        """Waits for the screen to stop changing in area (a repaint done); returns the shot."""
        last = [None]

        def still():
            shot = self.screen.screenshot()
            now = tuple(shot.pixels(area))
            same, last[0] = now == last[0], now
            return shot if same else None
        return wait_until(still, "the screen to be still", interval=0.1)

    def at(self, x, y):
        """A point of the client area, in screen pixels."""
        return (self.client.x + x, self.client.y + y)

    def place(self):
        """The button's rectangle relative to the client area."""
        e = self.button.extents()
        return Rect(e.x - self.client.x, e.y - self.client.y, e.width, e.height)

    def shown(self):
        return "showing" in self.button.states()

    def assertDrawnAt(self, place):
        """The button stands at place for a screen reader, and the screen shows it there and
        nothing else in the window."""
        wait_until(lambda: self.shown() and self.place() == place, f"the button at {place}")
        expected = self.on_screen(place)
        try:  # painting follows
            drawn = wait_until(lambda: (d := self.drawn_box()) == expected and d, f"the button drawn at {expected}")
        except TimeoutError:
            drawn = self.drawn_box()
        self.assertIsNotNone(drawn, "the window shows no control")
        expected = self.on_screen(place)  # the part inside the window
        for edge in ("x", "y", "width", "height"):
            self.assertLessEqual(abs(getattr(drawn, edge) - getattr(expected, edge)), 1,
                                 f"drawn at {drawn}, standing at {expected}")

    def assertNothingDrawn(self):
        try:
            wait_until(lambda: self.drawn_box() is None, "the bare form")
        except TimeoutError:
            pass
        self.assertIsNone(self.drawn_box(), "the window shows a control")

    def drawn_box(self):
        """The bounding box of what the screen shows on the window's client area, or None
        for a bare form."""
        shot = self.screen.screenshot()
        c = self.client
        background = shot.pixel(c.x + c.width - 2, c.y + c.height - 2)
        xs, ys = [], []
        for y in range(c.y, c.y + c.height):
            for x in range(c.x, c.x + c.width):
                if not shot.hides(x, y) and max(abs(a - b) for a, b in zip(shot.pixel(x, y), background)) > 24:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def on_screen(self, place):
        """The part of a client-area rectangle that lies in the window, in screen pixels."""
        c = self.client
        x0, y0 = max(c.x + place.x, c.x), max(c.y + place.y, c.y)
        x1 = min(c.x + place.x + place.width, c.x + c.width)
        y1 = min(c.y + place.y + place.height, c.y + c.height)
        return Rect(x0, y0, x1 - x0, y1 - y0)

    def move(self, x, y):
        # A move to where the pointer already is would wait for motion that never comes.
        if self.screen.pointer() != (x, y):
            self.screen.move(x, y)

    def drag(self, target, steps=12):
        """Presses on the button's centre, moves in steps to target, releases there."""
        x0, y0 = self.button.extents().center
        self.move(x0, y0)
        self.screen.press()
        for i in range(1, steps + 1):
            self.move(round(x0 + (target[0] - x0) * i / steps), round(y0 + (target[1] - y0) * i / steps))
            time.sleep(0.02)
        self.screen.release()

    def lift(self):
        """Presses on the button and moves onto the bare form, which hides it."""
        self.move(*self.button.extents().center)
        self.screen.press()
        for x, y in ((230, 160), (240, 170), (250, 180)):
            self.move(*self.at(scaled(x), scaled(y)))
            time.sleep(0.02)
        wait_until(lambda: not self.shown(), "the lifted button to hide")

    def test_start_shows_the_title_and_the_button_at_its_designed_place(self):
        self.assertEqual((self.client.width, self.client.height), (pixels(4680), pixels(3195)))
        self.assertEqual(self.window.name, TITLE)
        window = wait_until(self.program.x_windows, "the program's X window")[0]
        self.assertEqual(self.screen.window_title(window), TITLE)
        self.assertEqual([b.name for b in self.window.find_all("push button")], [CAPTION])
        for designed in ("Form1", "Command1"):
            self.assertEqual(self.window.find_all(name=designed), [])
        self.assertDrawnAt(DESIGNED)

    def test_a_drop_centres_the_button_on_the_release_point(self):
        # The last target is near the top-left corner: the button stands partly outside.
        for target in ((200, 150), (120, 40), (20, 12)):
            target = (scaled(target[0]), scaled(target[1]))
            with self.subTest(target=target):
                before = self.place()
                self.drag(self.at(*target))
                wait_until(lambda: self.shown() and self.place() != before, "the button to move")
                # Left = X - 667.5 twips; each edge is drawn at its nearest pixel, so the size
                # may gain a pixel where an edge falls on a half.
                p = self.place()
                self.assertLessEqual(abs(p.width - DESIGNED.width), 1, p)
                self.assertLessEqual(abs(p.height - DESIGNED.height), 1, p)
                self.assertLessEqual(abs(p.x + p.width / 2 - target[0]), 1, p)
                self.assertLessEqual(abs(p.y + p.height / 2 - target[1]), 1, p)
                self.assertDrawnAt(p)
        self.assertLess(self.place().x, 0)
        self.assertLess(self.place().y, 0)

    def test_a_drag_that_leaves_the_window_shows_the_button_at_its_old_place(self):
        self.lift()
        self.assertNothingDrawn()

        outside = self.at(self.client.width + 120, scaled(100))
        self.move(*outside)
        self.assertDrawnAt(DESIGNED)  # the drag goes on outside, the button shows meanwhile

        self.move(*self.at(scaled(250), scaled(180)))  # back over the form: hidden again
        wait_until(lambda: not self.shown(), "the button to hide again")
        self.assertNothingDrawn()
        self.move(*self.at(scaled(260), scaled(190)))
        self.move(*outside)
        self.screen.release()
        self.assertDrawnAt(DESIGNED)

        self.wait_not_dragging()
        # The release ended the drag: moving over the form leaves the button be, and it
        # can be dragged again. The drag icon at the next press shows that the move was
        # handled by then.
        self.move(*self.at(scaled(250), scaled(180)))
        self.move(*self.button.extents().center)
        self.screen.press()
        self.wait_dragging()
        self.assertDrawnAt(DESIGNED)
        self.screen.release()
        self.wait_not_dragging()
        self.drag(self.at(scaled(200), scaled(150)))
        wait_until(lambda: self.shown() and self.place() != DESIGNED, "the button to move")

    def test_the_pointer_is_the_drag_icon_from_press_to_release(self):
        icon_file = self.icon_file
        b = self.button.extents()
        self.move(*b.center)
        ordinary = self.wait_not_dragging()
        places = {
            "button itself": (b.center[0] + 10, b.center[1] + 5),
            "bare form": self.at(scaled(250), scaled(180)),
            "outside the window": self.at(self.client.width + 120, scaled(100)),
            "form again": self.at(scaled(260), scaled(190)),
        }
        self.screen.press()
        try:
            for what, point in places.items():
                self.move(*point)
                # At the desktop's pointer size, sharp from the file's own image of it.
                wait_until(lambda: self.screen.shows_pointer_from(icon_file),
                           f"the drag icon as the pointer over the {what}")
        finally:
            self.screen.release()
        wait_until(lambda: self.screen.cursor() == ordinary, "the ordinary pointer after the release")

    def test_press_and_release_on_the_button_change_nothing(self):
        b = self.button.extents()
        area = self.on_screen(DESIGNED)
        # Moved over the button and once more on it: a first move into the window may come
        # before the window knows it has the pointer, and not show the button hovered.
        self.move(b.center[0] + 2, b.center[1])
        self.move(*b.center)
        before = self.wait_still(area)  # hovered, not pressed
        self.screen.press()
        for d in (4, 8, 12):
            self.move(b.center[0] - scaled(d), b.center[1] - scaled(d) // 2)
            time.sleep(0.02)
        # The press began the drag and never reached the button: it is not shown down.
        self.wait_dragging()
        self.assertNotIn("pressed", self.button.states())
        during = self.wait_still(area)
        changed = during.changed(before, area)
        self.assertEqual(changed, 0, "the button looks pressed")
        self.screen.release()
        self.wait_not_dragging()
        self.assertDrawnAt(DESIGNED)
        self.assertTrue(self.program.running())

if __name__ == "__main__":
    desktop.main(globals())
