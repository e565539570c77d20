"""Start: both windows open with their titles and sizes, carry the program's class and icon, the
list names the fourteen controls, no slider is shown, and the figure stands on its green
slab."""

import os
import re
import subprocess

from e2e_harness import (CONTROL_NAMES, SLIDER_AREA, expect, is_body_white, is_slab_green,
                         list_line_box, read_text, run_scenario)


DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def is_eye_red(r, g, b):
    return r > 150 and g < 60 and b < 60


def is_hat_pink(r, g, b):
    return r > 150 and g < 90 and b > 60


def check_control_window(session):
    expect(session.first_geometry[:2] == (395, 326),
           f"control window is {session.first_geometry[:2]}, expected (395, 326)")
    picture = session.shot_control()
    for index, name in enumerate(CONTROL_NAMES):
        seen, distance = read_text(picture.crop(list_line_box(index)), CONTROL_NAMES, 10)
        expect(seen == name, f"list line {index} reads {seen!r} (distance {distance:.2f}), "
               f"expected {name!r}")
    seen, _ = read_text(picture.crop(list_line_box(len(CONTROL_NAMES))), CONTROL_NAMES, 10)
    expect(seen is None, f"a fifteenth list line shows {seen!r}")

    # No slider yet: the slider column is one flat colour.
    area = picture.crop(SLIDER_AREA)
    colours = {area.pixel(x, y) for x in range(area.width) for y in range(area.height)}
    expect(len(colours) == 1, f"the slider area is not empty: {len(colours)} colours")


def check_identity(session):
    """Both windows carry the class that the desktop entry names, so a task bar ties them to
    it, and the project's 48x48 icon pixel for pixel."""
    with open(os.path.join(DATA, "modeler.desktop")) as f:
        startup_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M)
    expect(startup_class, "the desktop entry names no StartupWMClass")
    icon = subprocess.run(["/usr/bin/convert", os.path.join(DATA, "modeler-48.png"), "-depth",
                           "8", "rgb:-"], capture_output=True, check=True).stdout
    for window in (session.control, session.model):
        text = session.x("xprop", "-id", str(window.id), "WM_CLASS").decode()
        classes = re.findall(r'"([^"]*)"', text)
        expect(classes == ["modeler", startup_class.group(1)],
               f"{window.name} has the class {text.strip()}")
        text = session.x("xprop", "-id", str(window.id), "-notype", "32c",
                         "_NET_WM_ICON").decode()
        expect("=" in text, f"{window.name} has no icon: {text.strip()}")
        values = [int(v) for v in text.split("=", 1)[1].split(",")]
        expect(values[:2] == [48, 48] and len(values) == 2 + 48 * 48,
               f"{window.name}'s icon is {values[:2]} with {len(values) - 2} pixels")
        # Each pixel is one ARGB number: opaque, with the picture's red, green and blue.
        wrong = [i for i, argb in enumerate(values[2:])
                 if argb != (0xff << 24 | icon[3 * i] << 16 | icon[3 * i + 1] << 8 |
                             icon[3 * i + 2])]
        expect(not wrong, f"{window.name}'s icon differs from modeler-48.png in {len(wrong)} "
               f"pixels, first at {divmod(wrong[0], 48)[::-1] if wrong else None}")


def check_figure(session):
    expect(session.first_geometry[2:] == (800, 600),
           f"model window is {session.first_geometry[2:]}, expected (800, 600)")
    picture = session.shot_model()
    expect((picture.width, picture.height) == (800, 600), "model picture is not 800x600")
    for x, y in ((2, 2), (797, 2)):
        expect(picture.pixel(x, y) == (0, 0, 0), f"background at {x},{y} is not black")

    slab = picture.bounds(is_slab_green, step=2)
    body = picture.bounds(is_body_white)
    eyes = picture.bounds(is_eye_red)
    hat = picture.bounds(is_hat_pink)
    expect(slab and body and eyes and hat,
           f"missing part: slab {slab}, body {body}, eyes {eyes}, hat {hat}")
    # The slab fills the width of the lower part of the view and reaches its bottom edge.
    expect(slab[0] == 0 and slab[2] >= 798 and slab[3] >= 598 and 200 < slab[1] < 400,
           f"slab spans {slab}")
    # The figure stands in the middle, facing the camera: the eyes are under the hat, on
    # either side of the middle, and the hat is on top.
    middle = (body[0] + body[2]) / 2
    expect(abs(middle - 400) <= 4, f"figure centred at x {middle}, expected 400")
    expect(eyes[0] < 400 < eyes[2] and hat[0] < eyes[0] and eyes[2] < hat[2],
           f"eyes {eyes} are not centred under the hat {hat}")
    expect(hat[1] <= body[1] + 3 and hat[3] < eyes[3], f"hat {hat} is not on top")
    # Its feet stand on the slab: the lowest white pixels are inside the slab, with green
    # just below them.
    feet_y = body[3]
    expect(slab[1] < feet_y < slab[3] - 50, f"feet at y {feet_y}, slab spans {slab}")
    feet = [x for x in range(body[0], body[2] + 1) if is_body_white(*picture.pixel(x, feet_y))]
    for x in feet:
        expect(is_slab_green(*picture.pixel(x, feet_y + 3)),
               f"no slab under the foot at {x},{feet_y}")
    # Above the slab's far edge the background is black beside the figure.
    expect(picture.pixel(50, slab[1] - 5) == (0, 0, 0), "background above the slab is not black")


def body(session):
    check_control_window(session)
    check_identity(session)
    check_figure(session)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("start", body)
