#!/usr/bin/python3
"""dayroster on a real X server: started from its folder, driven with real mouse input,
read back through the accessibility bus and from the screen."""

import os
import shutil
import tempfile

import desktop
from desktop import Cursor, Rect, pixels, scaled, twips_rect, wait_until

NAMES = ["Балбес", "Бывалый", "Трус"]
WEEKDAYS = ["Понедельник", "Вторник", "Среда", "Четверг", "Пятница"]
# The rows as designed, in twips: 375 high, each a twip below the one above.
ROW_TOPS = [120, 496, 872, 1248, 1624]
ROW_HEIGHT = 375
BIN_DIR = None  # set by desktop.main from the command line


def program_path():
    return os.path.join(BIN_DIR, "dayroster", "dayroster")


class Roster:
    """The running program's window as a user and a screen reader see it."""

    def __init__(self, screen, program):
        self.screen, self.program = screen, program
        self.window = program.window()
        self.client = self.window.extents()
        self.list = self.window.find("list")
        labels = self.window.find_all("label")
        by_top = lambda n: n.extents().y
        self.weekdays = sorted((n for n in labels if n.name in WEEKDAYS), key=by_top)
        # At start the day slots are the labels with no text; keep them, they fill later.
        self.slots = sorted((n for n in labels if n.name == ""), key=by_top)
        assert len(self.slots) == 5, self.window.dump()
        self.icon_file = os.path.join(os.path.dirname(program_path()), "Drag1pg.ico")

    def item(self, name):
        return self.list.find("list item", name)

    def slot_names(self):
        return [s.name for s in self.slots]

    def at(self, x, y):
        """A point of the client area, in screen pixels."""
        return (self.client.x + x, self.client.y + y)

    def background(self, shot):
        # Below the list and right of the slots nothing is drawn on the form.
        return shot.pixel(*self.at(self.client.width - 20, self.client.height - 20))

    def drag_name(self, name, target, button=1, modifiers=()):
        """Drags a name from the list to target and waits for the sign that the program
        took the release: the drag icon is no longer the pointer."""
        self.screen.drag(self.item(name).extents().center, target, button, modifiers)
        self.wait_not_dragging()

    def wait_not_dragging(self):
        return wait_until(lambda: not self.screen.shows_pointer_from(self.icon_file) and self.screen.cursor(),
                          "the pointer to be no longer the drag icon")



class RosterTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.program = self.screen.start(program_path())
        self.addCleanup(self.program.stop)
        self.roster = Roster(self.screen, self.program)

    def assertSlotShows(self, shot, slot, name):
        """The slot's text is there for a screen reader and drawn for a user."""
        self.assertEqual(slot.name, name)
        inside = slot.extents().inset(3)
        drawn = shot.count_unlike(inside, self.roster.background(shot))
        if name:
            self.assertGreater(drawn, 10, f"no text drawn in {inside}")
        else:
            self.assertEqual(drawn, 0, f"something drawn in the empty slot {inside}")

    def assertOnlySlot(self, index, name):
        """Slot index (1-based) shows name; the others are empty, the list is unchanged.
        Waits for the screen to show it, as painting follows the change."""
        self.assertSlotsShow([name if i == index else "" for i in range(1, 6)])

    def assertSlotsShow(self, names):
        def shown(shot):
            return all(slot.name == name and (shot.count_unlike(slot.extents().inset(3), self.roster.background(shot)) > 10) == bool(name)
                       for slot, name in zip(self.roster.slots, names))
        def shown_now():
            shot = self.screen.screenshot()
            return shot if shown(shot) else None
        try:
            shot = wait_until(shown_now, f"the slots to show {names}")
        except TimeoutError:
            shot = self.screen.screenshot()  # the checks below say what differs
        for i, (slot, name) in enumerate(zip(self.roster.slots, names), 1):
            with self.subTest(slot=i):
                self.assertSlotShows(shot, slot, name)
        self.assertEqual([n.name for n in self.roster.list.children], NAMES)

    def test_start_shows_weekdays_empty_framed_slots_and_names(self):
        r = self.roster
        self.assertEqual((r.client.width, r.client.height), (pixels(4680), pixels(3195)))
        self.assertEqual(r.window.name, "", "the title shows text")
        self.assertEqual([n.name for n in r.list.children], NAMES)
        self.assertEqual([n.name for n in r.weekdays], WEEKDAYS)
        self.assertEqual(r.list.extents(), shifted(twips_rect(3240, 120, 1215, 1035), r.client))
        for designed in ("Form1", "Label1", "Label2"):
            self.assertEqual(r.window.find_all(name=designed), [])

        shot = self.screen.screenshot()
        background = r.background(shot)
        for row, (day, slot) in enumerate(zip(r.weekdays, r.slots)):
            with self.subTest(row=row + 1):
                d, s = day.extents(), slot.extents()
                top = ROW_TOPS[row]
                self.assertEqual(d, shifted(twips_rect(240, top, 1215, ROW_HEIGHT), r.client))
                self.assertEqual(s, shifted(twips_rect(1800, top, 1215, ROW_HEIGHT), r.client))
                self.assertSlotShows(shot, slot, "")
                # The slot has a frame on all four sides; the weekday label has none.
                for side in edges(s):
                    self.assertGreater(fraction_unlike(shot, side, background), 0.8, f"slot side {side}")
                for side in edges(d)[:2]:  # top and bottom: the text never reaches them
                    self.assertEqual(shot.count_unlike(side, background), 0, f"weekday side {side}")
                # The frame is one screen pixel thick at every scale, on the slot's first and
                # last pixel rows and columns: where a drop goes to the slot.
                dark = lambda x, y: max(abs(a - b) for a, b in zip(shot.pixel(x, y), background)) > 48
                mx, my = s.x + s.width // 2, s.y + s.height // 2
                bottom, right = s.y + s.height - 1, s.x + s.width - 1
                self.assertEqual([dark(mx, y) for y in (s.y, s.y + 1, bottom - 1, bottom)],
                                 [True, False, False, True], "frame rows")
                self.assertEqual([dark(x, my) for x in (s.x, s.x + 1, right - 1, right)],
                                 [True, False, False, True], "frame columns")

    def test_name_dragged_with_any_button_shows_in_that_slot(self):
        cases = [  # X buttons: 1 left, 2 middle, 3 right
            ("left button", 1, (), "Бывалый", 3),
            ("right button", 3, (), "Трус", 1),
            ("middle button, Shift, Ctrl and Alt held", 2, ("shift", "ctrl", "alt"), "Балбес", 5),
        ]
        for what, button, modifiers, name, slot in cases:
            with self.subTest(what):
                if self.program.running():  # each case on a fresh start
                    self.program.close()
                self.program = self.screen.start(program_path())
                self.roster = Roster(self.screen, self.program)
                target = self.roster.slots[slot - 1]
                self.roster.drag_name(name, target.extents().center, button, modifiers)
                wait_until(lambda: target.name == name, f"slot {slot} to show {name}")
                self.assertOnlySlot(slot, name)

    def test_the_pointer_is_the_drag_icon_from_press_to_release(self):
        r = self.roster
        icon_file = os.path.join(os.path.dirname(program_path()), "Drag1pg.ico")
        places = {
            "outside the window": r.at(r.client.width + 150, r.client.height + 150),
            "bare form": r.at(r.client.width - 40, r.client.height - 40),
            "weekday label": r.weekdays[3].extents().center,
            "day slot": r.slots[3].extents().center,  # the release is here
        }
        for button in (1, 2, 3):
            with self.subTest(button=button):
                self.screen.move(*r.item("Трус").extents().center)
                ordinary = r.wait_not_dragging()
                self.screen.press(button)
                try:
                    for what, point in places.items():
                        self.screen.move(*point)
                        # At the desktop's pointer size, sharp from the file's own image of it.
                        wait_until(lambda: self.screen.shows_pointer_from(icon_file),
                                   f"the drag icon as the pointer over the {what}")
                finally:
                    self.screen.release(button)
                wait_until(lambda: self.screen.cursor() == ordinary, "the ordinary pointer after the release")

    def test_later_drop_replaces_and_names_are_copied(self):
        r = self.roster
        second, fourth = r.slots[1], r.slots[3]
        r.drag_name("Балбес", second.extents().center)
        wait_until(lambda: second.name == "Балбес", "slot 2 to show Балбес")
        r.drag_name("Трус", second.extents().center)
        wait_until(lambda: second.name == "Трус", "slot 2 to show Трус instead")
        r.drag_name("Трус", fourth.extents().center, button=3)
        wait_until(lambda: fourth.name == "Трус", "slot 4 to show Трус too")
        self.assertSlotsShow(["", "Трус", "", "Трус", ""])

    def test_a_drop_on_a_slots_first_pixel_row_goes_to_that_slot(self):
        # The slots' tops fall between pixels; the row the screen shows as a slot's top is
        # that slot's, though its upper part lies in twips of the slot above.
        r = self.roster
        expected = [""] * 5
        for i, top in enumerate(ROW_TOPS):
            with self.subTest(slot=i + 1):
                name = NAMES[i % len(NAMES)]
                column = pixels(1800) + 5
                r.drag_name(name, r.at(column, pixels(top)))
                expected[i] = name
                wait_until(lambda: r.slot_names() == expected, f"the slots to read {expected}")
                self.program.sync()  # and nothing after: no second slot takes it
                self.assertEqual(r.slot_names(), expected)

    def test_release_anywhere_but_a_slot_writes_nothing_and_ends_the_drag(self):
        r = self.roster
        places = {
            "bare form": r.at(r.client.width - 40, r.client.height - 40),
            "weekday label": r.weekdays[1].extents().center,
            "list": r.item("Трус").extents().center,
            "outside the window": r.at(r.client.width + 150, r.client.height + 150),
        }
        for (what, point), probe in zip(places.items(), ["Трус", "Балбес"] * 2):
            with self.subTest(what):
                r.drag_name("Бывалый", point)
                self.assertEqual(r.slot_names()[:4], [""] * 4)
                # The release ended the drag: a click on a slot now writes nothing. A drop
                # on the last slot after it shows when the click has been handled.
                self.screen.click(*r.slots[0].extents().center)
                r.drag_name(probe, r.slots[4].extents().center)
                wait_until(lambda: r.slots[4].name == probe, f"slot 5 to show {probe}")
                self.assertOnlySlot(5, probe)
        # Still a working roster.
        r.drag_name("Бывалый", r.slots[0].extents().center)
        wait_until(lambda: r.slots[0].name == "Бывалый", "slot 1 to show Бывалый")


