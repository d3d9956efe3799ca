"""Startup notification as a launcher sees it: the messages (_NET_STARTUP_INFO) that programs
send to the root window, e.g. "remove: ID=..." once a launched program shows its window."""

import ctypes


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class StartupWatch:
    """Listens from its creation on; poll() returns the messages in full so far."""

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        root = x.XDefaultRootWindow(self.dpy)
        self.begin = x.XInternAtom(self.dpy, b"_NET_STARTUP_INFO_BEGIN", 0)
        self.more = x.XInternAtom(self.dpy, b"_NET_STARTUP_INFO", 0)
        x.XSelectInput(self.dpy, root, 1 << 22)  # PropertyChangeMask: where these messages go
        x.XFlush(self.dpy)
        self.messages, self._part = [], b""

    def poll(self):
        event = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type != 33:  # ClientMessage
                continue
            c = event.xclient
            if c.message_type == self.begin:
                self._part = b""
            elif c.message_type != self.more:
                continue
            raw = ctypes.string_at(ctypes.addressof(c) + XClientMessageEvent.data.offset, 20)
            self._part += raw.split(b"\0")[0]
            if b"\0" in raw:
                self.messages.append(self._part.decode())
                self._part = b""
        return self.messages

    def close(self):
        self.x.XCloseDisplay(self.dpy)
