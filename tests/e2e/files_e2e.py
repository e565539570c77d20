"""Files, through the real file chooser: a saved position file brings pose and camera back
when opened; the ray scene and the bitmap are written and read back by other readers; and
Cancel in any of the four choosers changes nothing."""

import os
import re
import subprocess

from e2e_harness import CONTROL_NAMES, Picture, expect, run_scenario

NECK_TWIST = 2

START_POSITION = "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n" + "".join(
    f"{i} {1.0 if i == 1 else 0.0:f}\n" for i in range(len(CONTROL_NAMES)))

RAY_HEADER = ("KRV-raytracer 1.0\n\n"
              "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
              "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n")

NUMBER = r"-?\d+\.\d{6}"
ROW = rf"\(({NUMBER}),({NUMBER}),({NUMBER}),({NUMBER})\),\n"
RAY_ENTRY = re.compile(
    rf"transform\(\n    {ROW}    {ROW}     {ROW}    {ROW}"
    rf"(?:(?P<sphere>scale\({NUMBER},{NUMBER},{NUMBER},sphere \{{\n)"
    rf"|(?P<box>scale\({NUMBER},{NUMBER},{NUMBER},translate\(0\.5,0\.5,0\.5,box \{{\n)"
    rf"|(?P<cone>cone \{{ height={NUMBER}; bottom_radius={NUMBER}; top_radius={NUMBER};\n)"
    rf"|(?P<pyramid>scale\({NUMBER},{NUMBER},{NUMBER},undecPyramid \{{\n))"
    rf"material=\{{\n    diffuse=\((?P<diffuse>{NUMBER},{NUMBER},{NUMBER})\);\n"
    rf"    ambient=\((?P=diffuse)\);\n\}}\n"
    rf"(?P<close>\}}\)\)\)\n|\}}\)\)\n|\}}\)\n)")
CLOSING = {"sphere": "}))\n", "box": "})))\n", "cone": "})\n", "pyramid": "}))\n"}

ARM = ["sphere", "cone", "sphere", "cone", "box", "box"]
LEG = ["cone", "cone", "cone", "box"]
FIGURE_SHAPES = (["box", "cone"] +
                 ["cone", "cone", "sphere", "cone", "pyramid", "sphere", "sphere", "box"] + ARM +
                 ARM + ["cone"] + LEG + LEG)
WHITE, GREEN, PINK, RED = "1.000000,1.000000,1.000000", "0.000000,1.000000,0.500000", \
    "1.000000,0.000000,0.500000", "1.000000,0.000000,0.000000"
FIGURE_COLOURS = [GREEN] + [WHITE] * 5 + [PINK, RED, RED] + [WHITE] * 22


def listing(session):
    return sorted(os.listdir(session.work))


def check_position_round_trip(session):
    work = session.work
    _, _, text = session.save_position(os.path.join(work, "start.pos"))
    expect(text == START_POSITION, f"the starting position file reads\n{text}")

    # Pose the neck and move the camera, then keep that as a position file.
    session.click_line(NECK_TWIST)
    session.drag_slider(0, 0.5, 0.8)
    session.drag_in(session.model, (400, 300), (460, 320), button=1)
    session.drag_in(session.model, (400, 300), (400, 250), button=3)
    posed = session.wait_steady(session.model)
    camera, controls, _ = session.save_position(os.path.join(work, "posed.pos"))
    expect(controls[NECK_TWIST] > 20 and camera[2] > -50,
           f"pose and camera did not change: {camera} {controls}")

    # Change both again; opening the file brings the picture back.
    session.drag_slider(0, 0.8, 0.2)
    session.drag_in(session.model, (400, 300), (320, 300), button=1)
    moved = session.wait_steady(session.model, differs_from=posed)
    session.open_position(os.path.join(work, "posed.pos"))
    restored = session.wait_steady(session.model, differs_from=moved,
                                   what="the opened position to show")
    changed, box = posed.difference(restored)
    # The file keeps six decimals, so an edge pixel or two may fall the other way.
    expect(changed < 200, f"{changed} pixels in {box} differ from the saved pose's picture")
    camera2, controls2, _ = session.save_position(os.path.join(work, "again.pos"))
    for a, b in zip(camera + list(controls.values()), camera2 + list(controls2.values())):
        expect(abs(a - b) < 1e-4, f"opened camera/controls {camera2} {controls2} differ from "
               f"the saved {camera} {controls}")
    return restored


