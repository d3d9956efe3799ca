"""Cases that cannot hold yet on a desktop layer, each with its reason, in one place: a case
listed here that holds after all fails its run (an unexpected success, or "holds now"), so
that the fix that made it hold takes it out. A layer is E2E_BACKEND's value (x11 for the
plain X server); a pattern of "*" stands for every layer but x11.

FAULTS maps (layer pattern, case) to the reason. A case is a test method, named
"Class.test_name" (marked as an expected failure on that layer), or a row of the text drag
table of test_oletextdrag.PeersTest, named "CASE, KEYS"."""

import fnmatch

# Why, once for each kind of fault.
COPY_ANSWER = ("a move into Text2 leaves a GTK source's text: the source is not told the move "
               "(zenity keeps its selection)")
NO_MOVE_TOLD = "a Wayland drag's source is not told a move: Text1 keeps text moved into another program"
NO_CTRL = "on Wayland the drop does not see Ctrl held: a drag between the boxes with Ctrl moves"
NO_BRIDGE = "sway does not bridge an XWayland drag to a Wayland program: the drop never comes (the text stays)"
MUTTER_X_TO_WAYLAND = ("mutter delivers nothing of an XWayland drag to a Wayland program, and a move "
                       "then deletes Text1's selection: the text is lost")
MUTTER_WAYLAND_TO_QT = "on mutter a GTK Wayland drag's text never reaches a Qt Wayland Text2"
KWIN_WAYLAND_TO_X = ("on KWin a GTK Wayland drag onto Text2 on XWayland delivers an earlier drag's text "
                     "(Text1's), not zenity's")
STALE_CURSOR = ("after text drags between two instances a box prints \"QTextCursor::setPosition: "
                "Position 'N' out of range\" on standard error")
MUTTER_EARLIER = "on mutter a drop from a GTK Wayland drag source delivers an earlier drag's text"
KWIN_NO_FAILED = "on KWin a GTK drag source that no target took is told the drag ended, not that it failed"
SWAY_NO_END = "on sway a GTK Wayland drag source dropping onto Text2 on XWayland is never told the drag ended"
FRACTIONS = ("on Wayland the runtime rounds the pointer's position: from +0.5 of a pixel on, a point "
             "and a hit test land on the next pixel right and below")
MUTTER_POINTER = "over the bare desktop during a press-drag mutter shows its own pointer, not the program's"

FAULTS = {
    ("x11", "zenity on the desktop to Text2, none"): COPY_ANSWER,
    ("*", "zenity on X11 to Text2, none"): COPY_ANSWER,
    ("wayland", "zenity on the desktop to Text2, none"): COPY_ANSWER,
    ("kwin", "zenity on the desktop to Text2, none"): COPY_ANSWER,
    ("sway-xwayland", "zenity on the desktop to Text2, none"): COPY_ANSWER,
    # oletextdrag natively on Wayland
    ("wayland", "Text1 to a second instance, none"): NO_MOVE_TOLD,
    ("mutter", "Text1 to a second instance, none"): NO_MOVE_TOLD,
    ("kwin", "Text1 to a second instance, none"): NO_MOVE_TOLD,
    ("wayland", "Text1 to zenity on the desktop, none"): NO_MOVE_TOLD,
    ("mutter", "Text1 to zenity on the desktop, none"): NO_MOVE_TOLD,
    ("kwin", "Text1 to zenity on the desktop, none"): NO_MOVE_TOLD,
    ("wayland", "Text1 to Text2, Ctrl"): NO_CTRL,
    ("mutter", "Text1 to Text2, Ctrl"): NO_CTRL,
    ("kwin", "Text1 to Text2, Ctrl"): NO_CTRL,
    ("mutter", "zenity on the desktop to Text2, none"): MUTTER_WAYLAND_TO_QT,
    ("mutter", "zenity on the desktop to Text2, Ctrl"): MUTTER_WAYLAND_TO_QT,
    # oletextdrag on XWayland, zenity natively on Wayland
    ("sway-xwayland", "Text1 to zenity on the desktop, none"): NO_BRIDGE,
    ("sway-xwayland", "Text1 to zenity on the desktop, Ctrl"): NO_BRIDGE,
    ("mutter-xwayland", "Text1 to zenity on the desktop, none"): MUTTER_X_TO_WAYLAND,
    ("mutter-xwayland", "Text1 to zenity on the desktop, Ctrl"): MUTTER_X_TO_WAYLAND,
    ("mutter-xwayland", "zenity on the desktop to Text2, none"): MUTTER_WAYLAND_TO_QT,
    ("mutter-xwayland", "zenity on the desktop to Text2, Ctrl"): MUTTER_WAYLAND_TO_QT,
    ("kwin-xwayland", "Text1 to zenity on the desktop, none"): "on KWin " + NO_MOVE_TOLD[2:],
    ("kwin-xwayland", "zenity on the desktop to Text2, none"): KWIN_WAYLAND_TO_X,
    ("kwin-xwayland", "zenity on the desktop to Text2, Ctrl"): KWIN_WAYLAND_TO_X,
    # the scripts' own cases
    ("mutter*", "WithAnotherProgramTest.test_bytes_that_are_not_utf8_show_replacement_characters"): MUTTER_EARLIER,
    ("mutter*", "WithAnotherProgramTest.test_a_drag_without_text_is_refused"): MUTTER_WAYLAND_TO_QT,
    ("kwin", "WithAnotherProgramTest.test_a_drag_without_text_is_refused"): KWIN_NO_FAILED,
    ("sway-xwayland", "WithAnotherProgramTest.test_bytes_that_are_not_utf8_show_replacement_characters"): SWAY_NO_END,
    ("sway-xwayland", "WithAnotherProgramTest.test_a_drag_without_text_is_refused"): SWAY_NO_END,
    ("mutter*", "PaintTest.test_points_at_fractions_of_a_pixel_cover_the_pixel_under_the_pointer"): FRACTIONS,
    ("kwin*", "PaintTest.test_points_at_fractions_of_a_pixel_cover_the_pixel_under_the_pointer"): FRACTIONS,
    ("mutter*", "CornerTest.test_a_press_between_pixels_counts_on_the_pixel_under_the_pointer"): FRACTIONS,
    ("kwin*", "CornerTest.test_a_press_between_pixels_counts_on_the_pixel_under_the_pointer"): FRACTIONS,
    ("mutter*", "RosterTest.test_the_pointer_is_the_drag_icon_from_press_to_release"): MUTTER_POINTER,
    ("mutter*", "DragButtonTest.test_the_pointer_is_the_drag_icon_from_press_to_release"): MUTTER_POINTER,
}


