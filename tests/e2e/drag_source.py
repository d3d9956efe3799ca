#!/usr/bin/python3
"""A drag source of another toolkit (GTK) that offers what a text editor never would:
raw bytes under formats of our choosing, such as text that is not UTF-8, or no text.

usage: drag_source.py FILE FORMAT...
The window sits at 400,300 and shows "drag me"; dragging it offers the bytes of FILE
under each FORMAT. At the end of each drag it prints "end: ACTION", after "failed:
REASON" when no target took the drop, and after "delete" when the target asked it to
delete what it moved."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

with open(sys.argv[1], "rb") as f:
    payload = f.read()
formats = sys.argv[2:]

window = Gtk.Window(title="drag source")
window.set_default_size(200, 120)
window.move(400, 300)
area = Gtk.EventBox()
area.add(Gtk.Label(label="drag me"))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                     [Gtk.TargetEntry.new(f, 0, i) for i, f in enumerate(formats)],
                     Gdk.DragAction.COPY | Gdk.DragAction.MOVE)


def data_get(widget, context, selection, info, time):
    selection.set(selection.get_target(), 8, payload)


def drag_failed(widget, context, result):
    print("failed:", result.value_nick, flush=True)
    return False


def data_delete(widget, context):
    print("delete", flush=True)


def drag_end(widget, context):
    action = context.get_selected_action()
    print("end:", action.value_nicks[0] if action else "none", flush=True)


area.connect("drag-data-get", data_get)
area.connect("drag-failed", drag_failed)
area.connect("drag-data-delete", data_delete)
area.connect("drag-end", drag_end)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
