"""The X server as the tests read it, through python3-xlib: this process's connection to each
display for what is polled (the pointer's buttons and image), one of its own for each
single request, and the one request the tests need that python3-xlib lacks, the pointer's
image together with the name of the theme's pointer it shows (XFixes 2)."""

import array
import contextlib

from Xlib import X, display as xdisplay, error
from Xlib.protocol import event, rq


# python3-xlib keeps each extension's major opcode and event and error codes in tables of
# its connection class, shared by every connection of the process; a test that talks to
# two servers (XWayland and the X server its peers run on) would have the second's codes
# overwrite the first's. Each connection gets tables of its own.
class _OwnTablesDisplay(xdisplay._BaseDisplay):
    def __init__(self, *args, **keys):
        self.extension_major_opcodes = {}
        self.error_classes = error.xerror_class.copy()
        self.event_classes = event.event_class.copy()
        super().__init__(*args, **keys)


xdisplay._BaseDisplay = _OwnTablesDisplay

_connections = {}


def connection(name):
    """This process's connection to the display `name`, opened on first use."""
    d = _connections.get(name)
    if d is None:
        try:
            d = _connections[name] = xdisplay.Display(name)
        except error.DisplayError as e:
            raise RuntimeError(f"cannot open display {name}: {e}") from None
        d.xfixes_query_version()  # the server takes XFixes 2 requests only from a client that said its version
    return d


@contextlib.contextmanager
def connected_once(name):
    """A connection of its own, closed after: it keeps no server running that would end with
    its last client (an XWayland started on demand)."""
    try:
        d = xdisplay.Display(name)
    except error.DisplayError as e:
        raise RuntimeError(f"cannot open display {name}: {e}") from None
    try:
        yield d
    finally:
        d.close()


def disconnect(name):
    """Closes the connection to `name`, if any: before its server goes away."""
    d = _connections.pop(name, None)
    if d is not None:
        try:
            d.close()
        except (error.ConnectionClosedError, OSError):
            pass


class _GetCursorImageAndName(rq.ReplyRequest):
    _request = rq.Struct(rq.Card8("opcode"), rq.Opcode(25), rq.RequestLength())
    _reply = rq.Struct(rq.ReplyCode(), rq.Pad(1), rq.Card16("sequence_number"), rq.ReplyLength(),
                       rq.Int16("x"), rq.Int16("y"), rq.Card16("width"), rq.Card16("height"),
                       rq.Card16("xhot"), rq.Card16("yhot"), rq.Card32("cursor_serial"),
                       rq.Card32("cursor_atom"), rq.Card16("nbytes"), rq.Pad(2),
                       rq.Binary("image_and_name"))  # width x height ARGB words, then the name


def cursor_image(name):
    """The pointer as the server shows it now: (width, height, hot spot, name, ARGB pixels)."""
    try:
        r = _cursor_reply(connection(name))
    except error.BadAccess:
        # The server refuses the image of a cursor whose owner has gone to every client but
        # one in the owner's place, which a new connection may take.
        disconnect(name)
        r = _cursor_reply(connection(name))
    n = r.width * r.height
    pixels = array.array("I", r.image_and_name[:4 * n])  # in this connection's byte order
    return (r.width, r.height, (r.xhot, r.yhot),
            r.image_and_name[4 * n:4 * n + r.nbytes].decode(errors="replace"), tuple(pixels))


def _cursor_reply(d):
    return _GetCursorImageAndName(display=d.display, opcode=d.display.get_extension_major("XFIXES"))


def buttons_down(name):
    """The pointer's button state mask (Button1Mask is 1 << 8)."""
    return connection(name).screen().root.query_pointer().mask


def selection_owner(name, selection):
    """The window that owns a selection now, 0 for none."""
    with connected_once(name) as d:
        owner = d.get_selection_owner(d.intern_atom(selection))
    return owner if isinstance(owner, int) else owner.id


def send_delete_window(name, window):
    """WM_DELETE_WINDOW to a window, as its close button sends it; one gone meanwhile has
    nothing to close."""
    with connected_once(name) as d:
        target = d.create_resource_object("window", window)
        message = event.ClientMessage(window=target, client_type=d.intern_atom("WM_PROTOCOLS"),
                                      data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=0, onerror=error.CatchError(error.BadWindow))
        d.sync()
