"""A drag source that speaks XDND itself, so a test decides every step of the protocol:
what it offers, when it drops, whether and how it answers the request for the data, and
whether its window lives through the drop. Runs in the test's process on its own X
connection (python3-xlib); nothing here waits without a time limit.

    source = XdndSource(screen.display)
    source.offer(target_window, (x, y))        # enter + position; returns the target's status
    source.drop()                              # XdndDrop
    source.serve(b"text", until=...)           # answers data requests while it waits
    finished = source.wait_finished()          # the target's XdndFinished
"""

import select
import time

from Xlib import X, Xatom, display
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

    def serve(self, payload, until, timeout=20.0, answer="data", delay=0.0):
        """Handles events until until() is true, answering each request for the dropped data:
        answer "data" gives payload (by INCR when it is large), "refuse" says the data is not
        there, "ignore" never answers. delay holds each answer back, as a busy program would."""
        deadline = time.monotonic() + timeout
        while not until():
            if time.monotonic() > deadline:
                raise TimeoutError("timed out serving the drop")
            for e in self._events(min(0.05, max(0.0, deadline - time.monotonic()))):
                if e.type == X.SelectionRequest:
                    if answer == "ignore":
                        continue
                    if delay:
                        time.sleep(delay)
                    self._answer(e, payload if answer == "data" else None)
                elif e.type == X.PropertyNotify and self._incr and e.state == X.PropertyDelete:
                    if delay:
                        time.sleep(delay / 10)
                    self._incr_step(e)

    def wait_finished(self, timeout=20.0):
        """The target's XdndFinished (or None if the window is gone and cannot hear it)."""
        self._wait(lambda: self.finished is not None, timeout, "the target's XdndFinished")
        return self.finished

    def _answer(self, request, payload):
        requestor = self.d.create_resource_object("window", request.requestor)
        prop = request.property or request.target
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                       selection=request.selection, target=request.target,
                                       property=X.NONE if payload is None else prop)
        if payload is not None:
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
