"""A glTF file from modeler-render, shown by three.js in headless Chromium through the file's
own camera and lights, against the --png of the same request: the figure covers the same
pixels, is lit, the coloured parts keep their hue and the white parts stay white.

    threejs_view_test.py --render MODELER_RENDER --three THREE_FOLDER --chromium CHROMIUM
                         [--report FILE]

Prints, and writes to FILE, the mean colour of each part in both pictures. The page and the
files are served over HTTP on 127.0.0.1, on a port the system picks, since module scripts
cannot load from file://; Chromium's network is otherwise its own, and nothing is fetched
from outside."""

import argparse
import colorsys
import http.server
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_read import read_png  # noqa: E402

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "threejs_view.html")
WIDTH, HEIGHT = 640, 480
# The camera a little above the figure and turned from the front, so that the slab, the hat
# and both eyes show, each lit by the view's lights.
REQUEST = ["--size", f"{WIDTH}x{HEIGHT}", "--camera", "0.25,3.4,-32,0,4,0"]
# The coloured parts, found by their colours in the --png: the material of each.
PARTS = {"slab": "ground", "hat": "hat", "eyes": "left_eye"}
# Generous: Chromium starts slowly on a busy machine, and swiftshader draws on the processor.
WAIT_SECONDS = 120


class Failure(Exception):
    pass


def display_from_linear(value):
    return value * 12.92 if value <= 0.0031308 else 1.055 * value ** (1 / 2.4) - 0.055


def glb_json(path):
    """The JSON chunk of a binary glTF file."""
    with open(path, "rb") as file:
        data = file.read()
    magic, _, _ = struct.unpack("<III", data[:12])
    length, kind = struct.unpack("<II", data[12:20])
    if magic != 0x46546C67 or kind != 0x4E4F534A:
        raise Failure(f"{path} is not a binary glTF file")
    return json.loads(data[20:20 + length])


def part_colours(path):
    """The display colour each coloured part's material asks for, by part."""
    materials = {m["name"]: m for m in glb_json(path)["materials"]}
    colours = {}
    for part, material in PARTS.items():
        base = materials[material]["pbrMetallicRoughness"].get("baseColorFactor", [1, 1, 1, 1])
        colours[part] = tuple(display_from_linear(c) for c in base[:3])
    return colours


class Server(http.server.ThreadingHTTPServer):
    """Serves the page, three.js and the test's files; takes the page's picture or problem."""

    def __init__(self, folder, three):
        self.folder = folder
        self.three = three
        self.done = threading.Event()
        self.problem = None
        super().__init__(("127.0.0.1", 0), Handler)


class Handler(http.server.BaseHTTPRequestHandler):
    TYPES = {".html": "text/html", ".js": "text/javascript", ".glb": "model/gltf-binary"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/threejs_view.html":
            file = PAGE
        elif path.startswith("/three/"):
            file = os.path.join(self.server.three, path[len("/three/"):])
        else:
            file = os.path.join(self.server.folder, path.lstrip("/"))
        file = os.path.realpath(file)
        if ".." in path or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as source:
            body = source.read()
        self.send_response(200)
        kind = self.TYPES.get(os.path.splitext(file)[1], "application/octet-stream")
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/picture":
            with open(os.path.join(self.server.folder, "threejs.png"), "wb") as out:
                out.write(body)
        else:
            self.server.problem = body.decode("utf-8", "replace")
        self.send_response(204)
        self.end_headers()
        self.server.done.set()


def render_in_chromium(chromium, folder, three):
    """Has the page draw fig.glb, and returns once its picture is in folder."""
    server = Server(folder, three)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="chromium-")
    url = (f"http://127.0.0.1:{server.server_address[1]}/threejs_view.html"
           f"?file=fig.glb&width={WIDTH}&height={HEIGHT}")
    args = [chromium, "--headless", "--no-sandbox", "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader", "--disable-gpu-sandbox", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions",
            "--disable-default-apps", "--disable-breakpad", f"--user-data-dir={profile}",
            f"--window-size={WIDTH},{HEIGHT}", url]
    log = open(os.path.join(folder, "chromium.log"), "wb")
    browser = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, env=dict(os.environ, HOME=profile))
    try:
        deadline = time.monotonic() + WAIT_SECONDS
        while not server.done.wait(0.5):
            if browser.poll() is not None:
                raise Failure(f"Chromium ended with status {browser.returncode} before the "
                              f"page had drawn:\n{tail(folder)}")
            if time.monotonic() > deadline:
                raise Failure(f"the page drew nothing within {WAIT_SECONDS} s:\n{tail(folder)}")
        if server.problem is not None:
            raise Failure(f"the page failed: {server.problem}")
    finally:
        if browser.poll() is None:
            os.killpg(browser.pid, signal.SIGTERM)
            try:
                browser.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(browser.pid, signal.SIGKILL)
                browser.wait()
        log.close()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def tail(folder):
    with open(os.path.join(folder, "chromium.log"), "rb") as log:
        return b"".join(log.readlines()[-20:]).decode("utf-8", "replace")


def hue_distance(a, b):
    d = abs(a - b) % 360
    return min(d, 360 - d)


def hue(rgb):
    return colorsys.rgb_to_hsv(*(c / 255 for c in rgb))[0] * 360


