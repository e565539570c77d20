"""Drives the built modeler as a user would: on a private X display, through the screen, the
mouse and the keyboard, the files it writes and its exit code. Nothing reaches into the process.

Each scenario script calls run_scenario(name, body). The body gets a Session whose modeler is
already up with both windows shown and moved apart. Everything the session starts (Xvfb, the
modeler) is ended by process id when the scenario ends, and on a failure both windows are saved
as pictures beside the test's build folder first.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

CONTROL_TITLE = "Tolvan Modeler (SP04)"
MODEL_TITLE = "Model"
SCREEN = (1600, 1200)
# Where the two windows are put. With no window manager both open at the same spot, the model
# window covers the control window, and a covered window reads back black.
CONTROL_PLACE = (10, 10)
MODEL_PLACE = (420, 10)

CONTROL_NAMES = [
    "Animation", "Neck Height", "Neck Twist", "Torso Twist", "Left Upper Arm X-Rot",
    "Left Upper Arm Y-Rot", "Left Lower Arm X-Rot", "Right Upper Arm X-Rot",
    "Right Upper Arm Y-Rot", "Right Lower Arm X-Rot", "Left Upper Leg X-Rot",
    "Left Lower Leg X-Rot", "Right Upper Leg X-Rot", "Right Lower Leg X-Rot"
]
MENUS = {
    "File": ["Save Raytracer File", "Save Bitmap File", "Open Position File",
             "Save Position File", "Exit"],
    "View": ["Normal", "Flat Shaded", "Wireframe", "High Quality", "Medium Quality",
             "Low Quality", "Poor Quality"],
    "Animate": ["Enable"],
}
# Centre of each menu title in the menu bar, in control window pixels.
MENU_TITLE_X = {"File": 21, "View": 67, "Animate": 129}
MENU_BAR_Y = 12

# Control window layout: the list, and the slider column of 40-pixel rows (label, slider).
LIST_BOX = (0, 25, 140, 300)
SLIDER_AREA = (145, 25, 234, 300)
SCROLLBAR_X = 386
ROW_HEIGHT = 40
SLIDER_VALUE_BOX = 35  # the value slider's number box on its left

DEFAULT_TIMEOUT = 10.0


class ScenarioFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def poll(probe, what, timeout=DEFAULT_TIMEOUT, interval=0.03):
    """Calls probe until it returns something true and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise ScenarioFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Picture:
    """An RGB picture read back from the X server, 3 bytes a pixel, top row first."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ScenarioFailure(f"unexpected picture format {fields}")
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, data[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3]

    def crop(self, box):
        x, y, w, h = box
        return Picture(w, h, b"".join(self.row(y + j, x, x + w) for j in range(h)))

    def points(self, predicate, step=1):
        """Yields (x, y) of every step-th pixel in both directions whose (r, g, b) passes."""
        rgb = self.rgb
        for y in range(0, self.height, step):
            base = y * self.width * 3
            for x in range(0, self.width, step):
                i = base + x * 3
                if predicate(rgb[i], rgb[i + 1], rgb[i + 2]):
                    yield x, y

    def count(self, predicate, step=1):
        return sum(1 for _ in self.points(predicate, step))

    def bounds(self, predicate, step=1):
        """Bounding box (x0, y0, x1, y1), inclusive, of the passing pixels, or None."""
        xs, ys = [], []
        for x, y in self.points(predicate, step):
            xs.append(x)
            ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)

    def difference(self, other):
        """(number of differing pixels, inclusive bounding box or None)."""
        expect((self.width, self.height) == (other.width, other.height),
               f"pictures differ in size: {self.width}x{self.height} and "
               f"{other.width}x{other.height}")
        changed = 0
        x0 = y0 = 1 << 30
        x1 = y1 = -1
        for y in range(self.height):
            a, b = self.row(y), other.row(y)
            if a == b:
                continue
            for x in range(self.width):
                if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]:
                    changed += 1
                    x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
        return changed, (None if changed == 0 else (x0, y0, x1, y1))

    def __eq__(self, other):
        return (isinstance(other, Picture) and (self.width, self.height) ==
                (other.width, other.height) and self.rgb == other.rgb)

    def __hash__(self):
        return hash((self.width, self.height, self.rgb))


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


class XServer:
    """A private Xvfb, so scenarios running side by side never share pointer or focus."""

    def __init__(self, log_path):
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        os.close(write_end)
        # Xvfb picks a free display number itself and writes it once it accepts clients.
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            ready = select.select([read_end], [], [], max(remaining, 0))[0]
            chunk = os.read(read_end, 32) if ready else b""
            if not chunk:
                os.close(read_end)
                self.stop()
                raise ScenarioFailure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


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


class Session:
    """One run of the modeler in a fresh HOME and working folder on its own X server."""

    def __init__(self, name, modeler, artifacts, file_size_limit=None):
        self.name = name
        self.file_size_limit = file_size_limit
        self.modeler_path = modeler
        self.artifacts = artifacts
        self.root = tempfile.mkdtemp(prefix=f"modeler-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.home)
        os.mkdir(self.work)
        # Pictures from an earlier failed run would only mislead.
        for label in ("screen", "control", "model"):
            stale = os.path.join(artifacts, f"{name}-{label}.png")
            if os.path.exists(stale):
                os.remove(stale)
        self.server = None
        self.modeler = None
        self.control = None
        self.model = None
        self.exit_code = None

    # ----- lifetime -----

    def start(self):
        self.server = XServer(os.path.join(self.root, "xvfb.log"))
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "DISPLAY": self.server.display, "LANG": "C.UTF-8"}
        self.stdout = open(os.path.join(self.root, "modeler.out"), "wb")
        self.stderr = open(os.path.join(self.root, "modeler.err"), "wb")
        self.modeler = subprocess.Popen([self.modeler_path], cwd=self.work, env=self.env,
                                        stdout=self.stdout, stderr=self.stderr,
                                        stdin=subprocess.DEVNULL,
                                        preexec_fn=self.prepare_child)
        self.control = poll(lambda: self.find_window(CONTROL_TITLE), "the control window")
        self.model = poll(lambda: self.find_window(MODEL_TITLE), "the model window")
        self.first_geometry = (self.control.width, self.control.height, self.model.width,
                               self.model.height)
        self.place(self.control, *CONTROL_PLACE)
        self.place(self.model, *MODEL_PLACE)
        # The view has drawn once the figure's white body shows above the black background.
        poll(lambda: self.shot_model().count(is_body_white, step=8) > 20,
             "the figure to be drawn")
        # Moving a window makes it redraw; the control window is ready once its list shows
        # text.
        poll(lambda: self.shot_control().crop(LIST_BOX).count(is_ink, step=2) > 20,
             "the control list to be drawn")

    def prepare_child(self):
        """Runs in the child before the modeler starts. With a file size limit, writes past it
        fail as on a full disk (EFBIG), and the signal that would kill the process for them
        is ignored, as a process inherits that."""
        die_with_parent()
        if self.file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (self.file_size_limit,) * 2)
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    def finish(self, failed):
        try:
            if failed:
                self.save_pictures()
        finally:
            if self.modeler and self.modeler.poll() is None:
                os.kill(self.modeler.pid, signal.SIGKILL)
                self.modeler.wait()
            if self.server:
                self.server.stop()
            for stream in ("stdout", "stderr"):
                if hasattr(self, stream):
                    getattr(self, stream).close()
            messages = self.read_stderr() if failed and hasattr(self, "stderr") else ""
            shutil.rmtree(self.root, ignore_errors=True)
        if messages:
            sys.stderr.write("modeler's standard error:\n" + messages)

    def save_pictures(self):
        os.makedirs(self.artifacts, exist_ok=True)
        if not (self.server and self.server.process.poll() is None):
            return
        shots = [("screen", "root")]
        for label, window in (("control", self.control), ("model", self.model)):
            if window:
                shots.append((label, str(window.id)))
        for label, target in shots:
            path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
            result = subprocess.run(["import", "-window", target, path], env=self.env,
                                    capture_output=True, timeout=20)
            if result.returncode == 0:
                print(f"saved {path}", file=sys.stderr)

    def read_stderr(self):
        with open(os.path.join(self.root, "modeler.err"), "r", errors="replace") as f:
            return f.read()

    def wait_for_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            self.exit_code = self.modeler.wait(timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure(f"the modeler did not end within {timeout:.0f} s")
        return self.exit_code

    def exit_by_menu(self):
        """File > Exit with the mouse; returns the exit code once the process has ended."""
        self.pick("File", "Exit")
        return self.wait_for_exit()

    def alive(self):
        return self.modeler.poll() is None

    # ----- X tools -----

    def x(self, *args, timeout=20):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise ScenarioFailure(f"{' '.join(args)} failed: {result.stderr.decode().strip()}")
        return result.stdout

    def top_windows(self):
        """Every viewable top-level window, as Window objects, topmost first."""
        text = self.x("xwininfo", "-root", "-children").decode(errors="replace")
        windows = []
        pattern = re.compile(r'^\s+(0x[0-9a-f]+) (?:"(.*?)": \(|\(has no name\)).*?'
                             r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$')
        for line in text.splitlines():
            m = pattern.match(line)
            if not m:
                continue
            wid = int(m.group(1), 16)
            # A window may go between the two calls; then it is no longer there to list.
            state = subprocess.run(["xwininfo", "-id", hex(wid)], env=self.env,
                                   capture_output=True, text=True, errors="replace")
            if state.returncode != 0 or "IsViewable" not in state.stdout:
                continue
            windows.append(Window(wid, m.group(2), int(m.group(7)), int(m.group(8)),
                                  int(m.group(3)), int(m.group(4))))
        return windows

    def find_window(self, title):
        for window in self.top_windows():
            if window.name == title:
                return window
        return None

    def refresh(self, window):
        for found in self.top_windows():
            if found.id == window.id:
                return found
        return None

    def place(self, window, x, y):
        self.x("xdotool", "windowmove", str(window.id), str(x), str(y))
        moved = poll(lambda: (lambda w: w if w and (w.x, w.y) == (x, y) else None)(
            self.refresh(window)), f"{window.name} to move to {x},{y}")
        window.x, window.y = moved.x, moved.y

    def shot(self, window):
        return Picture.from_ppm(self.x("import", "-window", str(window.id), "-depth", "8", "ppm:-"))

    def shot_model(self):
        return self.shot(self.model)

    def shot_control(self):
        return self.shot(self.control)

    def wait_steady(self, window, differs_from=None, what="the picture to settle",
                    timeout=DEFAULT_TIMEOUT):
        """The window's picture once two shots in a row agree (and, if given, it differs from
        differs_from)."""
        last = [None]

        def probe():
            now = self.shot(window)
            settled = now == last[0] and (differs_from is None or now != differs_from)
            last[0] = now
            return now if settled else None

        return poll(probe, what, timeout, interval=0.05)

    # ----- pointer and keyboard -----

    def pointer(self):
        out = self.x("xdotool", "getmouselocation", "--shell").decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        """Moves the pointer to screen position x, y and waits until it is there."""
        self.x("xdotool", "mousemove", str(x), str(y))
        poll(lambda: self.pointer() == (x, y), f"the pointer to reach {x},{y}")

    def move_in(self, window, x, y):
        self.move(window.x + x, window.y + y)

    def click(self, button=1, modifiers=()):
        for key in modifiers:
            self.x("xdotool", "keydown", key)
        self.x("xdotool", "click", str(button))
        for key in reversed(modifiers):
            self.x("xdotool", "keyup", key)

    def click_in(self, window, x, y, button=1, modifiers=()):
        self.move_in(window, x, y)
        self.click(button, modifiers)

    def drag_in(self, window, start, end, button=1, steps=8):
        """Presses at start, moves in steps to end, pauses, releases. The pause lets the last
        motion arrive: the toolkit merges motion events and a release that comes too soon can
        overtake it."""
        self.move_in(window, *start)
        self.x("xdotool", "mousedown", str(button))
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.move_in(window, x, y)
            time.sleep(0.01)
        time.sleep(0.15)
        self.x("xdotool", "mouseup", str(button))

    def key(self, *names):
        self.x("xdotool", "key", *names)

    def type_text(self, text):
        self.x("xdotool", "type", "--delay", "8", text)

    def close_request(self, window):
        send_close_request(self.server.display, window.id)

    def paint_over(self, window, box, rgb):
        paint_over(self.server.display, window.id, box, rgb)

    # ----- menus -----

    def open_menu(self, title):
        """Clicks a menu title; returns the popup window that opens."""
        before = {w.id for w in self.top_windows()}
        self.click_in(self.control, MENU_TITLE_X[title], MENU_BAR_Y)
        # The popup is a new window below the bar; the title's highlight is one within it.
        bar_bottom = self.control.y + 25
        return poll(lambda: next((w for w in self.top_windows()
                                  if w.id not in before and w.y >= bar_bottom), None),
                    f"the {title} menu to open")

    def menu_item_point(self, popup, title, item):
        """Screen position of an item's centre in an open popup: the items are of equal
        height inside a 3-pixel frame."""
        items = MENUS[title]
        index = items.index(item)
        item_height = (popup.height - 3) / len(items)
        return popup.x + popup.width // 2, popup.y + int(1.5 + item_height * (index + 0.5))

    def pick(self, title, item):
        """Chooses a menu item with the mouse, as a user does: click the title, then the item."""
        popup = self.open_menu(title)
        x, y = self.menu_item_point(popup, title, item)
        self.move(x, y)
        self.click()
        poll(lambda: self.refresh(popup) is None, f"the {title} menu to close")

    def menu_states(self, title):
        """Opens a menu and reads which of its radio and toggle items are on, by the dark
        mark inside each item's indicator at its left; closes the menu again."""
        popup = self.open_menu(title)
        picture = self.wait_steady(popup)
        states = []
        for item in MENUS[title]:
            _, y = self.menu_item_point(popup, title, item)
            y -= popup.y
            # The mark's middle sits a pixel or two above the item's middle.
            dark = sum(1 for x in range(8, 13) for dy in (-2, -1, 0)
                       if min(picture.pixel(x, y + dy)) < 100)
            states.append(dark >= 6)
        self.close_menu(popup)
        return dict(zip(MENUS[title], states))

    def close_menu(self, popup):
        self.key("Escape")
        poll(lambda: self.refresh(popup) is None, "the menu to close")

    # ----- dialogs -----

    def wait_window(self, title, timeout=DEFAULT_TIMEOUT):
        return poll(lambda: self.find_window(title), f"the window {title!r}", timeout)

    def wait_gone(self, window, timeout=DEFAULT_TIMEOUT):
        """Waits until a dialog has closed and the windows it covered have drawn again."""
        poll(lambda: self.refresh(window) is None, f"the window {window.name!r} to close",
             timeout)
        self.wait_steady(self.control)
        self.wait_steady(self.model)

    def fill_chooser(self, chooser, path):
        """Types an absolute path into the file chooser's name field, which opens holding the
        current folder, all selected. The field completes names and changes folders on every
        key, and a '/' typed into an empty field empties it; so keep its leading '/', type the
        rest, and drop whatever completion is left selected."""
        expect(path.startswith("/"), f"not an absolute path: {path}")
        self.move_in(chooser, chooser.width // 2, chooser.height - 60)
        self.key("Home", "Right", "shift+End")
        self.type_text(path[1:])
        self.key("Delete")

    def chooser_button(self, chooser, label):
        """Screen position of the chooser's OK or Cancel button, at its lower right."""
        offset = {"OK": 125, "Cancel": 54}[label]
        return chooser.x + chooser.width - offset, chooser.y + chooser.height - 23

    def choose_file(self, command, chooser_title, path, settle=True):
        """Runs a File command and names path in its chooser, confirming with Enter."""
        self.pick("File", command)
        chooser = self.wait_window(chooser_title)
        self.fill_chooser(chooser, path)
        self.key("Return")
        if settle:
            self.wait_gone(chooser)
        else:
            poll(lambda: self.refresh(chooser) is None, "the chooser to close")

    def wait_alert(self, known):
        """The alert box that opens after the windows in `known` (ids) were there: a new
        untitled window of a few lines' height."""
        return poll(lambda: next((w for w in self.top_windows()
                                  if w.id not in known and not w.name and 50 < w.height < 200),
                                 None), "an alert box")

    def alert_text(self, alert, candidates):
        """Reads the message of an alert box, which stands right of its icon, as the best
        match among candidates."""
        picture = self.wait_steady(alert)
        return read_text(picture.crop((66, 8, alert.width - 76, 36)), candidates, 14)

    def close_alert(self, alert):
        """Presses the alert's Close button at its lower right."""
        self.move(alert.x + alert.width - 49, alert.y + alert.height - 25)
        self.click()
        self.wait_gone(alert)

    def save_position(self, path):
        self.choose_file("Save Position File", "Save .pos File", path)
        poll(lambda: os.path.exists(path), f"{path} to be written")
        return read_position_file(path)

    def open_position(self, path):
        self.choose_file("Open Position File", "Open .pos File", path)

    def cancel_chooser(self, command, chooser_title, typed_path=None):
        """Runs a File command, optionally types a path, then presses the chooser's Cancel."""
        self.pick("File", command)
        chooser = self.wait_window(chooser_title)
        if typed_path:
            self.fill_chooser(chooser, typed_path)
        self.move(*self.chooser_button(chooser, "Cancel"))
        self.click()
        self.wait_gone(chooser)

    # ----- the control list and sliders -----

    def click_line(self, index, modifiers=()):
        """Clicks line index (from 0) of the control list, with modifier keys held."""
        self.click_in(self.control, 40, list_line_y(index), modifiers=modifiers)

    def select_all_lines(self):
        self.click_line(0)
        self.click_line(len(CONTROL_NAMES) - 1, modifiers=("shift",))

    def drag_slider(self, row, start, end, scroll=0):
        """Drags along the slider in slider row `row` (counted among the shown sliders) from
        one fraction of its track to another."""
        y = SLIDER_AREA[1] + ROW_HEIGHT * row + 30 - scroll
        expect(SLIDER_AREA[1] < y < SLIDER_AREA[1] + SLIDER_AREA[3],
               f"slider row {row} is not in view at scroll {scroll}")
        left = SLIDER_AREA[0] + SLIDER_VALUE_BOX + 2
        width = 225 - SLIDER_VALUE_BOX - 4
        self.drag_in(self.control, (left + int(width * start), y), (left + int(width * end), y))

    def scroll_sliders(self, to_bottom):
        """Drags the slider column's scrollbar thumb past its end, to the top or the bottom."""
        top, bottom = SLIDER_AREA[1] + 20, SLIDER_AREA[1] + SLIDER_AREA[3] - 20
        start, end = (top + 10, bottom) if to_bottom else (bottom - 10, top)
        before = self.shot_control()
        self.drag_in(self.control, (SCROLLBAR_X, start), (SCROLLBAR_X, end))
        return self.wait_steady(self.control, differs_from=before,
                                what="the slider column to scroll")

    def slider_labels(self, picture, scroll=0):
        """Reads the label rows fully in view in the slider column: {row: control name}."""
        rows = {}
        for row in range(len(CONTROL_NAMES)):
            box = label_box(row, scroll)
            if box[1] < SLIDER_AREA[1] or box[1] + box[3] > SLIDER_AREA[1] + SLIDER_AREA[3]:
                continue
            name, _ = read_text(picture.crop(box), CONTROL_NAMES, 10)
            if name is not None:
                rows[row] = name
        return rows


def read_position_file(path):
    """(camera numbers, {control index: value}, text) of a position file."""
    with open(path) as f:
        text = f.read()
    lines = text.splitlines()
    camera = [float(v) for v in lines[0].split()]
    controls = {}
    for line in lines[1:]:
        index, value = line.split()
        controls[int(index)] = float(value)
    return camera, controls, text


# Text size 10 in the control list gives lines this many pixels apart, inside a 3-pixel frame.
LIST_LINE_HEIGHT = 13


def list_line_y(index):
    return LIST_BOX[1] + 3 + LIST_LINE_HEIGHT * index + LIST_LINE_HEIGHT // 2


def list_line_box(index):
    return LIST_BOX[0] + 3, list_line_y(index) - 6, LIST_BOX[2] - 6, LIST_LINE_HEIGHT


def slider_reading(picture, row, scroll=0):
    """What a value slider shows, without its focus mark: the picture of its number box and
    the x of its knob, found by the knob's light left edge."""
    x, y, w, h = slider_box(row, scroll)
    number = picture.crop((x, y, SLIDER_VALUE_BOX, h)).rgb
    for knob in range(x + SLIDER_VALUE_BOX + 2, x + w - 3):
        if min(picture.pixel(knob, y + 3)) > 230:
            return number, knob
    return number, None


def label_box(row, scroll=0):
    """The label of slider row `row`: the top half of the row, 225 pixels wide."""
    return SLIDER_AREA[0], SLIDER_AREA[1] + ROW_HEIGHT * row - scroll, 225, 20


def slider_box(row, scroll=0):
    """The value slider of slider row `row`: the bottom half of the row."""
    return SLIDER_AREA[0], SLIDER_AREA[1] + ROW_HEIGHT * row + 20 - scroll, 225, 20


def is_ink(r, g, b):
    """Dark text on the light backgrounds of the toolkit's widgets."""
    return min(r, g, b) < 128


def is_body_white(r, g, b):
    return r > 120 and g > 120 and b > 120 and max(r, g, b) - min(r, g, b) < 40


def is_slab_green(r, g, b):
    return g > 60 and g > r + 40 and g > b + 20


# ----- reading text off the screen -----
#
# There is no way to ask the toolkit what a widget shows, so text is read from pictures: the
# dark pixels of a piece of screen are compared with the same text drawn by ImageMagick in the
# font that fontconfig gives the toolkit for "sans". The toolkit draws without kerning and
# ImageMagick with it, so the two rarely agree pixel for pixel; the candidate text that agrees
# best is taken as what the screen shows.

_rendered = {}


def ink_mask(picture):
    """The dark pixels of a picture, moved so that the top left of their bounds is 0, 0."""
    points = list(picture.points(is_ink))
    if not points:
        return None
    x0 = min(x for x, _ in points)
    y0 = min(y for _, y in points)
    return frozenset((x - x0, y - y0) for x, y in points)


def rendered_text(text, size):
    key = (text, size)
    if key not in _rendered:
        font = subprocess.run(["fc-match", "--format=%{file}", "sans"], capture_output=True,
                              text=True, check=True).stdout
        ppm = subprocess.run(["/usr/bin/convert", "-background", "white", "-fill", "black",
                              "-font", font, "-pointsize", str(size), "label:" + text,
                              "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        _rendered[key] = ink_mask(Picture.from_ppm(ppm))
    return _rendered[key]


def text_distance(mask, other):
    """Share of pixels inked in one mask and not the other, at the best of a few small
    shifts; 0 for identical masks, 1 for disjoint ones."""
    best = 1.0
    for dx in (-2, -1, 0, 1, 2):
        for dy in (-1, 0, 1):
            shifted = frozenset((x + dx, y + dy) for x, y in other)
            best = min(best, len(mask ^ shifted) / len(mask | shifted))
    return best


def read_text(picture, candidates, size):
    """Which of the candidate texts the picture shows: (text, distance), or (None, 1.0) for
    a picture without ink."""
    mask = ink_mask(picture)
    if mask is None:
        return None, 1.0
    scored = [(text_distance(mask, rendered_text(text, size)), text) for text in candidates]
    distance, text = min(scored)
    return text, distance


def stop_on_sigterm(signum, frame):
    raise ScenarioFailure("stopped by SIGTERM")


def run_scenario(name, body, file_size_limit=None):
    """Entry point of a scenario script: parses the arguments CTest passes, runs body(session)
    and exits 0 on success, 1 on failure."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--modeler", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    session = Session(name, os.path.abspath(args.modeler), os.path.abspath(args.artifacts),
                      file_size_limit)
    # A polite kill still saves the pictures and cleans up.
    signal.signal(signal.SIGTERM, stop_on_sigterm)
    failed = True
    started = time.monotonic()
    try:
        session.start()
        body(session)
        failed = False
    except ScenarioFailure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
    except Exception:
        traceback.print_exc()
    finally:
        session.finish(failed)
    print(f"{name}: {'failed' if failed else 'passed'} in {time.monotonic() - started:.1f} s")
    sys.exit(1 if failed else 0)
