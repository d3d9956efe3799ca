"""Startup notification as a launcher sees it: the messages (_NET_STARTUP_INFO) that programs
send to the root window, e.g. "remove: ID=..." once a launched program shows its window."""

import array

from Xlib import X, display as xdisplay


class StartupWatch:
    """Listens from its creation on; poll() returns the messages in full so far."""

    def __init__(self, display):
        self.d = xdisplay.Display(display)
        self.begin = self.d.intern_atom("_NET_STARTUP_INFO_BEGIN")
        self.more = self.d.intern_atom("_NET_STARTUP_INFO")
        # Where these messages go: the root window, with PropertyChangeMask.
        self.d.screen().root.change_attributes(event_mask=X.PropertyChangeMask)
        self.d.flush()
        self.messages, self._part = [], b""

    def poll(self):
        while self.d.pending_events():
            event = self.d.next_event()
            if event.type != X.ClientMessage:
                continue
            if event.client_type == self.begin:
                self._part = b""
            elif event.client_type != self.more:
                continue
            form, data = event.data  # the message's 20 bytes, as 8, 16 or 32-bit values
            raw = bytes(data) if form == 8 else array.array("H" if form == 16 else "I", data).tobytes()
            self._part += raw.split(b"\0")[0]
            if b"\0" in raw:
                self.messages.append(self._part.decode())
                self._part = b""
        return self.messages

    def close(self):
        self.d.close()
