"""modeler-render's cycle as a Blender user takes it: Debian's Blender, in background mode,
imports the .glb with data/blender-import.py, and tests/render/blender_check.py then looks
at the scene: every part, the camera and the lights are there, the frames are the cycle's
keys at their rate, and at the middle key every part stands where the modeler puts it.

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
KEYS = 5  # Animation 0, 1/4, 1/2, 3/4, 1: the middle key is Animation 0.5
# The start's camera, and Animation at the middle key.
MIDDLE_POSE = "0.3 3.6 -45 0 0 1 0\n0 0.5\n"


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
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    lines = result.stdout.splitlines()
    wanted = [line for line in lines
              if line.startswith(("imported ", "moved ", "checked ", "FAIL"))]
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