def check_ray_scene(session):
    path = os.path.join(session.work, "scene.ray")
    session.choose_file("Save Raytracer File", "Save RAY File", path)
    with open(path) as f:
        text = f.read()
    expect(text.startswith(RAY_HEADER), f"scene header is\n{text[:len(RAY_HEADER)]}")
    pos = len(RAY_HEADER)
    shapes, colours = [], []
    while pos < len(text):
        entry = RAY_ENTRY.match(text, pos)
        expect(entry, f"scene entry {len(shapes) + 1} is malformed:\n{text[pos:pos + 400]}")
        shape = next(k for k in CLOSING if entry.group(k))
        expect(entry.group("close") == CLOSING[shape], f"entry {len(shapes) + 1} ({shape}) "
               f"is closed by {entry.group('close')!r}")
        expect(entry.groups()[12:16] == ("0.000000", "0.000000", "0.000000", "1.000000"),
               f"entry {len(shapes) + 1} has a transform's last row of {entry.groups()[12:16]}")
        shapes.append(shape)
        colours.append(entry.group("diffuse"))
        pos = entry.end()
    expect(shapes == FIGURE_SHAPES, f"scene holds {len(shapes)} entries: {shapes}")
    expect(colours == FIGURE_COLOURS, f"scene colours are {colours}")
    expect("Ray file format output is buggy (vrim)" in session.read_stderr(),
           "no warning on the standard error stream")


def check_bitmap(session, picture):
    path = os.path.join(session.work, "view.bmp")
    session.choose_file("Save Bitmap File", "Save BMP File", path)
    described = subprocess.run(["identify", "-format", "%m %w %h %[bit-depth] %[channels]",
                                path], capture_output=True, text=True)
    # BMP3: the version with the 40-byte info header; 8 bits in each of three channels.
    expect(described.stdout == "BMP3 800 600 8 srgb",
           f"identify says {described.stdout!r} {described.stderr}")
    expect(os.path.getsize(path) == 54 + 800 * 3 * 600, f"{path} is {os.path.getsize(path)} "
           "bytes, expected 1440054")
    ppm = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         check=True).stdout
    changed, box = Picture.from_ppm(ppm).difference(picture)
    expect(changed == 0, f"the bitmap differs from the view in {changed} pixels within {box}")


def check_cancel(session):
    """Each chooser is cancelled with its Cancel button after a name was typed."""
    before_files = listing(session)
    before = session.wait_steady(session.model)
    for command, title, name in (("Save Raytracer File", "Save RAY File", "cancel.ray"),
                                 ("Save Bitmap File", "Save BMP File", "cancel.bmp"),
                                 ("Save Position File", "Save .pos File", "start.pos"),
                                 ("Open Position File", "Open .pos File", "start.pos")):
        session.cancel_chooser(command, title, os.path.join(session.work, name))
        expect(listing(session) == before_files,
               f"Cancel in {title} changed the folder to {listing(session)}")
        with open(os.path.join(session.work, "start.pos")) as f:
            expect(f.read() == START_POSITION, f"Cancel in {title} changed start.pos")
        expect(session.wait_steady(session.model) == before,
               f"Cancel in {title} changed the view")


def body(session):
    picture = check_position_round_trip(session)
    check_ray_scene(session)
    check_bitmap(session, picture)
    check_cancel(session)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("files", body)
