"""Cases that cannot hold yet on a desktop layer, each with its reason, in one place: a case
listed here that holds after all fails its run (an unexpected success, or "holds now"), so
that the fix that made it hold takes it out. A layer is E2E_BACKEND's value (x11 for the
plain X server); a pattern of "*" stands for every Wayland layer (not x11, nor wine: Wine's
windows are on the X server).

FAULTS maps (layer pattern, case) to the reason. A case is a test method, named
"Class.test_name" (marked as an expected failure on that layer), or a row of the text drag
table of test_oletextdrag.PeersTest, named "CASE, KEYS"."""

import fnmatch

# Why, once for each kind of fault.
COPY_ANSWER = ("a move from zenity into Text2 leaves zenity's text: zenity hears the move (wl_data_source.action "
               "move, then dnd_finished), but GTK 3's Wayland source deletes only for a target that reads its "
               "DELETE type before finishing, and never closes that pipe; through Qt 6.4 such a read blocks for "
               "its 1 s timeout and warns, so the runtime does not ask")
X11_COPY_ANSWER = ("a move from zenity on X11 into Text2 leaves zenity's text: its XDND target is the compositor's "
                   "XWayland bridge, which asks it to delete nothing, and the runtime on Wayland has no XDND to ask with")
SWAY_NO_KEYS = ("sway gives no key to any program during a drag (wlroots' drag drops keys and modifiers): a second "
                "instance cannot know Ctrl, answers a move, and sway takes it; nor can the source keep its text for "
                "Ctrl, since after a drop on another program its keyboard comes back only at the next focus change "
                "(0.5 s and more later, measured), not with the drag's end")
CTRL_ALT = ("mutter and weston choose a copy for Ctrl with Alt held too (Ctrl copies by their rule, whatever "
            "else is held) and tell the program no key during a drag: a drag between the boxes with Ctrl and Alt copies")
KWIN_NO_FAILED = ("on KWin a GTK drag source that no target took is told the drag ended, not that it failed: "
                  "Qt 6.4's Wayland plugin refuses a drag by accepting an empty (not a null) type with no "
                  "action, KWin 5.27 drops wherever a type was accepted, whatever the action (sway and mutter "
                  "cancel), and the plugin finishes the drop it refused; the source hears no action, so "
                  "nothing moves")
FRACTIONS = ("KWin 5.27 rounds the pointer's position to whole pixels before it tells the program (fake "
             "input's pointer_motion_absolute at 62.5 comes out as wl_pointer.motion at 63, whatever the "
             "device): from +0.5 of a pixel on, a point lands on the next pixel right and below, and a "
             "press just past the corner's limit opens it")
MUTTER_POINTER = ("over the bare desktop during a press-drag mutter shows its own pointer, not the program's: "
                  "it shows a client's pointer only while one of the client's surfaces is under it, grab or not")
WESTON_NO_X11_DROP = ("weston 10 bridges no Wayland drag to an X11 window: a text dragged from Text1 onto "
                      "zenity on X11 never arrives, and Text1 keeps it")

FAULTS = {
    ("*", "zenity on the desktop to Text2, none"): COPY_ANSWER,
    ("*", "zenity on X11 to Text2, none"): X11_COPY_ANSWER,
    ("wayland", "Text1 to a second instance, Ctrl"): SWAY_NO_KEYS,
    ("sway-xwayland", "Text1 to a second instance, Ctrl"): SWAY_NO_KEYS,
    # the scripts' own cases
    ("mutter*", "BetweenTheBoxesTest.test_a_drag_moves_the_selection_and_ctrl_copies_it"): CTRL_ALT,
    ("weston*", "BetweenTheBoxesTest.test_a_drag_moves_the_selection_and_ctrl_copies_it"): CTRL_ALT,
    ("kwin*", "WithAnotherProgramTest.test_a_drag_without_text_is_refused"): KWIN_NO_FAILED,
    ("kwin*", "PaintTest.test_points_at_fractions_of_a_pixel_cover_the_pixel_under_the_pointer"): FRACTIONS,
    ("kwin*", "CornerTest.test_a_press_between_pixels_is_tested_where_the_pointer_is"): FRACTIONS,
    ("mutter*", "RosterTest.test_the_pointer_is_the_drag_icon_from_press_to_release"): MUTTER_POINTER,
    ("mutter*", "DragButtonTest.test_the_pointer_is_the_drag_icon_from_press_to_release"): MUTTER_POINTER,
    ("weston*", "Text1 to zenity on X11, none"): WESTON_NO_X11_DROP,
    ("weston*", "Text1 to zenity on X11, Ctrl"): WESTON_NO_X11_DROP,
}

def reason(layer, case):
    """Why a case cannot hold yet on a layer, or None where it should (a layer's own
    reason before the one for every layer)."""
    for (pattern, name), why in sorted(FAULTS.items(), key=lambda entry: entry[0][0] == "*"):
        if name == case and fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer not in ("x11", "wine")):
            return why
    return None


# Cases that hold on some runs of a layer and not on others: skipped there, saying why.
UNSTEADY = {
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
        if "." not in name or "," in name or not (fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer not in ("x11", "wine"))):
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
}


def allowed_stderr(layer):
    """The regular expressions of the lines a program may print on this layer."""
    return [regex for (pattern, regex), why in STDERR.items()
            if fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer not in ("x11", "wine"))]
