"""modeler-render's cycle as a Blender user takes it: Debian's Blender, in background mode,
imports the .glb with data/blender-import.py, and tests/render/blender_check.py then looks
at the scene: every part, the camera and the lights are there, the frames are the cycle's
keys at their rate, and at the middle key every part stands where the modeler puts it.
Then Blender's Eevee renders a frame of a 24-key cycle, as a user renders it, against the
--png of the same frame: where the modeler's view shows the figure lit, Eevee must too, with
at most 1 % of those pixels near black (a sun's shadow, with no ambient light, is black).

    blender_import_test.py --render MODELER_RENDER --blender BLENDER [--report FILE]

One import, as Blender takes seconds to start. Prints, and writes to FILE, what Blender
imported and how long it took."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
IMPORT_SCRIPT = os.path.join(HERE, "..", "..", "data", "blender-import.py")
CHECK_SCRIPT = os.path.join(HERE, "blender_check.py")
RENDER_SCRIPT = os.path.join(HERE, "blender_render.py")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from png_read import read_png  # noqa: E402
KEYS = 5  # Animation 0, 1/4, 1/2, 3/4, 1: the middle key is Animation 0.5
# The start's camera, and Animation at the middle key.
MIDDLE_POSE = "0.3 3.6 -45 0 0 1 0\n0 0.5\n"
# The frame of the 24-frame cycle that showed the darkest patches, at a size that renders in
# seconds.
RENDERED_FRAME = 12
RENDERED_SIZE = "400x300"
NEAR_BLACK = 24  # no channel above this, of 255: the view's dimmest lit figure is 51
NEAR_BLACK_LIMIT = 0.01


def is_figure(rgb):
    """A pixel of the figure in the modeler's picture: lit (the ambient light alone gives a
    fifth of its colour), and not the green slab nor the black background."""
    r, g, b = rgb
    return max(rgb) >= 40 and not (g > 1.5 * r and g > 1.2 * b)


def near_black_share(modeler, eevee):
    """The share of the figure's inside in the modeler's picture (pixels whose four
    neighbours are figure too, where the two pictures may differ by a pixel's width) that
    Eevee shows near black."""
    width, height = modeler.width, modeler.height
    figure = [is_figure(modeler.pixel(i)) for i in range(width * height)]
    inside = [y * width + x for y in range(1, height - 1) for x in range(1, width - 1)
              if all(figure[i] for i in (y * width + x, y * width + x - 1, y * width + x + 1,
                                         (y - 1) * width + x, (y + 1) * width + x))]
    dark = sum(1 for i in inside if max(eevee.pixel(i)) <= NEAR_BLACK)
    return dark / max(len(inside), 1), len(inside)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render", required=True)
    parser.add_argument("--blender", required=True)
    parser.add_argument("--report")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="blender-")
    try:
        with open(os.path.join(folder, "middle.pos"), "w") as pose:
            pose.write(MIDDLE_POSE)
        for request in (["--frames", str(KEYS), "--gltf", "walk.glb"],
                        ["--pose", "middle.pos", "--gltf", "middle.gltf"]):
            result = subprocess.run([os.path.abspath(args.render)] + request, cwd=folder,
                                    capture_output=True, text=True)
            if result.returncode != 0:
                print(f"FAIL: modeler-render {' '.join(request)}: {result.stderr}")
                return 1
        env = dict(os.environ, HOME=folder, MODELER_KEYS=str(KEYS), MODELER_MIDDLE="middle.gltf")
        started = time.monotonic()
        result = subprocess.run(
            [args.blender, "--background", "--factory-startup", "--python-exit-code", "1",
             "--python", IMPORT_SCRIPT, "--python", CHECK_SCRIPT, "--", "walk.glb"],
            cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        seconds = time.monotonic() - started

        # Eevee against the view, at one frame of a 24-key cycle.
        frame = ["--frames", "24", "--first", str(RENDERED_FRAME), "--last", str(RENDERED_FRAME)]
        for request in (["--frames", "24", "--gltf", "cycle.glb"],
                        frame + ["--size", RENDERED_SIZE, "--png", "view-%02d.png"]):
            made = subprocess.run([os.path.abspath(args.render)] + request, cwd=folder,
                                  capture_output=True, text=True)
            if made.returncode != 0:
                print(f"FAIL: modeler-render {' '.join(request)}: {made.stderr}")
                return 1
        rendered = subprocess.run(
            [args.blender, "--background", "--factory-startup", "--python-exit-code", "1",
             "--python", IMPORT_SCRIPT, "--python", RENDER_SCRIPT, "--", "cycle.glb"],
            cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
            env=dict(env, MODELER_ENGINE="BLENDER_EEVEE", MODELER_FRAME=str(RENDERED_FRAME),
                     MODELER_SIZE=RENDERED_SIZE, MODELER_OUT=os.path.join(folder, "eevee.png")))
        eevee_problem = None
        if rendered.returncode != 0 or not os.path.exists(os.path.join(folder, "eevee.png")):
            eevee_problem = (f"Eevee rendered nothing (status {rendered.returncode}):\n"
                             f"{rendered.stdout[-2000:]}\n{rendered.stderr[-2000:]}")
        else:
            view = read_png(os.path.join(folder, f"view-{RENDERED_FRAME:02d}.png"))
            eevee = read_png(os.path.join(folder, "eevee.png"))
            if (view.width, view.height) != (eevee.width, eevee.height):
                eevee_problem = f"Eevee drew {eevee.width}x{eevee.height}, not {RENDERED_SIZE}"
            else:
                share, inside = near_black_share(view, eevee)
                eevee_line = (f"Eevee at frame {RENDERED_FRAME}: {100 * share:.2f} % of the "
                              f"figure's {inside} inside pixels near black (at most "
                              f"{100 * NEAR_BLACK_LIMIT:g} %)")
                if share > NEAR_BLACK_LIMIT:
                    eevee_problem = eevee_line
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    lines = result.stdout.splitlines()
    wanted = [line for line in lines
              if line.startswith(("imported ", "moved ", "checked ", "FAIL"))]
    if not eevee_problem:
        wanted.append(eevee_line)
    report = "Blender in background mode with data/blender-import.py:\n" + "".join(
        f"  {line}\n" for line in wanted + [f"started, imported and checked in {seconds:.1f} s"])
    print(report, end="")
    if args.report:
        with open(args.report, "w") as out:
            out.write(report)
    failed = (result.returncode != 0 or any(line.startswith("FAIL") for line in lines)
              or not any(line.startswith("checked ") for line in lines))
    if failed:
        print(f"FAIL: Blender ended with status {result.returncode}:\n{result.stdout[-3000:]}"
              f"\n{result.stderr[-3000:]}")
        return 1
    if eevee_problem:
        print(f"FAIL: {eevee_problem}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