def reason(layer, case):
    """Why a case cannot hold yet on a layer, or None where it should."""
    for (pattern, name), why in FAULTS.items():
        if name == case and (fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer != "x11")):
            return why
    return None

# Cases that hold on some runs of a layer and not on others: skipped there, saying why.
UNSTEADY = {
    ("mutter*", "WithAnotherProgramTest.test_text_from_zenity_replaces_all_of_text2"):
        "on mutter a GTK Wayland drag's text reaches Text2 on some runs only",
    ("mutter", "PeersTest.test_with_a_second_instance_and_between_the_boxes"):
        "on mutter the typing into a box of two instances side by side is lost on some runs",
    ("mutter", "Text1 to zenity on the desktop, none"): "on mutter the text reaches zenity on some runs only",
    ("mutter", "Text1 to zenity on the desktop, Ctrl"): "on mutter the text reaches zenity on some runs only",
    ("mutter-xwayland", "Text1 to zenity on the desktop, none"):
        "on mutter a move of Text1's selection to a Wayland zenity deletes it on some runs, keeps it on others",
}


def unsteady(layer, case):
    """Why a row of the drag table holds on some runs of a layer only, or None."""
    return next((why for (pattern, name), why in UNSTEADY.items()
                 if name == case and fnmatch.fnmatch(layer, pattern)), None)


def mark(module_globals, layer):
    """Marks the test methods listed for this layer as expected failures (or skips the
    unsteady ones), saying why."""
    import unittest
    for (pattern, name), why in UNSTEADY.items():
        if "." not in name or "," in name:
            continue
        cls, method = name.split(".", 1)
        test_class = module_globals.get(cls)
        if test_class is not None and hasattr(test_class, method) and fnmatch.fnmatch(layer, pattern):
            setattr(test_class, method, unittest.skip(f"unsteady on {layer}: {why}")(getattr(test_class, method)))
    for (pattern, name), why in FAULTS.items():
        if "." not in name or "," in name or not (fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer != "x11")):
            continue
        cls, method = name.split(".", 1)
        test_class = module_globals.get(cls)
        if test_class is None or not hasattr(test_class, method):
            continue
        print(f"expected to fail on {layer}: {name}: {why}", flush=True)
        setattr(test_class, method, unittest.expectedFailure(getattr(test_class, method)))


# Lines a program may print on a layer, with the reason (they end a run in its last step):
# (layer pattern, regular expression): reason.
STDERR = {
    ("*", r"^QTextCursor::setPosition: Position '\d+' out of range$"): STALE_CURSOR,
}


def allowed_stderr(layer):
    """The regular expressions of the lines a program may print on this layer."""
    return [regex for (pattern, regex), why in STDERR.items()
            if fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer != "x11")]
