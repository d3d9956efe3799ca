#!/usr/bin/python3
"""oletextdrag against drag sources that go wrong, on a real X server: a source of the
test's own that speaks XDND itself (xdnd_peer.py) offers text to Text2 and then fails
to hand it over; and quick presses of Text1's selection with real input (xdotool), after
which no system drag may be left running."""

import contextlib
import os
import subprocess
import time
import warnings

from Xlib import X, display

import desktop
from desktop import SLOW, Atspi, wait_until
from xdnd_peer import XdndSource, XdndTarget

BIN_DIR = None  # set by desktop.main from the command line
# Why the script runs on X11 alone (desktop.main skips it elsewhere).
X11_ONLY = "its drag sources and targets speak X11's drag and drop protocol (XDND) themselves"

# The toolkit waits this long for a source's answer before it gives up.
TOOLKIT_WAIT = 5.0
# The runtime holds a drag's release this long at most for each answer of a target.
GATE_WAIT = 2.0


def text_iface(node):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return node.acc.get_text_iface()


def selected(node):
    t = text_iface(node)
    if t.get_n_selections() == 0:
        return ""
    s = t.get_selection(0)
    # Cut from the whole text: offsets read a moment ago may lie past a text that shrank.
    return t.get_text(0, -1)[s.start_offset:s.end_offset]


