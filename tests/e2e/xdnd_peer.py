"""A drag source and a drop target that speak XDND themselves, so a test decides every
step of the protocol and sees the bytes that travel: what the source offers, when it
drops, whether and how it answers the request for the data, whether its window lives
through the drop; and what a program's drag really hands over. Each runs in the test's
process on its own X connection (python3-xlib); nothing here waits without a time limit.

    source = XdndSource(screen.display)
    source.offer(target_window, (x, y))        # enter + position; returns the target's status
    source.drop()                              # XdndDrop
    source.serve(b"text", until=...)           # answers data requests while it waits
    finished = source.wait_finished()          # the target's XdndFinished

    with XdndTarget(screen.display, Rect(...)) as target:   # a window that takes text drops
        ... drag onto it with real input ...
        data = target.wait_drop()              # the bytes the drop handed over
"""

import select
import threading
import time

from Xlib import X, XK, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5


class Finished:
    """The target's XdndFinished: whether it took the drop, and the action it did."""

    def __init__(self, accepted, action):
        self.accepted, self.action = accepted, action

    def __repr__(self):
        return f"Finished(accepted={self.accepted}, action={self.action!r})"


class XdndSource:
    def __init__(self, display_name, formats=("UTF8_STRING", "text/plain;charset=utf-8")):
        self.d = display.Display(display_name)
        self.root = self.d.screen().root
        self.atom = lambda name: self.d.intern_atom(name)
        self.formats = [self.atom(f) for f in formats]
        self.window = self._new_window()
        self.alive = True
        self.requests = []      # (target atom name, time) of each data request heard
        self.statuses = []      # (accepted, action name) of each XdndStatus
        self.finished = None
        self.asked_before_finish = None  # the requests heard before the XdndFinished
        self.answered = 0       # requests answered
        self.target = None
        self.time = X.CurrentTime
        self.incr_chunk = 64 * 1024
        self._stamp = None
        self._incr = None       # an INCR transfer under way: [requestor, property, type, data, offset]

    def _new_window(self):
        w = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                                    event_mask=X.PropertyChangeMask)
        self.d.flush()
        return w

    def close(self):
        try:
            self.d.close()
        except Exception:
            pass

    # --- the source's side of XDND -------------------------------------------------------

    def server_time(self):
        """A timestamp of the X server, from a property change on the source's window."""
        marker = self.atom("_XDND_SOURCE_TIME")
        self._stamp = None
        self.window.change_property(marker, Xatom.STRING, 8, b"t")
        self.d.flush()
        self._wait(lambda: self._stamp is not None, 5.0, "a server time")
        return self._stamp

    def offer(self, target_id, point, action="XdndActionMove", timeout=10.0):
        """Owns XdndSelection, enters the target window and moves to point (root pixels);
        returns the target's first status as (accepted, action name)."""
        self.time = self.server_time()
        self.window.set_selection_owner(self.atom("XdndSelection"), self.time)
        self.target = self.d.create_resource_object("window", target_id)
        types = (self.formats + [0, 0, 0])[:3]
        more = 1 if len(self.formats) > 3 else 0
        if more:
            self.window.change_property(self.atom("XdndTypeList"), Xatom.ATOM, 32, self.formats)
        self._send("XdndEnter", [self.window.id, XDND_VERSION << 24 | more, *types])
        self._send("XdndPosition", [self.window.id, 0, point[0] << 16 | point[1], self.time, self.atom(action)])
        self._wait(lambda: self.statuses, timeout, "the target's XdndStatus")
        return self.statuses[-1]

    def drop(self):
        self._send("XdndDrop", [self.window.id, 0, self.time, 0, 0])

    def own_clipboard(self):
        """Takes the clipboard, so that a paste asks this source for the data."""
        self.window.set_selection_owner(self.atom("CLIPBOARD"), self.server_time())
        self.d.flush()

    def destroy_window(self):
        """The source's window goes away (as when its program closes it or ends)."""
        self.window.destroy()
        self.d.sync()
        self.alive = False

    def _send(self, kind, data):
        message = event.ClientMessage(window=self.target, client_type=self.atom(kind), data=(32, data))
        self.target.send_event(message, event_mask=0)
        self.d.flush()

    # --- answering the target's requests -------------------------------------------------

    def serve(self, payload, until, timeout=20.0, answer="data", delay=0.0, piece_delay=0.0, unanswered=()):
        """Handles events until until() is true, answering each request for the dropped data:
        answer "data" gives payload (by INCR when it is large), "refuse" says the data is not
        there, "ignore" never answers. delay holds each answer back, and piece_delay each
        piece of an INCR transfer, as a busy program would. Requests for the targets named in
        unanswered (e.g. "DELETE") are never answered."""
        deadline = time.monotonic() + timeout
        while not until():
            if time.monotonic() > deadline:
                raise TimeoutError("timed out serving the drop")
            for e in self._events(min(0.05, max(0.0, deadline - time.monotonic()))):
                if e.type == X.SelectionRequest:
                    if answer == "ignore" or self._name(e.target) in unanswered:
                        continue
                    if delay:
                        time.sleep(delay)
                    self._answer(e, payload if answer == "data" else None)
                elif e.type == X.PropertyNotify and self._incr and e.state == X.PropertyDelete:
                    if piece_delay:
                        time.sleep(piece_delay)
                    self._incr_step(e)

    def wait_finished(self, timeout=20.0):
        """The target's XdndFinished (or None if the window is gone and cannot hear it)."""
        self._wait(lambda: self.finished is not None, timeout, "the target's XdndFinished")
        return self.finished

    def _answer(self, request, payload):
        requestor = request.requestor  # the event gives it as a window already
        prop = request.property or request.target
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                       selection=request.selection, target=request.target,
                                       property=X.NONE if payload is None else prop)
        if payload is not None and request.target == self.atom("TARGETS"):
            requestor.change_property(prop, Xatom.ATOM, 32, [*self.formats, self.atom("TARGETS")])
        elif payload is not None:
            if len(payload) > self.incr_chunk:
                # Too large for one request: announce INCR and hand it over in pieces, one each
                # time the requestor deletes the property.
                requestor.change_attributes(event_mask=X.PropertyChangeMask)
                requestor.change_property(prop, self.atom("INCR"), 32, [len(payload)])
                self._incr = [requestor, prop, request.target, payload, 0]
            else:
                requestor.change_property(prop, request.target, 8, payload)
        requestor.send_event(notify, event_mask=0)
        self.d.flush()
        self.answered += 1

    def _incr_step(self, e):
        requestor, prop, kind, payload, offset = self._incr
        if e.window.id != requestor.id or e.atom != prop:
            return
        piece = payload[offset:offset + self.incr_chunk]
        requestor.change_property(prop, kind, 8, piece)  # an empty piece ends the transfer
        self._incr[4] = offset + len(piece)
        if not piece:
            requestor.change_attributes(event_mask=X.NoEventMask)
            self._incr = None
        self.d.flush()

    # --- events ----------------------------------------------------------------------------

    def _is_message(self, e, kind):
        return e.type == X.ClientMessage and e.client_type == self.atom(kind)

    def _events(self, wait):
        """The events that arrived, waiting up to wait seconds for the first; keeps what the
        target said."""
        if not self.d.pending_events():
            select.select([self.d.fileno()], [], [], wait)
        out = []
        while self.d.pending_events():
            e = self.d.next_event()
            if self._is_message(e, "XdndStatus"):
                data = e.data[1]
                self.statuses.append((bool(data[1] & 1), self._name(data[4])))
            elif self._is_message(e, "XdndFinished"):
                data = e.data[1]
                self.finished = Finished(bool(data[1] & 1), self._name(data[2]))
                self.asked_before_finish = list(self.requests)
            elif e.type == X.SelectionRequest:
                self.requests.append((self._name(e.target), e.time))
            elif e.type == X.PropertyNotify and e.atom == self.atom("_XDND_SOURCE_TIME"):
                self._stamp = e.time
            out.append(e)
        return out

    def _wait(self, done, timeout, what):
        """Takes in events until done() holds."""
        deadline = time.monotonic() + timeout
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")
            self._events(min(left, 0.05))

    def _name(self, a):
        return self.d.get_atom_name(a) if a else None


