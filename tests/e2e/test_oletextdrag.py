#!/usr/bin/python3
"""oletextdrag on a real X server: text dragged with real mouse input through the desktop's
drag and drop (XDND), between its two boxes and to and from programs of another toolkit
(zenity's GTK text view, a GTK drag source, a second instance of the program), read back
through the accessibility bus and from what zenity prints. On the Windows build, under
Wine, the drags go through OLE, also with the tests' own OLE drag source and drop target
(tests/windows/ole_peer.cpp), and X11 programs' drags come to Text2 as OLE drops."""

import json
import os
import struct
import subprocess
import time
import unittest
import warnings

import desktop
import known_faults
from desktop import SLOW, Atspi, Rect, wait_until

CAPTION = "Пример OLE Drag and Drop OLE drag and drop операции"
BIN_DIR = None  # set by desktop.main from the command line
HERE = os.path.dirname(os.path.abspath(__file__))

# Several megabytes of Cyrillic in many lines.
BIG = "".join(f"Строка {i:06d}: съешь же ещё этих мягких французских булок, да выпей чаю\n"
              for i in range(30000))


# Empties the text box that has the keys (Wine's EDIT takes no Ctrl+A).
CLEAR = ("ctrl+Home", "ctrl+shift+End", "BackSpace")


def program_path():
    return os.path.join(BIN_DIR, "oletextdrag", "oletextdrag")


def text_of(node):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return node.acc.get_text_iface()


def length(node):
    if not hasattr(node, "acc"):  # a Win32 control, read by the inspector
        return len(node.text())
    return text_of(node).get_character_count()