def char_point(node, offset):
    r = text_iface(node).get_character_extents(offset, Atspi.CoordType.SCREEN)
    return (r.x + r.width // 2, r.y + r.height // 2)


class Sources(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.program = self.screen.start(os.path.join(BIN_DIR, "oletextdrag", "oletextdrag"))
        self.addCleanup(self.program.stop)
        window = self.program.window()
        self.text1, self.text2 = sorted(window.find_all("text"), key=lambda n: n.extents().x)
        self.target = wait_until(self.program.x_windows, "the program's X window")[0]

    def source(self):
        s = XdndSource(self.screen.display)
        self.addCleanup(s.close)
        return s

    def drop_text(self, payload, answer="data"):
        """A drop on Text2 that the source serves as told; returns the source and its
        XdndFinished."""
        s = self.source()
        self.assertEqual(s.offer(self.target, self.text2.extents().center), (True, "XdndActionMove"),
                         "Text2 takes text")
        s.drop()
        s.serve(payload, until=lambda: s.finished is not None, answer=answer, timeout=desktop.TIMEOUT)
        return s, s.finished

    def holds(self, box, text, what):
        wait_until(lambda: text_iface(box).get_character_count() == len(text) and box.text() == text, what)

    def ends_cleanly(self):
        """The window closes as a user closes it; the program ends with status 0 and said nothing."""
        self.program.close_window()
        self.assertEqual(self.program.wait_exit(desktop.TIMEOUT), 0, self.program.stderr())
        self.assertEqual(self.program.stderr(), "")


class UnseenReleaseTest(Sources):
    def test_a_drag_whose_release_went_elsewhere_ends_when_another_programs_drag_enters(self):
        """As with XWayland on KWin, whose bridge to a Wayland program keeps the release from
        the X11 program: while Text1's drag still holds the button, another program's drag
        enters the window (its button came up first, in truth). The earlier drag ends with
        nothing moved, the other drops its own text, and the release changes nothing."""
        self.screen.click(*self.text1.extents().center)
        self.screen.xdotool("type", "--delay", "30", "one two")
        self.holds(self.text1, "one two", "Text1 to hold the typed text")
        self.screen.key("ctrl+a")
        wait_until(lambda: selected(self.text1) == "one two", "all of Text1 to be selected")
        start = char_point(self.text1, 2)
        self.screen.move(*start)
        self.screen.press()
        away = (self.text1.extents().x + 600, start[1] + 300)  # the bare desktop
        for i in range(1, 13):
            self.screen.move(round(start[0] + (away[0] - start[0]) * i / 12), round(start[1] + (away[1] - start[1]) * i / 12))
        self.screen.settle(0.3)
        try:
            s = self.source()
            self.assertEqual(s.offer(self.target, self.text2.extents().center), (True, "XdndActionMove"),
                             "Text2 takes the other program's text")
            s.drop()
            s.serve(b"from another program", until=lambda: s.finished is not None, timeout=desktop.TIMEOUT)
            self.assertTrue(s.finished.accepted, s.finished)
            self.holds(self.text2, "from another program", "Text2 to hold the other program's text")
        finally:
            self.screen.release()
        self.screen.move(*self.text2.extents().center)
        self.screen.settle(0.5)
        self.assertEqual((self.text1.text(), self.text2.text()), ("one two", "from another program"))
        self.assertNotIn(self.screen.cursor().name, ("not-allowed", "dnd-move", "dnd-copy", "dnd-none"))
        self.ends_cleanly()


class FailingSourceTest(Sources):
    def test_a_drop_whose_text_never_comes_changes_nothing(self):
        slowly = b"".join(b"line %06d of a text handed over in pieces\n" % i for i in range(100000))
        cases = [  # what the source does after it offered text
            ("never answers the request", "ignore", None, b"lost", 0),
            ("refuses the request", "refuse", None, b"lost", 0),
            ("destroys its window before the drop", "data", "before", b"lost", 0),
            ("destroys its window right after the drop", "data", "after", b"lost", 0),
            # The toolkit gives a transfer in pieces (INCR) 5 s in all.
            ("hands its pieces over too slowly", "data", None, slowly, 0.1),
        ]
        _, finished = self.drop_text(b"kept")
        self.assertTrue(finished.accepted)
        self.holds(self.text2, "kept", "Text2 to hold the first drop")
        for n, (what, answer, gone, lost, piece_delay) in enumerate(cases):
            with self.subTest(what):
                kept = self.text2.text()
                failing = self.source()
                failing.offer(self.target, self.text2.extents().center)
                started = time.monotonic()
                if gone == "before":
                    failing.destroy_window()
                failing.drop()
                if gone == "after":
                    failing.destroy_window()
                if failing.alive:
                    failing.serve(lost, until=lambda: failing.finished is not None, answer=answer,
                                  piece_delay=piece_delay, timeout=TOOLKIT_WAIT + desktop.TIMEOUT)
                    blocked = time.monotonic() - started
                    print(f"\n{what}: answered after {blocked:.2f} s", flush=True)
                    self.assertFalse(failing.finished.accepted, "the source hears that the drop failed")
                    self.assertIsNone(failing.finished.action)
                    self.assertLess(blocked, TOOLKIT_WAIT + 2.0 * SLOW, "the text is asked for once")

                # The next source's status comes after the failed drop was dealt with.
                after = self.source()
                self.assertEqual(after.offer(self.target, self.text2.extents().center),
                                 (True, "XdndActionMove"))
                self.assertEqual(self.text2.text(), kept, "Text2 keeps its text")
                self.assertEqual(self.text1.text(), "")
                after.drop()
                payload = f"after {n}"
                after.serve(payload.encode(), until=lambda: after.finished is not None)
                self.assertTrue(after.finished.accepted, "a good drop after it works")
                self.assertEqual(after.finished.action, "XdndActionMove")
                self.holds(self.text2, payload, "Text2 to take the good drop")
        self.ends_cleanly()

    def test_slow_but_honest_sources_hand_over_all_of_it(self):
        # 50 MiB of Cyrillic lines: by INCR, in 400 pieces.
        line = "Строка: съешь же ещё этих мягких французских булок, да выпей чаю\n"
        big = line * (50 * 2**20 // len(line.encode()))
        cases = [("at once", 0.0), ("after 3 s of other work", 3.0)]
        for what, delay in cases:
            with self.subTest(what):
                s = self.source()
                s.incr_chunk = 128 * 1024
                s.offer(self.target, self.text2.extents().center)
                s.drop()
                s.serve(big.encode(), until=lambda: s.finished is not None, delay=delay,
                        timeout=TOOLKIT_WAIT + 4 * desktop.TIMEOUT)
                self.assertTrue(s.finished.accepted)
                t = text_iface(self.text2)
                wait_until(lambda: t.get_character_count() == len(big), "Text2 to hold all of it",
                           timeout=4 * desktop.TIMEOUT)
                for at in (0, len(big) // 2, len(big) - 2 * len(line)):
                    self.assertEqual(t.get_text(at, at + len(line)), big[at:at + len(line)])
                self.screen.click(*self.text2.extents().center)
                self.screen.key("ctrl+a", "BackSpace")
                wait_until(lambda: t.get_character_count() == 0, "Text2 to be emptied")
        self.ends_cleanly()

    def test_text_of_0_bytes_empties_text2_and_nul_characters_are_kept(self):
        _, finished = self.drop_text(b"", answer="data")
        self.assertTrue(finished.accepted, "0 bytes of text are a drop")
        self.holds(self.text2, "", "Text2 to be emptied")

        line = self.text2.extents()
        first_line = desktop.Rect(line.x + 2, line.y + 2, line.width - 4, 20)
        shown = {}
        # A code point Unicode leaves unassigned is in no font: it shows as the font's box for
        # a missing character, whatever the font is, and so must a NUL (a font may have a
        # glyph of its own for NUL that draws nothing).
        # Each below a first line of more text than an edit of a few keys, as a large drop is.
        rest = "\n" + "wxyz " * 1000
        for what, first in (("plain", "abcde"), ("with NULs", "ab\0cd\0\0e"),
                            ("with characters no font has", "ab\u0378cd\u0378\u0378e")):
            payload = first + rest
            _, finished = self.drop_text(payload.encode())
            self.assertTrue(finished.accepted)
            t = text_iface(self.text2)
            wait_until(lambda: t.get_character_count() == len(payload), f"Text2 to hold {payload!r}")
            if "\0" in payload:
                # Each character reads back at its own offset. The accessibility bus carries no
                # NUL: a NUL reads as nothing, and a read of the whole text ends at the first one.
                self.assertEqual([t.get_text(i, i + 1) or "\0" for i in range(len(first))], list(first))
                self.assertEqual(self.text2.text(), payload.split("\0")[0])
            self.screen.settle()
            shown[what] = list(self.screen.screenshot().pixels(first_line))
        ink = {what: sum(1 for p in pixels if max(abs(c - 255) for c in p) > 48) for what, pixels in shown.items()}
        self.assertGreater(ink["with NULs"], ink["plain"], "each NUL shows as a mark of its own")
        self.assertTrue(shown["with NULs"] == shown["with characters no font has"],
                        "each NUL shows as the font's box for a missing character")
        self.ends_cleanly()


class MoveTest(Sources):
    def test_a_move_asks_the_source_to_delete_the_text_before_the_drop_finishes(self):
        # XDND's move: the target converts the selection to DELETE, naming the drop's time,
        # and then finishes. A source that never answers holds the finish back 2 s at most.
        cases = [  # keys held at the drop, whether the source answers DELETE, the finish's action
            ("no key: a move", (), True, "XdndActionMove"),
            ("Ctrl: a copy", ("ctrl",), True, "XdndActionCopy"),
            ("a move, the source never answering", (), False, "XdndActionMove"),
        ]
        for what, keys, answers, action in cases:
            with self.subTest(what):
                s = self.source()
                self.screen.key_down(*keys)
                try:
                    # As a source does, it asks for the action the keys held stand for.
                    self.assertEqual(s.offer(self.target, self.text2.extents().center, action=action), (True, action))
                    s.drop()
                    started = time.monotonic()
                    s.serve(what.encode(), until=lambda: s.finished is not None, timeout=desktop.TIMEOUT,
                            unanswered=() if answers else ("DELETE",))
                    took = time.monotonic() - started
                finally:
                    self.screen.key_up(*keys)
                self.assertEqual((s.finished.accepted, s.finished.action), (True, action))
                asked = [r for r in s.asked_before_finish if r[0] == "DELETE"]
                self.assertEqual(asked, [("DELETE", s.time)] if action == "XdndActionMove" else [])
                self.assertLess(took, 2.0 + 1.0 * SLOW, "the finish waits for the source 2 s at most")
                self.holds(self.text2, what, "Text2 to hold the dropped text")
        self.ends_cleanly()


class NulOutTest(Sources):
    def test_nul_characters_pasted_into_text1_leave_it_in_a_drag_unchanged(self):
        payload = "ab\0cd\0\0e"
        clipboard = self.source()
        clipboard.own_clipboard()
        self.screen.click(*self.text1.extents().center)
        paste = subprocess.Popen(["xdotool", "key", "ctrl+v"], env=self.screen.env)
        # The paste asks for the formats, then the text.
        clipboard.serve(payload.encode(), until=lambda: clipboard.answered >= 2, timeout=desktop.TIMEOUT)
        self.assertEqual(paste.wait(desktop.TIMEOUT), 0)
        t = text_iface(self.text1)
        wait_until(lambda: t.get_character_count() == len(payload), "Text1 to hold the pasted text")
        self.assertEqual([t.get_text(i, i + 1) or "\0" for i in range(len(payload))], list(payload))

        self.screen.key("ctrl+a")
        with XdndTarget(self.screen.display, desktop.Rect(500, 300, 200, 150)) as target:
            self.screen.drag(char_point(self.text1, 1), (600, 375), steps=15, pause=0.03 * SLOW)
            self.assertEqual(target.wait_drop(), payload.encode(), "the drag hands over every character")
        wait_until(lambda: t.get_character_count() == len(payload), "a copy to leave Text1 as it was")
        self.ends_cleanly()


class QuickDragTest(Sources):
    def test_a_drag_of_the_selection_ends_with_the_release_that_ends_it(self):
        cases = [  # xdotool steps from a press on Text1's selection, each burst sent at once
            ("press, tiny move, release", ["mousemove_relative", "--", "12", "0", "mouseup", "1"]),
            # The toolkit drops a move that a later one follows, the release between them
            # notwithstanding: it sees the release away from the last move it knows.
            ("press, tiny move, release, move on",
             ["mousemove_relative", "--", "12", "0", "mouseup", "1", "mousemove_relative", "--", "5", "5"]),
            ("press, move onto Text2, release, move on",
             ["mousemove_relative", "--", "140", "0", "mouseup", "1", "mousemove_relative", "--", "5", "5"]),
            ("a right click while held, then release and move",
             ["mousedown", "3", "mouseup", "3", "mouseup", "1", "sleep", "0.3", "key", "Escape",
              "mousemove_relative", "--", "30", "0"]),
            ("a right click while held, release, moves",
             ["mousedown", "3", "mouseup", "3", "mouseup", "1", "sleep", "0.3",
              "mousemove_relative", "--", "30", "0", "sleep", "0.3", "mousemove_relative", "--", "30", "0"]),
        ]
        self.screen.click(*self.text1.extents().center)
        self.screen.xdotool("type", "--delay", "30", "one two")
        self.holds(self.text1, "one two", "Text1 to hold the typed text")
        for what, steps in cases:
            with self.subTest(what):
                self.screen.click(*self.text2.extents().center)
                self.screen.key("ctrl+a", "BackSpace")
                self.holds(self.text2, "", "Text2 to be empty")
                if self.text1.text() != "one two":
                    self.screen.click(*self.text1.extents().center)
                    self.screen.key("ctrl+a", "BackSpace")
                    self.screen.xdotool("type", "--delay", "30", "one two")
                    self.holds(self.text1, "one two", "Text1 to hold the typed text")
                self.screen.click(*self.text1.extents().center)
                self.screen.key("ctrl+a")
                wait_until(lambda: selected(self.text1) == "one two", "all of Text1 to be selected")
                self.screen.move(*char_point(self.text1, 2))
                subprocess.run(["xdotool", "mousedown", "1", *steps], env=self.screen.env, check=True)
                # Whatever the steps did, no drag runs now: clicks on Text2 are clicks, and
                # the pointer is no drag pointer. (A drag left running drops there.)
                self.screen.settle(0.5)
                before = self.text2.text()
                for _ in range(2):
                    self.screen.click(*self.text2.extents().center)
                    self.screen.settle(0.3)
                    self.assertEqual(self.text2.text(), before, "no drag was left to drop on Text2")
                    self.assertNotIn(self.screen.cursor().name, ("not-allowed", "dnd-move", "dnd-copy", "dnd-none"))
        self.ends_cleanly()


class LateAnswerTest(Sources):
    AREA = desktop.Rect(500, 300, 200, 150)

    def select_typed_text(self):
        """Types "one two" into Text1 once, then selects all of it."""
        if self.text1.text() != "one two":
            self.screen.click(*self.text1.extents().center)
            self.screen.xdotool("type", "--delay", "30", "one two")
            self.holds(self.text1, "one two", "Text1 to hold the typed text")
        self.screen.click(*self.text1.extents().center)
        self.screen.key("ctrl+a")
        wait_until(lambda: selected(self.text1) == "one two", "all of Text1 to be selected")

    def carry_selection(self, target, to, keys=()):
        """Presses on the selection and moves in steps to `to`; then, keys held, waits until
        the target has answered every position, so that the next pixel is told at once."""
        start = char_point(self.text1, 2)
        self.screen.move(*start)
        self.screen.press()
        for i in range(1, 13):
            self.screen.move(round(start[0] + (to[0] - start[0]) * i / 12), round(start[1] + (to[1] - start[1]) * i / 12))
        self.screen.key_down(*keys)
        wait_until(lambda: target.positions and target.answered == len(target.positions),
                   "the target to answer every position")

    def test_a_drop_goes_by_the_answer_for_the_point_of_the_release(self):
        # A busy program answers each position late, and the drag source tells it nothing
        # new while it waits: the last answer the source has may be for a point the pointer
        # has left. The drop must still go by what the target says of the release point.
        refused, taken = (550, 375), (650, 375)
        cases = [  # the point told to the target last, the release point, released after its answer?
            ("refused, then released where it takes text, at once", refused, taken, False, True),
            ("refused, then released where it takes text, after the refusal", refused, taken, True, True),
            ("taken, then released where it refuses, at once", taken, refused, False, False),
            ("taken, then released where it refuses, after the answer", taken, refused, True, False),
        ]
        for what, told, released, after_answer, drops in cases:
            with self.subTest(what):
                self.select_typed_text()
                # Late, but well within the 2 s the runtime waits for each answer.
                target = XdndTarget(self.screen.display, self.AREA, refuses=lambda x, y: x < 600,
                                    answer_delay=0.4)
                with target:
                    self.carry_selection(target, (told[0] - 1, told[1]))
                    self.screen.move(*told)
                    wait_until(lambda: target.positions[-1] == told, "the source to tell the target the point")
                    told_answers = target.answered + 1
                    self.screen.move(*released)  # while the source waits for the answer
                    if after_answer:
                        wait_until(lambda: target.answered >= told_answers, "the target's answer")
                        self.screen.settle(0.3)
                    self.screen.release()
                    if drops:
                        self.assertEqual(target.wait_drop(), b"one two")
                    else:
                        wait_until(lambda: "XdndLeave" in target.events[target.events.index("XdndEnter"):],
                                   "the source to leave the target")
                        self.assertNotIn("XdndDrop", target.events)
                    self.assertEqual(target.positions[-1], released, "the target was told the release point")
                self.assertNotIn(self.screen.cursor().name, ("not-allowed", "dnd-move", "dnd-copy", "dnd-none"))
                self.holds(self.text1, "one two", "Text1 to keep its text: a copy or no drop")
        self.ends_cleanly()

    def test_a_release_just_beside_the_window_that_answered_drops_where_it_was_released(self):
        # Until a target's first answer the toolkit's drag takes no move within a few
        # pixels of where it entered it: a move from that target's edge onto the window
        # beside it is told to no one, and the answer the source then reads is for the
        # pixel beside the release. The drop goes to the window under the release all the
        # same, and nowhere else.
        left, right = desktop.Rect(500, 300, 100, 150), desktop.Rect(600, 300, 100, 150)
        cases = [  # what, the right window (a slow target's right, a program's that takes no drops),
                   # the moves after the drag is over the left one, the window the text goes to
            ("entered at its edge, a late target answers for the pixel beside the release",
             "late target", [(599, 290), (599, 300), (601, 300)], "right"),
            ("the runtime's refusal on the window beside answers for the pixel beside the release",
             "no drops", [(580, 375), (600, 375), (599, 375)], "left"),
        ]
        x = display.Display(self.screen.display)
        self.addCleanup(x.close)
        for what, beside, moves, goes_to in cases:
            with self.subTest(what):
                self.select_typed_text()
                late = beside == "late target"
                targets = {"left": XdndTarget(self.screen.display, left, answer_delay=0.4 if late else 0.0)}
                if late:
                    targets["right"] = XdndTarget(self.screen.display, right)
                else:  # a window of a program that takes no drops, as a terminal's
                    plain = x.screen().root.create_window(right.x, right.y, right.width, right.height, 0,
                                                          X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                                                          override_redirect=True)
                    plain.map()
                    x.sync()
                    self.addCleanup(lambda w=plain: (w.destroy(), x.sync()))
                with contextlib.ExitStack() as held:
                    for t in targets.values():
                        held.enter_context(t)
                    first = targets["left"]
                    start = char_point(self.text1, 2)
                    self.screen.move(*start)
                    self.screen.press()
                    to = moves[0]
                    for i in range(1, 13):
                        self.screen.move(round(start[0] + (to[0] - start[0]) * i / 12),
                                         round(start[1] + (to[1] - start[1]) * i / 12))
                    if late:
                        # Above the windows, where no target is; then into the left one at
                        # its edge and at once onto the right one, before the late answer.
                        self.screen.settle(0.3)
                        self.screen.move(*moves[1])
                        wait_until(lambda: first.positions and first.positions[-1] == moves[1],
                                   "the source to tell the left target the point")
                        self.screen.move(*moves[2])
                        wait_until(lambda: first.answered == len(first.positions), "the left target's answer")
                    else:
                        wait_until(lambda: first.positions and first.answered == len(first.positions),
                                   "the left target to answer every position")
                        # Out onto the window beside and back, faster than the source
                        # answers itself for the window beside.
                        subprocess.run(["xdotool", "mousemove", str(moves[1][0]), str(moves[1][1]),
                                        "mousemove", str(moves[2][0]), str(moves[2][1])],
                                       env=self.screen.env, check=True)
                    self.screen.settle(0.3)
                    self.screen.release()
                    wait_until(lambda: any(t.received is not None for t in targets.values()), "a drop")
                    self.screen.settle(0.3)
                    self.assertEqual({n: t.received for n, t in targets.items()},
                                     {n: b"one two" if n == goes_to else None for n in targets})
                    self.assertEqual(targets[goes_to].positions[-1], moves[-1], "the target was told the release point")
                self.assertNotIn(self.screen.cursor().name, ("not-allowed", "dnd-move", "dnd-copy", "dnd-none"))
                self.holds(self.text1, "one two", "Text1 to keep its text: a copy")
        self.ends_cleanly()

    def test_the_keys_held_at_the_release_decide_while_the_target_answers(self):
        # Ctrl held at the release makes the drag a copy, however soon after it the user
        # lets go of the key and however late the target answers.
        self.select_typed_text()
        with XdndTarget(self.screen.display, self.AREA, answer_delay=0.4) as target:
            self.carry_selection(target, (600, 375), keys=("ctrl",))
            self.screen.move(601, 375)
            wait_until(lambda: target.positions and target.actions[-1] == "XdndActionCopy",
                       "the source to ask for a copy")
            subprocess.run(["xdotool", "mousemove", "610", "375", "mouseup", "1", "keyup", "ctrl"],
                           env=self.screen.env, check=True)
            self.assertEqual(target.wait_drop(), b"one two")
            self.assertEqual(target.positions[-1], (610, 375))
            self.assertEqual(target.actions[-1], "XdndActionCopy", "the last position asks for a copy")
        self.screen.settle(0.5)
        self.holds(self.text1, "one two", "Text1 to keep its text: a copy")
        self.ends_cleanly()

    def test_a_fresh_answer_is_not_asked_again_after_the_release(self):
        # The target answers by the keys held as it answers, as programs on the toolkit do.
        # Answered at the point of the release with Ctrl held, the drag is a copy even when
        # the key is let go right after the button: asked again then, it would be a move.
        self.select_typed_text()
        with XdndTarget(self.screen.display, self.AREA, answer_delay=0.2,
                        keys_decide=True) as target:
            self.carry_selection(target, (600, 375), keys=("ctrl",))
            self.screen.move(601, 375)
            wait_until(lambda: target.positions[-1] == (601, 375) and target.answered == len(target.positions),
                       "the target to answer for the point")
            self.screen.settle(0.3)
            subprocess.run(["xdotool", "mouseup", "1", "keyup", "ctrl"], env=self.screen.env, check=True)
            self.assertEqual(target.wait_drop(), b"one two")
        self.screen.settle(0.5)
        self.holds(self.text1, "one two", "Text1 to keep its text: a copy")
        self.ends_cleanly()

    def test_a_release_where_the_answer_holds_goes_at_once(self):
        # The target answers late, for its whole window, and wants no positions inside it:
        # the source tells it none there. A release right after a move inside goes by that
        # answer at once; waiting for an answer to a position never sent would hold the
        # release for the whole wait (2 s) before the drop.
        self.select_typed_text()
        with XdndTarget(self.screen.display, self.AREA, answer_delay=0.3, same_answer=True) as target:
            self.carry_selection(target, (600, 375))
            told = len(target.positions)
            self.screen.move(603, 377)
            released = time.monotonic()
            self.screen.release()
            self.assertEqual(target.wait_drop(), b"one two")
            took = time.monotonic() - released
            self.assertEqual(len(target.positions), told, "the source told no position inside the answer's window")
            # Not scaled by E2E_SLOW: a slow build still drops in a fraction of the wait.
            self.assertLess(took, GATE_WAIT * 0.6, "the drop waited for an answer that was never asked for")
        self.holds(self.text1, "one two", "Text1 to keep its text: a copy")
        self.ends_cleanly()


class FinishTest(Sources):
    AREA = desktop.Rect(500, 300, 200, 150)

    def test_a_move_leaves_text1_only_when_the_target_finishes_it_as_one(self):
        # The target answers every position with a move (a copy with Ctrl). What it did comes
        # at the end: its XdndFinished says whether it took the drop and how (XDND 5). A bridge
        # to another window system that delivered nothing answers "move" all the same.
        cases = [  # what the target does (XdndTarget's options), keys held, Text1 after the drop
            ("taken as a move", dict(finish="move"), (), "one "),
            ("taken as a copy", dict(finish="copy"), (), "one two"),
            ("not taken", dict(finish="refused"), (), "one two"),
            ("not taken, though naming a move", dict(finish="refused move"), (), "one two"),
            ("never finished", dict(finish=None), (), "one two"),
            ("done, in XDND 4, which says no more: its last answer stands", dict(finish="move", version=4), (),
             "one "),
            # Ctrl held at the release asked for a copy, and the target answered so; a target
            # that reads the keys again once they are let go may still finish it as a move.
            ("answered a copy, finished as a move", dict(finish="move"), ("ctrl",), "one two"),
            ("asked for naming no time, taken as a move", dict(finish="move", asks="with no time"), (), "one "),
            # mutter's bridge to Wayland asks for the formats first; given none, it took no
            # text, and yet finished the drop as a move.
            ("asked for as a bridge asks, taken as a move", dict(finish="move", asks="as a bridge"), (), "one "),
        ]
        self.screen.click(*self.text1.extents().center)
        for what, does, keys, left in cases:
            with self.subTest(what):
                if self.text1.text() != "one two":
                    self.screen.click(*self.text1.extents().center)
                    self.screen.key("ctrl+a", "BackSpace")
                    self.screen.xdotool("type", "--delay", "30", "one two")
                    self.holds(self.text1, "one two", "Text1 to hold the typed text")
                self.screen.key("ctrl+End", *["shift+Left"] * 3)
                wait_until(lambda: selected(self.text1) == "two", "'two' to be selected")
                with XdndTarget(self.screen.display, self.AREA, keys_decide=True, **does) as target:
                    self.screen.drag(char_point(self.text1, 5), self.AREA.center, modifiers=keys, steps=15,
                                     pause=0.03 * SLOW)
                    self.assertEqual(target.wait_drop(), b"two")
                    self.assertEqual(target.actions[-1], "XdndActionCopy" if keys else "XdndActionMove")
                    self.program.sync()
                    self.holds(self.text1, left, f"Text1 to hold {left!r}")
                    self.screen.settle(0.3)
                    self.program.sync()
                    self.assertEqual(self.text1.text(), left)
        self.ends_cleanly()


class PlainWindow:
    """A window of the test's own that takes no drops (not XDND-aware), above all others,
    as a terminal's window is."""

    def __init__(self, display_name, rect):
        self.d = display.Display(display_name)
        screen = self.d.screen()
        self.window = screen.root.create_window(rect.x, rect.y, rect.width, rect.height, 0, X.CopyFromParent,
                                                X.InputOutput, X.CopyFromParent, background_pixel=screen.black_pixel,
                                                override_redirect=True)
        self.window.map()
        self.window.configure(stack_mode=X.Above)
        self.d.sync()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.d.close()
        return False


class CoveredTargetTest(Sources):
    TARGET = desktop.Rect(500, 300, 200, 150)
    COVER = desktop.Rect(480, 280, 120, 190)  # over the target's left half

    def select_typed_text(self):
        if self.text1.text() != "one two":
            self.screen.click(*self.text1.extents().center)
            self.screen.key("ctrl+a", "BackSpace")
            self.screen.xdotool("type", "--delay", "30", "one two")
            self.holds(self.text1, "one two", "Text1 to hold the typed text")
        self.screen.click(*self.text1.extents().center)
        self.screen.key("ctrl+a")
        wait_until(lambda: selected(self.text1) == "one two", "all of Text1 to be selected")

    def carry_selection(self, via, end, answered):
        """Presses on Text1's selection and moves in steps through via (where the target is
        let answer) to end, and a pixel on and back; the button stays held."""
        start = char_point(self.text1, 2)
        self.screen.move(*start)
        self.screen.press()
        for a, b in ((start, via), (via, end)) if via else ((start, end),):
            for i in range(1, 16):
                self.screen.move(round(a[0] + (b[0] - a[0]) * i / 15), round(a[1] + (b[1] - a[1]) * i / 15))
                time.sleep(0.03 * SLOW)
            if b == via:
                wait_until(lambda: answered(via), "the target's answer")
        self.screen.move(end[0] + 1, end[1])
        self.screen.move(*end)
        self.program.sync()

    def test_a_release_over_a_window_that_takes_no_drops_drops_nothing_under_it(self):
        # The target of a drag is the window under the pointer; the one the plain window
        # covers must not take a drop released over the plain window.
        cases = [  # the point the drag passes, where it ends, whether the target takes the drop there
            ("over the plain window, above the target", None, (550, 375), False),
            ("over the target beside the plain window", None, (650, 375), True),
            ("over the target, then the plain window", (650, 375), (550, 375), False),
        ]
        for what, via, end, drops in cases:
            with self.subTest(what):
                self.select_typed_text()
                with XdndTarget(self.screen.display, self.TARGET, keys_decide=True, finish="move") as target, \
                        PlainWindow(self.screen.display, self.COVER):
                    self.carry_selection(via, end, lambda p: target.answered and target.positions[-1] == p)
                    if drops:
                        wait_until(lambda: target.answered and target.positions[-1] == end, "the target's answer")
                    else:  # the pointer shows that no drop is taken there
                        wait_until(lambda: self.screen.cursor().name in ("not-allowed", "dnd-none", "forbidden"),
                                   "the pointer of no drop")
                    self.screen.release()
                    released = time.monotonic()
                    if drops:
                        self.assertEqual(target.wait_drop(), b"one two")
                        self.holds(self.text1, "", "a move to take the text out of Text1")
                    else:
                        self.program.sync()
                        self.screen.settle(0.3)
                        told = [p for p in target.positions if self.COVER.contains(*p)]
                        self.assertEqual(told, [], "the target was told nothing of the plain window's pixels")
                        self.assertNotIn("XdndDrop", target.events)
                        self.holds(self.text1, "one two", "Text1 to keep its text")
                wait_until(lambda: self.screen.cursor().name not in ("not-allowed", "dnd-move", "dnd-copy", "dnd-none"),
                           "the drag to end")
                # The window that stands in for no target answers at once: the release waits
                # for no answer (up to 2 s).
                self.assertLess(time.monotonic() - released, 1.0 * SLOW, "the drag ends at the release")
        self.ends_cleanly()

    def test_a_second_instance_under_a_window_that_takes_no_drops_takes_none_there(self):
        other = self.screen.start(os.path.join(BIN_DIR, "oletextdrag", "oletextdrag"))
        self.addCleanup(other.stop)
        window = wait_until(other.x_windows, "the second window")[0]
        self.screen.move_window(window, 500, 0)
        _, other_text2 = sorted(other.window().find_all("text"), key=lambda n: n.extents().x)
        box = other_text2.extents()
        cover = desktop.Rect(box.x - 10, box.y - 10, box.width // 2 + 10, box.height + 20)
        covered, beside = (box.x + box.width // 4, box.center[1]), (box.x + 3 * box.width // 4, box.center[1])
        cases = [  # where the drag ends, whether the other Text2 takes the drop
            ("over the plain window, above the other Text2", covered, False),
            ("over the other Text2 beside the plain window", beside, True),
        ]
        for what, end, drops in cases:
            with self.subTest(what):
                self.select_typed_text()
                with PlainWindow(self.screen.display, cover):
                    self.carry_selection(None, end, None)
                    self.screen.release()
                    if drops:
                        wait_until(lambda: other_text2.text() == "one two", "the other Text2 to take the drop")
                        self.holds(self.text1, "", "a move to take the text out of Text1")
                    else:
                        other.sync()
                        self.program.sync()
                        self.screen.settle(0.3)
                        self.assertEqual(other_text2.text(), "", "the covered Text2 took nothing")
                        self.holds(self.text1, "one two", "Text1 to keep its text")
        self.assertEqual((other.stderr(), self.program.stderr()), ("", ""))
        self.ends_cleanly()

    def test_a_release_on_a_title_bar_drops_nothing_under_it(self):
        # The second window's frame covers a target below it: released on its title bar, the
        # drag's target is the second window, which takes no drop there.
        other = self.screen.start(os.path.join(BIN_DIR, "oletextdrag", "oletextdrag"))
        self.addCleanup(other.stop)
        window = wait_until(other.x_windows, "the second window")[0]
        self.screen.move_window(window, 500, 200)
        client = other.window().extents()
        title = (client.x + 40, client.y - 8)
        self.select_typed_text()
        target = XdndTarget(self.screen.display, desktop.Rect(client.x, client.y - 40, 120, 60))
        target.window.configure(stack_mode=X.Below)  # under every window
        target.d.sync()
        with target:
            self.carry_selection(None, title, None)
            wait_until(lambda: self.screen.cursor().name in ("not-allowed", "dnd-none", "forbidden"),
                       "the pointer of no drop")
            self.screen.release()
            self.program.sync()
            self.screen.settle(0.3)
            self.assertEqual([p for p in target.positions if p[1] < client.y], [], "told of the title bar")
            self.assertNotIn("XdndDrop", target.events)
        self.holds(self.text1, "one two", "Text1 to keep its text")
        self.assertEqual(other.stderr(), "")
        self.ends_cleanly()


if __name__ == "__main__":
    desktop.main(globals(), window_manager=True)  # which closes the window at Alt+F4