class XdndTarget:
    """A mapped window that takes drops of text: it accepts every position as a copy, asks
    for UTF8_STRING at the drop and keeps the bytes. Its events are handled on a thread
    of its own, so that a drag with real input can run meanwhile.

    refuses(x, y), given, names the root points it refuses; answer_delay holds each answer
    back that long, as a busy program answers; keys_decide makes it answer as a program on
    the toolkit does, by the keys held as it answers (a copy with Ctrl, else a move);
    same_answer makes each answer hold for the whole window, which then wants no positions
    inside it. It keeps what it was told: the positions, and each message's name in order
    (events).

    finish says what its XdndFinished tells once it has the text, whatever it answered
    before: "copy" or "move" (taken so), "refused" (not taken), "refused move" (not taken,
    yet naming a move), or None (it never finishes);
    version is the XDND version it announces, which below 5 gives the finish no flags.
    asks says how it asks for the text: "at the drop" (naming the drop's time, from its own
    window, as XDND says); "with no time" (naming none, from a window of its own that takes
    no drops); or "as a bridge" does (mutter's, to Wayland): from such a window it asks for
    the formats (TARGETS) at the first position and, once dropped, for the text only if
    they offer it, naming the time of that position each time."""

    def __init__(self, display_name, rect, refuses=None, answer_delay=0.0, keys_decide=False,
                 same_answer=False, finish="copy", version=XDND_VERSION, asks="at the drop"):
        self.asks = asks
        self.formats = None  # what TARGETS told, as a bridge asks
        self.refuses = refuses or (lambda x, y: False)
        self.answer_delay = answer_delay
        self.keys_decide = keys_decide
        self.finish, self.version = finish, version
        # XdndStatus's rectangle, root x and y, width and height packed in pairs of 16 bits.
        self.rect = [rect.x << 16 | rect.y, rect.width << 16 | rect.height] if same_answer else [0, 0]
        self.positions = []  # root points of the positions, in order
        self.actions = []  # the action each position asked for
        self.answered = 0  # positions answered so far
        self.events = []
        self.d = display.Display(display_name)
        screen = self.d.screen()
        self.atom = lambda name: self.d.intern_atom(name)
        self.window = screen.root.create_window(
            rect.x, rect.y, rect.width, rect.height, 0, X.CopyFromParent, X.InputOutput,
            X.CopyFromParent, background_pixel=screen.white_pixel, override_redirect=True,
            event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
        self.window.change_property(self.atom("XdndAware"), Xatom.ATOM, 32, [version])
        self.window.map()
        # Where the text is asked to: the target's window, or a window of its own.
        self.requestor = self.window
        if asks != "at the drop":
            self.requestor = screen.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly,
                                                       X.CopyFromParent)
        self.d.sync()
        self.received = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5.0)
        try:
            self.d.close()
        except Exception:
            pass
        return False

    def wait_drop(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.received is None:
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out after {timeout:.0f} s waiting for a drop on the target")
            time.sleep(0.02)
        return self.received

    def _name(self, a):
        return self.d.get_atom_name(a) if a else None

    def _ctrl_held(self):
        keys = self.d.query_keymap()
        codes = {self.d.keysym_to_keycode(XK.string_to_keysym(k)) for k in ("Control_L", "Control_R")}
        return any(keys[c // 8] & (1 << (c % 8)) for c in codes if c)

    def _send(self, source, kind, data):
        to = self.d.create_resource_object("window", source)
        to.send_event(event.ClientMessage(window=to, client_type=self.atom(kind), data=(32, data)), event_mask=0)
        self.d.flush()

    def _run(self):
        source, drop_time, first_time = None, None, None
        prop, formats = self.atom("_XDND_TARGET_DATA"), self.atom("_XDND_TARGET_FORMATS")
        while not self._stop.is_set():
            if not self.d.pending_events():
                select.select([self.d.fileno()], [], [], 0.05)
                continue
            e = self.d.next_event()
            if e.type == X.ClientMessage:
                kind, data = self.d.get_atom_name(e.client_type), e.data[1]
                self.events.append(kind)
                if kind == "XdndEnter":
                    source, first_time = data[0], None
                elif kind == "XdndPosition" and data[0] == source:
                    x, y = data[2] >> 16, data[2] & 0xFFFF
                    self.positions.append((x, y))
                    self.actions.append(self._name(data[4]))
                    if first_time is None:
                        first_time = data[3]
                        if self.asks == "as a bridge":
                            self.requestor.convert_selection(self.atom("XdndSelection"), self.atom("TARGETS"),
                                                             formats, first_time)
                    if self.answer_delay:
                        self._stop.wait(self.answer_delay)
                    if self.refuses(x, y):
                        self._send(source, "XdndStatus", [self.window.id, 0, *self.rect, 0])
                    else:
                        action = "XdndActionCopy" if not self.keys_decide or self._ctrl_held() else "XdndActionMove"
                        self._send(source, "XdndStatus", [self.window.id, 1, *self.rect, self.atom(action)])
                    self.answered += 1
                elif kind == "XdndLeave":
                    source = None
                elif kind == "XdndDrop" and data[0] == source:
                    drop_time = data[2]
                    when = {"at the drop": drop_time, "with no time": X.CurrentTime}.get(self.asks, first_time)
                    if self.asks != "as a bridge" or "UTF8_STRING" in (self.formats or []):
                        self.requestor.convert_selection(self.atom("XdndSelection"), self.atom("UTF8_STRING"),
                                                         prop, when)
                    else:  # it offers the Wayland program nothing to take
                        self._finish(source, None)
                        source, drop_time = None, None
                    self.d.flush()
            elif e.type == X.SelectionNotify and e.property == formats:
                value = self.requestor.get_full_property(formats, Xatom.ATOM)
                self.formats = [self._name(a) for a in value.value] if value is not None else []
            elif e.type == X.SelectionNotify and e.target == self.atom("TARGETS"):  # refused
                self.formats = []
            elif e.type == X.SelectionNotify and drop_time is not None:
                got = None
                if e.property != X.NONE:
                    value = self.requestor.get_full_property(prop, X.AnyPropertyType)
                    got = bytes(value.value) if value is not None else b""
                    self.requestor.delete_property(prop)
                self._finish(source, got)
                source, drop_time = None, None

    def _finish(self, source, got):
        """Finishes the drop as told, having got those bytes (None: no text came)."""
        taken = got is not None and self.finish in ("copy", "move")
        if self.finish is None:
            pass
        elif self.version < 5:
            self._send(source, "XdndFinished", [self.window.id, 0, 0, 0, 0])
        else:
            action = self.atom("XdndActionMove" if self.finish.endswith("move") else "XdndActionCopy")
            named = action if taken or self.finish == "refused move" else 0
            self._send(source, "XdndFinished", [self.window.id, int(taken), named, 0, 0])
        self.received = got if got is not None else b"<refused>"