class WindowTest(desktop.ScreenTest):
    """With a window manager: what its frame shows, and closing the window."""

    def test_title_is_blank_and_closing_ends_the_program_cleanly(self):
        with self.screen.with_window_manager() as screen:
            program = screen.start(program_path())
            self.addCleanup(program.stop)
            Roster(screen, program)
            window = wait_until(program.x_windows, "the roster's X window")[0]
            # Empty at the window system itself: in both X title properties, or the title the
            # Wayland compositor holds.
            if screen.backend == "x11":
                for prop in ("_NET_WM_NAME", "WM_NAME"):
                    self.assertEqual(screen.x_property(window, prop), "", prop)
            else:
                self.assertIn(screen.window_title(window), ("", None))
            program.close_window()
            status = program.wait_exit()
            self.assertEqual((status, program.stderr()), (0, ""))


class MissingIconTest(desktop.ScreenTest):
    def test_program_without_its_icon_reports_and_ends_at_start(self):
        folder = tempfile.mkdtemp(prefix="dayroster-")
        self.addCleanup(shutil.rmtree, folder, True)
        for f in os.listdir(os.path.dirname(program_path())):
            if f != "Drag1pg.ico":
                shutil.copy2(os.path.join(os.path.dirname(program_path()), f), folder)

        program = self.screen.start(os.path.join(folder, "dayroster"))
        self.addCleanup(program.stop)
        box = program.window()
        self.assertIn(box.role, ("alert", "dialog"))
        # The form itself never shows.
        self.assertEqual([w.role for w in program.application().children
                          if "showing" in w.states()], [box.role])
        self.assertTrue(any("Drag1pg.ico" in n.name for n in box.find_all("label")), box.dump())
        self.screen.click(*box.find("push button", "OK").extents().center)
        program.allow_stderr(r"^dayroster: runtime error 53: ")
        status = program.wait_exit()
        report = program.stderr().splitlines()
        self.assertGreater(status, 0, "\n".join(report))  # an exit status, not a signal
        self.assertEqual(len(report), 1, "\n".join(report))
        self.assertTrue(report[0].startswith("dayroster: "), report[0])
        self.assertIn("Drag1pg.ico", report[0])


def shifted(rect, by):
    """A client-area rectangle on the screen."""
    return Rect(rect.x + by.x, rect.y + by.y, rect.width, rect.height)


def edges(rect, band=2):
    """Top, bottom, left and right bands of a rectangle."""
    return [Rect(rect.x, rect.y, rect.width, band),
            Rect(rect.x, rect.y + rect.height - band, rect.width, band),
            Rect(rect.x, rect.y, band, rect.height),
            Rect(rect.x + rect.width - band, rect.y, band, rect.height)]


def fraction_unlike(shot, band, colour):
    """Share of the band's rows or columns (along its length) that hold a non-background pixel."""
    along_x = band.width >= band.height
    lines = band.width if along_x else band.height
    hit = 0
    for k in range(lines):
        line = Rect(band.x + k, band.y, 1, band.height) if along_x else Rect(band.x, band.y + k, band.width, 1)
        hit += shot.count_unlike(line, colour) > 0
    return hit / lines


if __name__ == "__main__":
    desktop.main(globals())