def classify(picture, colours):
    """Each pixel's class in the modeler's picture: a coloured part by its hue, "white", or
    None for the background and pixels of no clear class."""
    part_hues = {part: hue(tuple(c * 255 for c in colour)) for part, colour in colours.items()}
    classes = []
    for i in range(picture.width * picture.height):
        r, g, b = picture.pixel(i)
        h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
        found = None
        if v > 0.08 and s > 0.4:
            for part, part_hue in part_hues.items():
                if hue_distance(h * 360, part_hue) < 15:
                    found = part
        elif v > 0.15 and s < 0.06:
            found = "white"
        classes.append(found)
    return classes


def interior(classes, width, height):
    """Pixels whose four neighbours are of their class: no edge, where the two pictures may
    differ by a pixel's width."""
    kept = [None] * len(classes)
    for y in range(1, height - 1):
        for x in range(1, width - 1):
            i = y * width + x
            c = classes[i]
            if c and classes[i - 1] == c and classes[i + 1] == c and \
                    classes[i - width] == c and classes[i + width] == c:
                kept[i] = c
    return kept


def mean(picture, indices):
    total = [0, 0, 0]
    for i in indices:
        for k, value in enumerate(picture.pixel(i)):
            total[k] += value
    return tuple(t / max(len(indices), 1) for t in total)


def compare(modeler, threejs, colours):
    if (modeler.width, modeler.height) != (threejs.width, threejs.height):
        raise Failure(f"three.js drew {threejs.width}x{threejs.height}, "
                      f"not {modeler.width}x{modeler.height}")
    lines = []
    count = modeler.width * modeler.height
    in_modeler = [max(modeler.pixel(i)) > 0 for i in range(count)]
    in_threejs = [max(threejs.pixel(i)) > 0 for i in range(count)]
    either = sum(1 for a, b in zip(in_modeler, in_threejs) if a or b)
    both = sum(1 for a, b in zip(in_modeler, in_threejs) if a and b)
    agreement = both / either if either else 0
    lines.append(f"figure against background: {both} of {either} pixels are figure in both "
                 f"({100 * agreement:.2f} %)")
    failures = []
    if agreement < 0.99:
        failures.append("fewer than 99 % of the figure's pixels are figure in both pictures")

    figure = [i for i in range(count) if in_modeler[i] and in_threejs[i]]
    modeler_level = sum(mean(modeler, figure)) / 3
    threejs_level = sum(mean(threejs, figure)) / 3
    lines.append(f"mean level of the figure: modeler {modeler_level:.1f}, "
                 f"three.js {threejs_level:.1f}")
    if threejs_level < 0.5 * modeler_level:
        failures.append("three.js shows the figure dark")

    classes = interior(classify(modeler, colours), modeler.width, modeler.height)
    for part in list(PARTS) + ["white"]:
        indices = [i for i, c in enumerate(classes) if c == part]
        if len(indices) < 20:
            failures.append(f"the {part} parts are not to be seen in the modeler's picture")
            continue
        a, b = mean(modeler, indices), mean(threejs, indices)
        difference = tuple(y - x for x, y in zip(a, b))
        line = (f"{part:5} ({len(indices):6} pixels): "
                f"modeler ({a[0]:5.1f}, {a[1]:5.1f}, {a[2]:5.1f})"
                f"  three.js ({b[0]:5.1f}, {b[1]:5.1f}, {b[2]:5.1f})"
                f"  difference ({difference[0]:+6.1f}, {difference[1]:+6.1f}, "
                f"{difference[2]:+6.1f})")
        if part == "white":
            spread = max(b) / max(min(b), 1e-9) - 1
            line += f"  spread {100 * spread:.1f} %"
            if spread > 0.10:
                failures.append(f"the white parts are tinted in three.js: {b}")
        else:
            turn = hue_distance(hue(a), hue(b))
            line += f"  hue {turn:.1f} degrees"
            if turn > 10:
                failures.append(f"the {part} turns {turn:.1f} degrees of hue in three.js")
        lines.append(line)
    return lines, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render", required=True)
    parser.add_argument("--three", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--report")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.three, "build", "three.module.js")):
        print(f"three.js is not in {args.three}: scripts/deps.sh installs it")
        return 1

    folder = tempfile.mkdtemp(prefix="threejs-")
    try:
        result = subprocess.run([os.path.abspath(args.render)] + REQUEST +
                                ["--gltf", "fig.glb", "--png", "fig.png"],
                                cwd=folder, capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"modeler-render failed: {result.stderr}")
        render_in_chromium(args.chromium, folder, args.three)
        lines, failures = compare(read_png(os.path.join(folder, "fig.png")),
                                  read_png(os.path.join(folder, "threejs.png")),
                                  part_colours(os.path.join(folder, "fig.glb")))
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        kept = os.environ.get("MODELER_KEEP_PICTURES")
        if kept:
            for name in ("fig.png", "threejs.png"):
                if os.path.exists(os.path.join(folder, name)):
                    shutil.copy(os.path.join(folder, name), os.path.join(kept, name))
        shutil.rmtree(folder, ignore_errors=True)

    report = "three.js (headless Chromium) against the modeler's --png:\n" + \
        "".join(f"  {line}\n" for line in lines)
    print(report, end="")
    if args.report:
        with open(args.report, "w") as out:
            out.write(report)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
