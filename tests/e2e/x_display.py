"""The two X requests that no command-line tool here sends: a window manager's close request,
and painting over another client's window. The scenario's private X server is started by
build/tests/private_display, as for the gl tests."""

import ctypes
import ctypes.util
import signal

from expectations import expect


class Window:
    def __init__(self, wid, name, x, y, width, height):
        self.id = wid
        self.name = name
        self.x = x
        self.y = y
        self.width = width
        self.height = height

    def __repr__(self):
        return f"Window({self.id:#x} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y})"


def die_with_parent():
    """Runs in a child before it starts: the kernel kills it when the scenario's process
    ends, so nothing is left running even when the scenario itself is killed (a CTest
    timeout, say)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


_xlib = None


def xlib():
    """libX11 through ctypes, for the two requests that no command-line tool here sends."""
    global _xlib
    if _xlib is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        lib.XCreateGC.restype = ctypes.c_void_p
        lib.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_void_p]
        lib.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
        lib.XSetSubwindowMode.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        lib.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p,
                                       ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
        lib.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _xlib = lib
    return _xlib


class XConnection:
    def __init__(self, display):
        self.handle = xlib().XOpenDisplay(display.encode())
        expect(self.handle, f"cannot open display {display}")

    def __enter__(self):
        return self.handle

    def __exit__(self, *_):
        xlib().XSync(self.handle, 0)
        xlib().XCloseDisplay(self.handle)


def send_close_request(display, window_id):
    """Sends WM_DELETE_WINDOW, the request a window manager's close button sends. Unlike
    xdotool windowclose, which destroys the window, it leaves the decision to the client."""
    with XConnection(display) as connection:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = xlib().XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib().XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        expect(xlib().XSendEvent(connection, window_id, 0, 0, ctypes.byref(event)),
               "XSendEvent failed")


def paint_over(display, window_id, box, rgb):
    """Fills a rectangle of a window's pixels on the screen, as any X client may. Nothing
    tells the owner, so the paint stays until the owner next draws there: a way to see from
    outside whether and when a window redraws."""
    x, y, w, h = box
    with XConnection(display) as connection:
        gc = xlib().XCreateGC(connection, window_id, 0, None)
        xlib().XSetForeground(connection, gc, (rgb[0] << 16) | (rgb[1] << 8) | rgb[2])
        # The view is a child window that covers the whole top-level window: paint through.
        xlib().XSetSubwindowMode(connection, gc, 1)  # IncludeInferiors
        xlib().XFillRectangle(connection, window_id, gc, x, y, w, h)
        xlib().XFreeGC(connection, gc)
