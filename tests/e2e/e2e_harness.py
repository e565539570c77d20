"""Drives the built modeler as a user would: on a private X display, through the screen, the
mouse and the keyboard, the files it writes and its exit code. Nothing reaches into the process.

Each scenario script calls run_scenario(name, body). The body gets a Session whose modeler is
already up with both windows shown and moved apart. Everything the session starts (Xvfb, the
modeler) is ended when the scenario ends, and on a failure both windows are saved as pictures
into the test's build folder first.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from expectations import DEFAULT_TIMEOUT, ScenarioFailure, expect, poll
from picture import Picture, is_ink, read_text
from x_display import Window, XServer, die_with_parent, paint_over, send_close_request

CONTROL_TITLE = "Tolvan Modeler (SP04)"
MODEL_TITLE = "Model"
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
# The file chooser's Filename field, left and right end of its inside, in chooser pixels.
CHOOSER_FIELD = (119, 477)


# Each File command, by a short name, with the title of the chooser it opens.
FILE_COMMANDS = {
    "ray": ("Save Raytracer File", "Save RAY File"),
    "bmp": ("Save Bitmap File", "Save BMP File"),
    "open": ("Open Position File", "Open .pos File"),
    "save": ("Save Position File", "Save .pos File"),
}


class Session:
    """One run of the modeler in a fresh HOME and working folder on its own X server."""

    def __init__(self, name, modeler, artifacts, file_size_limit=None, closed_streams=()):
        self.name = name
        self.file_size_limit = file_size_limit
        self.closed_streams = closed_streams
        self.modeler_path = modeler
        self.artifacts = artifacts
        # A short path: the file chooser's Filename field shows some forty characters, and a
        # person clicks right of the folder it holds to type a name after it. Run by
        # scratch_folder, the scenario has a fresh folder of its own already.
        self.root = os.environ.get("MODELER_TEST_FOLDER") or tempfile.mkdtemp(prefix="e2e-")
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
        self.launch()

    def launch(self):
        """Starts the modeler and waits until both windows are placed and drawn."""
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

    def restart(self):
        """Ends the modeler with File > Exit and starts it again in the same home and folder,
        as a person does between two sessions."""
        expect(self.exit_by_menu() == 0, f"exit code {self.exit_code}")
        self.launch()

    def prepare_child(self):
        """Runs in the child before the modeler starts. With a file size limit, as `ulimit -f`
        sets one, a write past it raises SIGXFSZ, whose default action ends a process: the
        modeler must fail that save with an alert and go on. SIGPIPE keeps its default action
        too, as in a shell. The standard streams in closed_streams are closed."""
        die_with_parent()
        # A scenario that ends the modeler by a signal that dumps core (SIGXCPU) wants no core
        # file of it.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        if self.file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (self.file_size_limit,) * 2)
        # As a shell's `2>&-` starts it: the descriptor is not open at all.
        for fd in self.closed_streams:
            os.close(fd)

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
        shown = {w.id for w in self.top_windows()}
        for label, window in (("control", self.control), ("model", self.model)):
            # import waits for a window that is not shown, so take only those on screen.
            if window and window.id in shown:
                shots.append((label, str(window.id)))
        for label, target in shots:
            path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
            try:
                result = subprocess.run(["import", "-window", target, path], env=self.env,
                                        capture_output=True, timeout=DEFAULT_TIMEOUT)
            except subprocess.TimeoutExpired:
                continue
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

    def x(self, *args, timeout=DEFAULT_TIMEOUT):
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

    def double_click(self, button=1):
        """Two clicks at a person's pace: well inside the toolkit's double-click time."""
        self.x("xdotool", "click", "--repeat", "2", "--delay", "150", str(button))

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

    def type_text(self, text, delay_ms=8):
        self.x("xdotool", "type", "--delay", str(delay_ms), text,
               timeout=DEFAULT_TIMEOUT + len(text) * delay_ms / 1000)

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
        """Types an absolute path into the file chooser's Filename field in place of whatever
        it holds, as a person does: select the field's text, then type."""
        expect(path.startswith("/"), f"not an absolute path: {path}")
        # With no window manager the keyboard goes to the window under the pointer.
        self.move_in(chooser, chooser.width // 2, chooser.height // 2)
        self.key("ctrl+a")
        self.type_text(path)

    def chooser_field_end(self, chooser):
        """Screen position in the chooser's Filename field right of the text it holds, where a
        person clicks to type after that text."""
        y = chooser.height - 58
        box = (CHOOSER_FIELD[0], y - 6, CHOOSER_FIELD[1] - CHOOSER_FIELD[0], 13)
        text = self.shot(chooser).crop(box).bounds(lambda r, g, b: min(r, g, b) < 250)
        end = box[0] + (text[2] + 1 if text else 0)
        expect(end < CHOOSER_FIELD[1] - 10, "the Filename field is filled to its right end")
        return chooser.x + (end + CHOOSER_FIELD[1]) // 2, chooser.y + y

    def chooser_button(self, chooser, label):
        """Screen position of the chooser's OK or Cancel button, at its lower right."""
        offset = {"OK": 125, "Cancel": 54}[label]
        return chooser.x + chooser.width - offset, chooser.y + chooser.height - 23

    def open_chooser(self, command, chooser_title):
        """Runs a File command and returns its chooser, with the pointer over it."""
        self.pick("File", command)
        chooser = self.wait_window(chooser_title)
        # With no window manager the keyboard goes to the window under the pointer; a person's
        # desktop gives a new dialog the focus.
        self.move_in(chooser, chooser.width // 2, chooser.height // 2)
        return chooser

    def choose_file(self, command, chooser_title, path, settle=True):
        """Runs a File command and names path in its chooser, confirming with Enter."""
        chooser = self.open_chooser(command, chooser_title)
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


def is_body_white(r, g, b):
    return r > 120 and g > 120 and b > 120 and max(r, g, b) - min(r, g, b) < 40


def is_slab_green(r, g, b):
    return g > 60 and g > r + 40 and g > b + 20


def stop_on_sigterm(signum, frame):
    raise ScenarioFailure("stopped by SIGTERM")


def run_scenario(name, body, file_size_limit=None, closed_streams=()):
    """Entry point of a scenario script: parses the arguments CTest passes, runs body(session)
    and exits 0 on success, 1 on failure."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--modeler", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    session = Session(name, os.path.abspath(args.modeler), os.path.abspath(args.artifacts),
                      file_size_limit, closed_streams)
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