def char_point(node, offset):
    """The screen point in the middle of one character of a text box."""
    if not hasattr(node, "acc"):
        return node.char_point(offset)
    r = text_of(node).get_character_extents(offset, Atspi.CoordType.SCREEN)
    return node.to_screen(r.x + r.width // 2, r.y + r.height // 2)


class TextDrag:
    """A running oletextdrag: its window and its two boxes, left and right."""

    def __init__(self, screen, program):
        self.screen, self.program = screen, program
        self.window = program.window()
        self.text1, self.text2 = sorted(self.window.find_all("text"), key=lambda n: n.extents().x)

    def type_into(self, box, text):
        """Types plain ASCII at the end of the box (other characters come by the clipboard:
        xdotool types them by remapping keys, which loses some)."""
        self.screen.click(*box.extents().center)
        self.screen.key("ctrl+End")
        before = box.text()
        self.screen.type_text(text)
        wait_until(lambda: box.text() == before + text, f"the box to hold {before + text!r}")

    def select_last(self, box, count):
        """Selects the last count characters with the keyboard."""
        self.screen.click(*box.extents().center)
        self.screen.key("ctrl+End")
        for _ in range(count):
            self.screen.key("shift+Left")
        want = box.text()[-count:]
        wait_until(lambda: selected(box) == want, f"{want!r} to be selected")
        return want


def selected(box):
    if not hasattr(box, "acc"):
        start, end = box.selection()
        return box.text()[start:end]
    t = text_of(box)
    if t.get_n_selections() == 0:
        return ""
    s = t.get_selection(0)
    # Cut from the whole text: offsets read a moment ago may lie past a text that shrank.
    return t.get_text(0, -1)[s.start_offset:s.end_offset]


def xdnd_drag(screen, start, end, hold=(), via=(), let_go=0.0, right_held=False, answered=None):
    """Presses at start, moves far enough to begin a drag, holds the keys, moves in small
    steps through the points of via to end, lingering at each so the target under it can
    answer, releases at end (once answered() is true, where given: a target that has not yet
    answered gets no drop) and lets the keys go (let_go seconds later). With right_held the
    right button is pressed before the release and let go with the keys. Returns the pointer
    shown at each point of via and at end."""
    pause = 0.03 * SLOW
    screen.move(*start)
    time.sleep(pause)
    screen.press(1)
    for i in range(1, 6):
        screen.move(start[0] + 3 * i, start[1])
        time.sleep(pause)
    screen.key_down(*hold)
    pointers = []
    try:
        x0, y0 = start[0] + 15, start[1]
        for x1, y1 in (*via, end):
            for i in range(1, 16):
                screen.move(round(x0 + (x1 - x0) * i / 15), round(y0 + (y1 - y0) * i / 15))
                time.sleep(pause)
            for dx in (1, 0, 1, 0):
                screen.move(x1 + dx, y1)
                time.sleep(3 * pause)
            pointers.append(screen.cursor())
            x0, y0 = x1, y1
        if answered is not None:
            wait_until(answered, "the target to answer the drag")
        if right_held:
            screen.press(3)
        screen.release(1)
        time.sleep(let_go)
    finally:
        if right_held:
            screen.release(3)
        screen.key_up(*hold)
    return pointers


# What differs on the Wayland layer (sway), measured.
WAYLAND_NO_EFFECT = ("on Wayland zenity asks for a copy of text dropped into it, so Text1 keeps it "
                     "(a target that asks for a move is the GTK drop target's case)")


# What differs under Wine.
WINE_OTHER_BUTTON = ("on Windows another button pressed during a drag cancels it, as the system's drag "
                     "sources do (the runtime's QueryContinueDrag)")
WINE_NO_SOURCE = "Wine is no XDND source: a drag from a Wine window onto an X11 program ends with DROPEFFECT_NONE"
WINE_NO_MOVE = ("Wine's XDND target tells the source no action in its XdndFinished and asks it to delete "
                "nothing, so a GTK source keeps what it moved")
WINE_ZENITY = ("a drag from zenity's text view aborts the Wine program it enters (a double free in Wine 8's "
               "reading of the drag's formats at XdndEnter, before any drop target is asked); the tests' "
               "GTK drag source brings X11 text to Text2 instead")


def x11_only(screen, reason):
    if screen.backend != "x11":
        raise unittest.SkipTest(reason)


def not_on_wayland(screen, reason):
    """Skips on a Wayland layer; X11 and Wine's windows on the X server run the case."""
    if screen.backend not in ("x11", "wine"):
        raise unittest.SkipTest(reason)


def not_on_wine(screen, reason):
    if screen.backend == "wine":
        raise unittest.SkipTest(reason)


class ScreenTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.screen.env["GDK_BACKEND"] = self.screen.gdk_backend  # GTK peers on this desktop

    def start_program(self):
        program = self.screen.start(program_path())
        self.addCleanup(program.stop)
        for regex in known_faults.allowed_stderr(getattr(self.screen, "label", "x11")):
            program.allow_stderr(regex)
        return TextDrag(self.screen, program)

    def start_zenity(self, text):
        """zenity's editable GTK text view holding text; it prints the text on OK."""
        path = os.path.join(self.screen.tmp, f"zenity-{time.monotonic_ns()}.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        zenity = self.screen.start("/usr/bin/zenity", "--text-info", "--editable", "--filename=" + path,
                                   "--width=400", "--height=300")
        self.addCleanup(zenity.stop)
        window = zenity.window()
        view = window.find("text")
        wait_until(lambda: length(view) == len(text), "zenity to show its text")
        return zenity, window, view

    def select_all_in(self, program, view):
        """Selects all of a GTK text view with the keyboard. With no window manager a click
        does not give a GTK window the keyboard; the test hands it over."""
        self.screen.click(*view.extents().center)
        window = wait_until(program.x_windows, "its X window")[0]
        self.screen.focus_window(window)
        self.screen.key("ctrl+a")

    def zenity_result(self, zenity, window):
        """What zenity's text view holds, as it prints it when OK is pressed."""
        self.screen.click(*window.find("push button", "OK").extents().center)
        self.assertEqual(zenity.wait_exit(desktop.TIMEOUT), 0, zenity.stderr())
        return zenity.stdout()

    def start_drag_source(self, payload, *formats):
        path = os.path.join(self.screen.tmp, f"payload-{time.monotonic_ns()}")
        with open(path, "wb") as f:
            f.write(payload)
        source = self.screen.start("/usr/bin/python3", os.path.join(HERE, "drag_source.py"), path, *formats)
        self.addCleanup(source.stop)
        return source, source.window().find("label", "drag me")

    def waitForText(self, box, text, what):
        """Waits for the box to hold exactly text; on timeout shows what it holds."""
        try:
            wait_until(lambda: length(box) == len(text) and box.text() == text, what)
        except TimeoutError:
            self.screen.save_screenshot(self.id().rsplit(".", 1)[-1] + "-timeout")
            held = box.text()
            if len(held) + len(text) > 1000:
                self.fail(f"timed out waiting for {what}: {len(held)} characters, not {len(text)}")
            self.assertEqual(held, text, f"timed out waiting for {what}")

    def place_second(self, other):
        """Puts a second instance's window right of the first, its frame's left edge at 500."""
        if self.screen.backend == "wine":  # Wine keeps its windows' places: the system moves it
            other.window.move_to(500, 0)
            wait_until(lambda: 500 < other.window.extents().x <= 500 + desktop.scaled(8), "the second window to move")
            return
        window_id = wait_until(other.program.x_windows, "the second window")[0]
        self.screen.move_window(window_id, 500, 0)
        # Its frame's left edge goes there: a compositor's border may stand left of the content.
        wait_until(lambda: 500 <= other.window.extents().x <= 504, "the second window to move")

    def assertStillRunning(self, app):
        app.program.sync()
        self.assertTrue(app.program.running(), app.program.stderr())
        self.assertEqual(app.program.unexpected_stderr(), [])


class StartTest(ScreenTest):
    def test_start_shows_the_caption_and_two_empty_boxes(self):
        app = self.start_program()
        client = app.window.extents()
        self.assertEqual(app.window.name, CAPTION)
        self.assertEqual((client.width, client.height), (desktop.pixels(4680), desktop.pixels(3195)))
        for box, left in ((app.text1, 120), (app.text2, 2040)):
            e = box.extents()
            designed = desktop.twips_rect(left, 120, 1455, 2535)
            self.assertEqual((e.x - client.x, e.y - client.y, e.width, e.height),
                             (designed.x, designed.y, designed.width, designed.height))
            self.assertEqual(box.text(), "")
            self.assertIn("editable", box.states())
            self.assertIn("multi-line", box.states())
        for designed in ("Form1", "Text1", "Text2"):
            self.assertEqual(app.window.find_all(name=designed), [])


class BetweenTheBoxesTest(ScreenTest):
    def test_a_drag_moves_the_selection_and_ctrl_copies_it(self):
        cases = [  # keys held at the drop; the drop handler's effect: 1 copy (Ctrl alone), 2 move;
            # how long after the release the keys go (a drop is decided by the keys held at it,
            # which the compositor may tell only with the drag's end, or while they are held);
            # whether the right button is held through the drop (sway ends the drag, and gives
            # the keyboard back, only once no button is held)
            ("no key", (), False, 0, False),
            ("Ctrl", ("ctrl",), True, 0, False),
            ("Ctrl, let go after the drop", ("ctrl",), True, 0.5, False),
            ("Ctrl, the right button held through the drop", ("ctrl",), True, 0.3, True),
            ("Shift", ("shift",), False, 0, False),
            ("Shift and Ctrl", ("shift", "ctrl"), False, 0, False),
            ("Ctrl and Alt", ("ctrl", "alt"), False, 0, False),
        ]
        app = self.start_program()
        for n, (what, keys, copied, let_go, right_held) in enumerate(cases):
            with self.subTest(what):
                if right_held and self.screen.backend == "wine":
                    self.skipTest(WINE_OTHER_BUTTON)
                self.screen.click(*app.text1.extents().center)
                self.screen.key(*CLEAR)
                app.type_into(app.text1, f"keep drag{n}")
                dragged = app.select_last(app.text1, 5)
                xdnd_drag(self.screen, char_point(app.text1, len("keep ") + 2), app.text2.extents().center, keys,
                          let_go=let_go, right_held=right_held)
                wait_until(lambda: app.text2.text() == dragged, f"Text2 to hold {dragged!r}")
                kept = "keep " + (dragged if copied else "")
                try:  # a move takes the text out once the drop has answered
                    wait_until(lambda: app.text1.text() == kept, f"Text1 to hold {kept!r}")
                except TimeoutError:
                    pass
                self.assertEqual(app.text1.text(), kept)
                self.assertEqual(app.text2.text(), dragged, "the drop replaces all of Text2")
        self.assertStillRunning(app)

    def test_a_click_on_the_selection_puts_the_caret_there_and_drags_nothing(self):
        app = self.start_program()
        app.type_into(app.text1, "one two three")
        app.select_last(app.text1, 5)
        self.screen.click(*char_point(app.text1, len("one two th")))
        wait_until(lambda: selected(app.text1) == "", "the click to end the selection")
        self.screen.type_text("X")
        # The caret went to one side or the other of the character clicked on.
        wait_until(lambda: app.text1.text() in ("one two thXree", "one two thrXee"), "the X typed where clicked")
        self.assertEqual(app.text2.text(), "")
        self.assertStillRunning(app)

    def test_a_drop_on_text1_or_the_form_changes_nothing(self):
        app = self.start_program()
        app.type_into(app.text1, "one two")
        app.type_into(app.text2, "hello")
        app.select_last(app.text1, 3)
        client, over_text2 = app.window.extents(), app.text2.extents().center
        places = {
            "Text1 itself": (app.text1.extents().x + 20, app.text1.extents().y + 120),
            "the bare form": (client.x + 120, client.y + 200),
        }
        for what, point in places.items():
            with self.subTest(what):
                accepting, refusing = xdnd_drag(self.screen, char_point(app.text1, 5), point, via=[over_text2])
                if self.screen.x_server:  # the Wayland compositor shows no drop pointer
                    self.assertNotEqual(refusing, accepting, "the pointer shows that no drop is taken there")
                    # The drag's pointer goes when the drag has ended; then the program is asked.
                    wait_until(lambda: self.screen.cursor() not in (accepting, refusing), "the drag to end")
                app.program.sync()
                self.assertEqual((app.text1.text(), app.text2.text()), ("one two", "hello"))
        self.assertStillRunning(app)


class NarrowWindowTest(ScreenTest):
    def test_a_drop_on_the_last_column_text2_shows_moves_the_text_there(self):
        """Narrowed, the window cuts Text2 off at its right edge, beside the window
        manager's frame, which takes no drops. Released on the last column that shows, each
        drop is Text2's, however soon after a look at the frame beside it the pointer came
        back."""
        not_on_wine(self.screen, "Wine draws its windows' frames itself: no window manager's frame stands beside Text2")
        x11_only(self.screen, "the frame beside the window is the X window manager's")
        with self.screen.with_window_manager() as screen:
            app = self.start_program()
            window = wait_until(app.program.x_windows, "the program's X window")[0]
            width = desktop.pixels(2040 + 700)  # half of Text2 shows
            screen.resize_window(window, width, desktop.pixels(3195))
            wait_until(lambda: app.window.extents().width == width, "the window to narrow")
            client, shown = app.window.extents(), app.text2.extents()
            last = (client.x + client.width - 1, shown.y + shown.height // 2)
            for n, back in enumerate((0.0, 0.001, 0.003, 0.01, 0.03)):  # seconds on the frame
                with self.subTest(back=back):
                    screen.click(*app.text1.extents().center)
                    screen.key(*CLEAR)
                    app.type_into(app.text1, f"keep drag{n}")
                    dragged = app.select_last(app.text1, 5)
                    start = char_point(app.text1, len("keep ") + 2)
                    screen.move(*start)
                    steps = ["mousedown", "1"]
                    for i in range(1, 6):
                        steps += ["mousemove", start[0] + 3 * i, start[1], "sleep", 0.03 * desktop.SLOW]
                    steps += ["mousemove", *shown.center, "sleep", 0.1 * desktop.SLOW,
                              "mousemove", last[0] + 1, last[1], "sleep", back,
                              "mousemove", *last, "sleep", 0.1 * desktop.SLOW, "mouseup", "1"]
                    screen.xdotool(*steps)
                    self.waitForText(app.text2, dragged, f"Text2 to hold {dragged!r}")
                    wait_until(lambda: app.text1.text() == "keep ", "the move to take the text out of Text1")
            self.assertStillRunning(app)


class MenuTest(ScreenTest):
    def test_the_pointer_over_the_form_is_the_forms_after_a_box_menu_closes(self):
        """A box's menu holds the pointer while it is open; however it closes, the pointer
        then over the bare form is the form's, not the box's I-beam. Whether the toolkit
        hears of the pointer leaving the box depends on timing, so each way runs a few times."""
        not_on_wine(self.screen, "the box's menu is the EDIT control's own, and the system sets the pointer after it")
        x11_only(self.screen, "the menu is seen open and closed among the program's X windows")
        app = self.start_program()
        app.type_into(app.text1, "one two")
        app.type_into(app.text2, "hello")
        client = app.window.extents()
        # Above the boxes and between them: no menu opened lower down covers it.
        form = (client.x + desktop.pixels(1900), client.y + desktop.pixels(45))
        self.screen.move(*form)
        app.program.sync()
        form_pointer = self.screen.cursor()
        self.screen.move(*app.text1.extents().center)
        app.program.sync()
        self.assertNotEqual(self.screen.cursor(), form_pointer, "the box shows a pointer of its own")

        def escape():
            self.screen.move(*form)
            self.screen.key("Escape")

        def click(button):
            return lambda: self.screen.click(*form, button=button)

        def item():  # Select All, the last one
            self.screen.key("Up", "Return")
            self.screen.move(*form)

        closes = {"Escape over the form": escape, "a click on the form": click(1),
                  "a right click on the form": click(3), "an item chosen": item}
        for what, close in closes.items():
            for box in (app.text1, app.text2):
                with self.subTest(what, box=box.name):
                    for _ in range(3):
                        e = box.extents()
                        self.screen.click(e.x + e.width // 2, e.y + desktop.pixels(300), button=3)
                        wait_until(lambda: len(app.program.x_windows()) == 2, "the box's menu")
                        close()
                        wait_until(lambda: len(app.program.x_windows()) == 1, "the menu to close")
                        self.screen.move(form[0] + 1, form[1])
                        self.screen.move(*form)
                        app.program.sync()
                        try:
                            wait_until(lambda: self.screen.cursor() == form_pointer, "the form's pointer")
                        except TimeoutError:
                            self.fail(f"after {what} the pointer over the form is {self.screen.cursor()}, "
                                      f"not the form's {form_pointer}")
        self.assertStillRunning(app)


class DragImageTest(ScreenTest):
    def test_a_drag_shows_the_dragged_text_beside_the_pointer(self):
        if self.screen.backend == "x11":
            raise unittest.SkipTest("X11's drag pointers show the drag and whether it will be taken")
        not_on_wine(self.screen, "OLE's drag pointers show the drag and whether it will be taken")
        app = self.start_program()
        if self.screen.view(app.program.pid)["x11"]:
            raise unittest.SkipTest("on XWayland X11's drag pointers show the drag")
        app.type_into(app.text1, "keep dragged along")
        app.select_last(app.text1, len("dragged along"))
        client = app.window.extents()
        over = (client.x + 120, client.y + 180)  # the bare form below the boxes: no drop there
        beside = Rect(over[0] + 14, over[1] + 14, 90, 14)  # right of and below the pointer
        self.screen.move(*over)
        before = self.screen.screenshot()

        def dark(shot):
            return sum(1 for p in shot.pixels(beside) if max(p) < 100)
        self.assertEqual(dark(before), 0, "something dark beside the pointer before the drag")

        start = char_point(app.text1, len("keep ") + 3)
        self.screen.move(*start)
        self.screen.press(1)
        try:
            for i in range(1, 6):
                self.screen.move(start[0] + 3 * i, start[1])
            for i in range(1, 16):
                x0, y0 = start[0] + 15, start[1]
                self.screen.move(round(x0 + (over[0] - x0) * i / 15), round(y0 + (over[1] - y0) * i / 15))
            # The text drawn there: dark glyphs on the image's light ground.
            wait_until(lambda: dark(self.screen.screenshot()) > 30, "the dragged text beside the pointer")
        finally:
            self.screen.release(1)
        wait_until(lambda: dark(self.screen.screenshot()) == 0, "the image to go with the drop")
        app.program.sync()
        self.assertEqual((app.text1.text(), app.text2.text()), ("keep dragged along", ""))
        self.assertStillRunning(app)


class PlatformChoiceTest(ScreenTest):
    """In a Wayland session with XWayland every program starts on Wayland, text boxes too,
    unless the user chose a platform."""

    def test_programs_stay_on_wayland_unless_the_user_chose(self):
        if self.screen.backend != "wayland":
            raise unittest.SkipTest("a choice of Wayland sessions")
        # An X server beside the compositor stands in for its XWayland.
        display = self.screen._start_xvfb()
        env = self.screen.env
        saved = dict(env)
        self.addCleanup(lambda: (env.clear(), env.update(saved)))
        env["DISPLAY"] = display
        cases = [  # program, QT_QPA_PLATFORM, where its window shows
            ("oletextdrag", None, "wayland"),
            ("oletextdrag", "xcb", "x11"),
            ("dayroster", None, "wayland"),
        ]
        for name, platform, where in cases:
            with self.subTest(program=name, platform=platform):
                env.pop("QT_QPA_PLATFORM", None)
                if platform:
                    env["QT_QPA_PLATFORM"] = platform
                program = self.screen.start(os.path.join(BIN_DIR, name, name))
                self.addCleanup(program.stop)
                program.application()  # shown, on the accessibility bus

                def on_x():
                    return [int(w) for w in subprocess.run(
                        ["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                        env=env, capture_output=True, text=True).stdout.split()]

                def shown():
                    on_wayland = [v for v in self.screen.views() if v.get("pid") == program.pid and not v.get("x11")]
                    return ("x11" if on_x() else "") + ("wayland" if on_wayland else "")
                self.assertEqual(wait_until(shown, f"{name}'s window"), where)
                if where == "x11":  # closed as its close button does, there
                    for window in on_x():
                        desktop._send_delete_window(display, window)
                    self.assertEqual((program.wait_exit(), program.stderr()), (0, ""))
                else:
                    program.close()


    def test_a_display_that_cannot_be_reached_leaves_text_boxes_on_wayland(self):
        """An XWayland that wants an authority the environment does not name (as mutter's
        does) refuses the connection: the program must not go to it, and so not abort."""
        if self.screen.backend != "wayland":
            raise unittest.SkipTest("a choice of Wayland sessions")
        authority = os.path.join(self.screen.tmp, "xwayland-authority")
        with open(authority, "wb") as f:  # one MIT-MAGIC-COOKIE-1 for any display of this host
            def field(b):
                return struct.pack(">H", len(b)) + b
            f.write(struct.pack(">H", 256) + field(os.uname().nodename.encode()) + field(b"")
                    + field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))
        refusing = self.screen._start_xvfb("-auth", authority)
        env = self.screen.env
        saved = dict(env)
        self.addCleanup(lambda: (env.clear(), env.update(saved)))
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("XAUTHORITY", None)
        for what, display in (("refuses", refusing), ("has no server", ":65001")):
            with self.subTest(what):
                env["DISPLAY"] = display
                probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True)
                self.assertNotEqual(probe.returncode, 0, f"the display {display} took a connection")
                program = self.screen.start(os.path.join(BIN_DIR, "oletextdrag", "oletextdrag"))
                self.addCleanup(program.stop)
                program.application()
                wait_until(lambda: [v for v in self.screen.views() if v.get("pid") == program.pid],
                           "its window on Wayland")
                program.close()


class WithAnotherProgramTest(ScreenTest):
    def test_text_from_zenity_replaces_all_of_text2(self):
        not_on_wine(self.screen, WINE_ZENITY)
        app = self.start_program()
        app.type_into(app.text2, "hello")
        text = "Текст из другой программы,\nв три строки\nи с ё\n"
        zenity, window, view = self.start_zenity(text)
        self.select_all_in(zenity, view)
        xdnd_drag(self.screen, char_point(view, 3), app.text2.extents().center)
        self.waitForText(app.text2, text, "Text2 to hold zenity's text")
        self.assertEqual(app.text1.text(), "")
        self.assertStillRunning(app)

    def test_a_move_from_a_gtk_program_takes_the_text_out_of_it_and_a_copy_leaves_it(self):
        not_on_wayland(self.screen, "on Wayland the compositor tells the source what the drop did")
        not_on_wine(self.screen, WINE_NO_MOVE)
        app = self.start_program()
        text = "из GTK"
        # GTK's sources delete what they moved when the target asks them to, before it
        # finishes the drop, as XDND's move says.
        cases = [  # the source, keys held at the drop, whether OLEDragDrop reports a move
            ("zenity's text view", "zenity", (), True),
            ("zenity's text view", "zenity", ("ctrl",), False),
            ("a GTK drag source", "source", (), True),
            ("a GTK drag source", "source", ("ctrl",), False),
        ]
        for what, kind, keys, moved in cases:
            with self.subTest(what, keys=keys):
                if kind == "zenity":
                    source, window, view = self.start_zenity(text)
                    self.select_all_in(source, view)
                    start = char_point(view, 3)
                else:
                    source, handle = self.start_drag_source(text.encode(), "UTF8_STRING")
                    start = handle.extents().center
                xdnd_drag(self.screen, start, app.text2.extents().center, keys)
                self.waitForText(app.text2, text, "Text2 to take the text")
                if kind == "zenity":
                    left = "" if moved else text
                    self.waitForText(view, left, f"zenity to hold {left!r}")
                    self.assertEqual(self.zenity_result(source, window), left)
                else:
                    wait_until(lambda: "end:" in source.stdout(), "the drag to end")
                    self.assertEqual(source.stdout().startswith("delete\nend:"), moved, source.stdout())
                    self.assertEqual(source.stdout().count("delete"), int(moved), source.stdout())
                    source.stop()
        self.assertStillRunning(app)

    def test_text1_dragged_into_zenity(self):
        not_on_wine(self.screen, WINE_NO_SOURCE)
        x11_only(self.screen, WAYLAND_NO_EFFECT)
        app = self.start_program()
        for what, keys, stays in (("no key", (), False), ("Ctrl", ("ctrl",), True)):
            with self.subTest(what):
                zenity, window, view = self.start_zenity("зенити:")
                self.screen.click(*app.text1.extents().center)
                self.screen.key(*CLEAR)
                app.type_into(app.text1, "keep dragged")
                app.select_last(app.text1, 7)
                xdnd_drag(self.screen, char_point(app.text1, 7), view.extents().center, keys)
                wait_until(lambda: view.text() == "зенити:dragged", "zenity to hold the dragged text")
                # zenity told the drag what it did: a move takes the text out of Text1.
                wait_until(lambda: app.text1.text() == ("keep dragged" if stays else "keep "),
                           "Text1 to show the effect zenity reported")
                self.assertEqual(self.zenity_result(zenity, window), "зенити:dragged")
        self.assertStillRunning(app)

    def test_a_move_takes_the_text_out_of_text1_only_when_the_target_took_it(self):
        """A GTK target asks for the action and takes the drop or refuses it: the text leaves
        Text1 only for a move the target took."""
        app = self.start_program()
        wine = self.screen.backend == "wine"  # the tests' own OLE drop target there
        cases = [  # the target's action, whether it takes the drop
            ("copy", "take"), ("move", "take"), ("move", "refuse"), ("copy", "refuse"),
        ]
        for n, (action, answer) in enumerate(cases):
            with self.subTest(action=action, answer=answer):
                if wine:
                    target = self.screen.start(os.environ["E2E_WINE_OLE_PEER"], "target", action, answer)
                    area = target.window()
                else:
                    target = self.screen.start("/usr/bin/python3", os.path.join(HERE, "drop_target.py"), action,
                                               answer)
                    area = target.window().find("label", "drop here")
                self.addCleanup(target.stop)
                self.screen.click(*app.text1.extents().center)
                self.screen.key(*CLEAR)
                app.type_into(app.text1, f"keep word{n}")
                dragged = app.select_last(app.text1, 5)
                # Loaded, the target may answer only after the linger at its centre.
                xdnd_drag(self.screen, char_point(app.text1, len("keep ") + 2), area.extents().center,
                          answered=None if wine else lambda: "answered" in target.stdout())
                said = f"took: {dragged}" if answer == "take" else "refused"
                wait_until(lambda: said in target.stdout(), f"the target to say {said!r}")
                kept = "keep " + ("" if (action, answer) == ("move", "take") else dragged)
                try:  # a move takes the text out once the drag has ended
                    wait_until(lambda: app.text1.text() == kept, f"Text1 to hold {kept!r}")
                except TimeoutError:
                    pass
                app.program.sync()
                self.assertEqual(app.text1.text(), kept)
                target.stop()
        self.assertStillRunning(app)

    def test_on_xwayland_a_drag_to_a_wayland_program_loses_and_mixes_up_nothing(self):
        """A user who chose QT_QPA_PLATFORM=xcb drags Text1's selection onto zenity on Wayland,
        clicks Text2, then drags zenity's text onto Text2. A compositor's bridge may deliver
        the first or not, and may keep its release from the X11 program (KWin does): the text
        is kept or moved at the drop, never lost, the click ends no drag, and Text2 gets
        zenity's text, never Text1's."""
        if self.screen.backend != "wayland" or "DISPLAY" not in self.screen.env:
            raise unittest.SkipTest("a Wayland desktop with XWayland")
        env = self.screen.env
        env["QT_QPA_PLATFORM"] = "xcb"
        try:
            program = self.screen.start(program_path())
        finally:
            env.pop("QT_QPA_PLATFORM")
        self.addCleanup(program.stop)
        app = TextDrag(self.screen, program)
        env["GDK_BACKEND"] = "wayland"
        zenity, window, view = self.start_zenity("зенити:")
        self.screen.click(*app.text1.extents().center)
        app.type_into(app.text1, "keep dragged")
        app.select_last(app.text1, 7)
        xdnd_drag(self.screen, char_point(app.text1, 7), view.extents().center)
        time.sleep(SLOW)  # the bridge's drop, if any
        arrived = view.text() == "зенити:dragged"
        kept = app.text1.text()
        self.assertIn(kept, ("keep dragged", "keep ") if arrived else ("keep dragged",), "Text1 after the drag")
        self.screen.click(*app.text2.extents().center)
        self.screen.settle(0.5)
        app.program.sync()
        self.assertEqual((app.text1.text(), app.text2.text()), (kept, ""), "the click on Text2 ended no drag")
        zenity.stop()
        text = "из зенити"
        zenity, window, view = self.start_zenity(text)
        self.select_all_in(zenity, view)
        xdnd_drag(self.screen, char_point(view, 3), app.text2.extents().center)
        try:
            wait_until(lambda: app.text2.text() == text, "Text2 to hold zenity's text", timeout=5 * SLOW)
        except TimeoutError:
            pass
        self.assertIn(app.text2.text(), ("", text), "Text2 holds zenity's text or nothing")
        self.assertEqual(app.text1.text(), kept)
        zenity.stop()
        for window_id in [w for w, pid in self.screen.x11_windows() if pid == program.pid]:
            desktop._send_delete_window(self.screen.display, window_id)
        self.assertEqual((program.wait_exit(), program.stderr()), (0, ""))

    def test_megabytes_of_cyrillic_lines_cross_intact(self):
        not_on_wine(self.screen, WINE_NO_SOURCE + " (the text goes on from Text1 to zenity)")
        x11_only(self.screen, WAYLAND_NO_EFFECT)
        app = self.start_program()
        # zenity -> Text2, by drag and drop, copied: zenity keeps it for the clipboard.
        zenity, window, view = self.start_zenity(BIG)
        self.select_all_in(zenity, view)
        xdnd_drag(self.screen, char_point(view, 3), app.text2.extents().center, ("ctrl",))
        self.waitForText(app.text2, BIG, "Text2 to take all of it")

        # Into Text1 by the clipboard, then Text1 -> an empty zenity, copied.
        self.select_all_in(zenity, view)
        owner = self.screen.selection_owner()
        self.screen.key("ctrl+c")
        wait_until(lambda: self.screen.selection_owner() not in (0, owner), "zenity to own the clipboard")
        self.screen.click(*app.text1.extents().center)
        self.screen.key("ctrl+v")
        self.waitForText(app.text1, BIG, "Text1 to take the pasted text")
        zenity.stop()
        target, target_window, target_view = self.start_zenity("")
        box = app.text1.extents()
        self.screen.click(*box.center)  # not where the drag starts: that would be a double click
        self.screen.key("ctrl+a")
        wait_until(lambda: len(selected(app.text1)) == len(BIG), "all of Text1 to be selected")
        xdnd_drag(self.screen, (box.x + 12, box.y + 10), target_view.extents().center, ("ctrl",))
        self.waitForText(target_view, BIG, "zenity to take all of it")
        self.assertTrue(self.zenity_result(target, target_window) == BIG, "zenity prints the text unchanged")
        self.assertTrue(app.text1.text() == BIG, "a copy leaves Text1 as it was")

        # Text1 -> Text2 of a second instance of the program, moved.
        other = self.start_program()
        self.place_second(other)
        xdnd_drag(self.screen, (box.x + 12, box.y + 10), other.text2.extents().center)
        self.waitForText(other.text2, BIG, "the other Text2 to take all of it")
        self.waitForText(app.text1, "", "a move to take the text out of Text1")
        self.assertStillRunning(app)
        self.assertStillRunning(other)

    def test_bytes_that_are_not_utf8_show_replacement_characters(self):
        app = self.start_program()
        cases = [  # how many replacement characters stand for a bad sequence is the toolkit's
            (["text/plain;charset=utf-8", "UTF8_STRING"], b"ok \xff\xfe end \xd0", "ok \ufffd+ end \ufffd+"),
            (["UTF8_STRING"], b"\xc3\x28 two \xe2\x82", "\ufffd+\\( two \ufffd+"),
        ]
        for formats, payload, shown in cases:
            with self.subTest(formats=formats):
                source, handle = self.start_drag_source(payload, *formats)
                xdnd_drag(self.screen, handle.extents().center, app.text2.extents().center)
                wait_until(lambda: "end:" in source.stdout(), "the drag to end")
                self.assertRegex(app.text2.text(), f"^{shown}$")
                source.stop()
        self.assertStillRunning(app)

    def test_a_drag_without_text_is_refused(self):
        app = self.start_program()
        app.type_into(app.text2, "hello")
        bare_form = (app.window.extents().x + 120, app.window.extents().y + 200)
        pointers = {}
        for what, payload, formats in (("picture", b"\x89PNG\r\n\x1a\n", ["image/png"]),
                                       ("text", b"abc", ["UTF8_STRING"])):
            source, handle = self.start_drag_source(payload, *formats)
            pointers[what] = xdnd_drag(self.screen, handle.extents().center, app.text2.extents().center,
                                       via=[bare_form])
            wait_until(lambda: "end:" in source.stdout(), "the drag to end")
            if what == "picture":
                self.assertIn("failed:", source.stdout(), "the source learns that no target took it")
                self.assertEqual(app.text2.text(), "hello")
            source.stop()
        (off, on), (text_off, text_on) = pointers["picture"], pointers["text"]
        if self.screen.backend == "x11":  # the Wayland compositor shows no drop pointer
            self.assertEqual(on, off, "over Text2 a picture shows the pointer of no drop")
            self.assertNotEqual(text_on, text_off, "text may be dropped there")
        self.assertEqual(app.text2.text(), "abc")
        self.assertStillRunning(app)


class PeersTest(ScreenTest):
    """Each text drag with another program, both ways, moved and copied (Ctrl), as a table
    of cases on every layer: zenity natively on the desktop, zenity on X11 where there is
    one (XWayland), a second instance, and between the boxes. A move takes the text out of
    its source once the target took it, a copy leaves it; the drop gets the dragged text.
    What each case did is written to drag-table.jsonl among the test's artifacts;
    known_faults.py lists the cases that cannot hold yet on a layer."""

    MOVE, COPY = (), ("ctrl",)


    def record(self, case, keys, arrived, source, kept, moved, got=None, deleted=None):
        """moved: what the source holds after a plain drag; deleted: its text without the
        dragged part, where that is not moved."""
        deleted = moved if deleted is None else deleted
        layer = getattr(self.screen, "label", "x11")
        wanted = kept if keys == self.COPY else moved
        holds = arrived and source == wanted
        on = "x11"
        if self.screen.backend == "wayland":
            on = "x11" if self.screen.view(self.program_pid)["x11"] else "wayland"
        row = {"layer": layer, "on": on, "case": case, "keys": "Ctrl" if keys else "none", "arrived": arrived,
               "source": "kept" if source == kept else "deleted" if source == deleted else repr(source),
               "holds": holds, **({} if arrived or got is None else {"target": got})}
        os.makedirs(self.screen.artifacts, exist_ok=True)
        with open(os.path.join(self.screen.artifacts, "drag-table.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(row, ensure_ascii=False) + "\n")
        unsteady = known_faults.unsteady(layer, f"{case}, {row['keys']}")
        if unsteady:
            print(f"  unsteady: {case}, {row['keys']}: {unsteady}", flush=True)
            return
        why = known_faults.reason(layer, f"{case}, {row['keys']}")
        if why and holds:
            self.fail(f"{case} with {row['keys']} holds now on {layer}: take it out of known_faults.py ({why})")
        if why:
            print(f"  known fault: {case}, {row['keys']}: {why}", flush=True)
            return
        self.assertTrue(arrived, f"{case}: the text did not arrive")
        self.assertEqual(source, wanted, f"{case}: the source after the drop")

    def settled(self, read, want, what):
        """What read() gives once it is want, or after a while of waiting for it."""
        try:
            return wait_until(lambda: read() == want and read(), what, timeout=5 * SLOW)
        except TimeoutError:
            return read()

    def peers(self):
        found = [("zenity on the desktop", self.screen.gdk_backend)]
        if self.screen.backend == "wayland" and "DISPLAY" in self.screen.env:
            found.append(("zenity on X11", "x11"))
        return found

    def test_with_zenity(self):
        not_on_wine(self.screen, WINE_NO_SOURCE + "; " + WINE_ZENITY)
        app = self.start_program()
        self.program_pid = app.program.pid
        for peer, gdk in self.peers():
            self.screen.env["GDK_BACKEND"] = gdk
            for keys in (self.MOVE, self.COPY):
                with self.subTest(f"Text1 to {peer}", keys=keys):
                    zenity, window, view = self.start_zenity("зенити:")
                    self.screen.click(*app.text1.extents().center)
                    self.screen.key(*CLEAR)
                    app.type_into(app.text1, "keep dragged")
                    app.select_last(app.text1, 7)
                    xdnd_drag(self.screen, char_point(app.text1, 7), view.extents().center, keys)
                    arrived = self.settled(view.text, "зенити:dragged", "zenity to hold the text") == "зенити:dragged"
                    source = self.settled(app.text1.text, "keep dragged" if keys else "keep ", "Text1 to settle")
                    got = view.text()
                    zenity.stop()
                    # zenity reached through a Wayland compositor asks for a copy, natively and
                    # on X11 through XWayland alike (the source hears a copy): Text1 keeps it.
                    asks_copy = self.screen.backend == "wayland"
                    self.record(f"Text1 to {peer}", keys, arrived, source, "keep dragged",
                                "keep dragged" if asks_copy else "keep ", got, deleted="keep ")
                with self.subTest(f"{peer} to Text2", keys=keys):
                    text = "из зенити"
                    zenity, window, view = self.start_zenity(text)
                    self.select_all_in(zenity, view)
                    if hasattr(app.text2, "acc"):
                        app.text2.acc.clear_cache()
                    xdnd_drag(self.screen, char_point(view, 3), app.text2.extents().center, keys)
                    arrived = self.settled(app.text2.text, text, "Text2 to hold the text") == text
                    source = self.settled(view.text, text if keys else "", "zenity to settle")
                    zenity.stop()
                    self.record(f"{peer} to Text2", keys, arrived, source, text, "", app.text2.text())
        self.assertStillRunning(app)

    def test_with_a_second_instance_and_between_the_boxes(self):
        app = self.start_program()
        self.program_pid = app.program.pid
        other = self.start_program()
        self.place_second(other)
        for case, target in (("Text1 to a second instance", other.text2), ("Text1 to Text2", app.text2)):
            for keys in (self.MOVE, self.COPY):
                with self.subTest(case, keys=keys):
                    for box, owner in ((target, other if target is other.text2 else app), (app.text1, app)):
                        self.screen.click(*box.extents().center)
                        # With no window manager a click gives no window the keyboard.
                        self.screen.focus_window(wait_until(owner.program.x_windows, "its window")[0])
                        self.screen.click(*box.extents().center)
                        self.screen.key(*CLEAR)
                        wait_until(lambda: box.text() == "", "the box to be empty")
                    app.type_into(app.text1, "keep dragged")
                    app.select_last(app.text1, 7)
                    xdnd_drag(self.screen, char_point(app.text1, 7), target.extents().center, keys)
                    arrived = self.settled(target.text, "dragged", "the target to hold the text") == "dragged"
                    source = self.settled(app.text1.text, "keep dragged" if keys else "keep ", "Text1 to settle")
                    self.record(case, keys, arrived, source, "keep dragged", "keep ", target.text())
        self.assertStillRunning(app)
        self.assertStillRunning(other)



class OlePeersTest(ScreenTest):
    """On the Windows build: drags into Text2 from the tests' own OLE drag source
    (tests/windows/ole_peer.cpp) and from an X11 program, which Wine hands over as OLE drops.
    Text1's drags onto the tests' own OLE drop target are
    WithAnotherProgramTest.test_a_move_takes_the_text_out_of_text1_only_when_the_target_took_it."""

    def setUp(self):
        super().setUp()
        if self.screen.backend != "wine":
            self.skipTest("the tests' own OLE peers run on the Windows build")

    def start_ole_source(self, text, mode):
        path = os.path.join(self.screen.tmp, f"ole-{time.monotonic_ns()}.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        source = self.screen.start(os.environ["E2E_WINE_OLE_PEER"], "source", "Z:" + path, mode)
        self.addCleanup(source.stop)
        return source, source.window()

    def test_text_from_an_ole_source_replaces_all_of_text2_and_ctrl_alone_copies(self):
        app = self.start_program()
        cases = [  # the source's format, what it offers, keys held at the drop, the effect it is told
            ("CF_UNICODETEXT", "unicode", "Текст из OLE,\nв две строки", (), "move"),
            ("CF_UNICODETEXT", "unicode", "Текст из OLE", ("ctrl",), "copy"),
            ("CF_UNICODETEXT", "unicode", "Текст из OLE", ("shift", "ctrl"), "move"),
            ("CF_TEXT", "ansi", "café naïve", (), "move"),
            ("CF_TEXT", "ansi", "café naïve", ("ctrl",), "copy"),
        ]
        for what, mode, text, keys, effect in cases:
            with self.subTest(what, keys=keys):
                self.screen.click(*app.text2.extents().center)
                self.screen.key(*CLEAR)
                app.type_into(app.text2, "hello")
                source, window = self.start_ole_source(text, mode)
                xdnd_drag(self.screen, window.extents().center, app.text2.extents().center, keys)
                wait_until(lambda: "end:" in source.stdout(), "the drag to end")
                self.waitForText(app.text2, text, "Text2 to hold the dropped text")
                self.assertEqual(source.stdout().splitlines(), [f"end: {effect}"])
                source.stop()
        self.assertStillRunning(app)

    def test_data_that_never_comes_leaves_text2_and_the_source_is_told_none(self):
        app = self.start_program()
        app.type_into(app.text2, "hello")
        source, window = self.start_ole_source("never read", "unreadable")
        xdnd_drag(self.screen, window.extents().center, app.text2.extents().center)
        wait_until(lambda: "end:" in source.stdout(), "the drag to end")
        self.assertEqual(source.stdout().splitlines(), ["end: none"])
        app.program.sync()
        self.assertEqual(app.text2.text(), "hello")
        self.assertStillRunning(app)

    def test_text_from_an_x11_program_replaces_all_of_text2(self):
        app = self.start_program()
        app.type_into(app.text2, "hello")
        text = "Текст из X11,\nв две строки"
        source, handle = self.start_drag_source(text.encode(), "UTF8_STRING")
        xdnd_drag(self.screen, handle.extents().center, app.text2.extents().center)
        wait_until(lambda: "end:" in source.stdout(), "the drag to end")
        self.waitForText(app.text2, text, "Text2 to hold the X11 program's text")
        self.assertNotIn("failed:", source.stdout())
        self.assertEqual(app.text1.text(), "")
        self.assertStillRunning(app)


if __name__ == "__main__":
    desktop.main(globals())
