#!/usr/bin/python3
"""A drop target of another toolkit (GTK) that answers text drags as told: the action it
asks for, and whether it takes the drop or refuses it at the end.

usage: drop_target.py copy|move take|refuse
The window sits at 400,300 and shows "drop here". It prints "answered" once it has first
answered a drag over it: a drop released before that is no drop of its own, the compositor
cancels it. A drop it takes prints "took: TEXT" (its text asked for and read); one it
refuses prints "refused" without asking for the text."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

action = {"copy": Gdk.DragAction.COPY, "move": Gdk.DragAction.MOVE}[sys.argv[1]]
takes = sys.argv[2] == "take"
TEXT = "text/plain;charset=utf-8"

window = Gtk.Window(title="drop target")
window.set_default_size(200, 120)
window.move(400, 300)
area = Gtk.EventBox()
area.add(Gtk.Label(label="drop here"))
window.add(area)
area.drag_dest_set(0, [Gtk.TargetEntry.new(TEXT, 0, 0)], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)


answered = False


def motion(widget, context, x, y, time):
    global answered
    Gdk.drag_status(context, action, time)
    if not answered:
        answered = True
        print("answered", flush=True)
    return True


def drop(widget, context, x, y, time):
    if takes:
        widget.drag_get_data(context, Gdk.Atom.intern(TEXT, False), time)
    else:
        print("refused", flush=True)
        Gtk.drag_finish(context, False, False, time)
    return True


def received(widget, context, x, y, selection, info, time):
    print("took:", selection.get_data().decode("utf-8", "replace"), flush=True)
    Gtk.drag_finish(context, True, action == Gdk.DragAction.MOVE, time)


area.connect("drag-motion", motion)
area.connect("drag-drop", drop)
area.connect("drag-data-received", received)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
