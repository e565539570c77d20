#!/usr/bin/env python3
"""The layering of src/, held by scripts/check-layering against the table in
docs/dev/architecture.md: the real tree keeps it, and a copy of it with one include of each
kind the table forbids is refused, each include named.

Usage: layering_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

root = sys.argv[1]
checker = os.path.join(root, "scripts", "check-layering")
table = os.path.join(root, "docs", "dev", "architecture.md")
failures = []


def run(src):
    return subprocess.run([sys.executable, checker, "--src", src, "--table", table],
                          capture_output=True, text=True)


real = run(os.path.join(root, "src"))
if real.returncode != 0:
    failures.append("src/ breaks its layering:\n" + real.stdout + real.stderr)

# Each a file, a line added to it, and what the checker must say of it.
forbidden = [
    ("formats/position_file.cpp", '#include "app/modeler_application.h"',
     "formats/ may not include app/modeler_application.h"),
    ("figure/pose.h", '#include "saving/save_file.h"',
     "figure/ may not include saving/save_file.h"),
    ("video/kept_frames.cpp", '#include "formats/video_writer.h"',
     "video/ may not include formats/video_writer.h"),
    ("render/render_job.cpp", '#include "view/modeler_view.h"',
     "render/ may not include view/modeler_view.h"),
    ("draw/primitives.cpp", "#include <FL/gl.h>", "draw/ may not include <FL/gl.h>"),
    ("view/view_frame.cpp", "#include <GL/glx.h>", "view/ may not include <GL/glx.h>"),
    ("formats/pov_scene.cpp", '#include "formats/no_such_file.h"',
     "includes formats/no_such_file.h, no file of src/"),
]
with tempfile.TemporaryDirectory() as scratch:
    src = os.path.join(scratch, "src")
    shutil.copytree(os.path.join(root, "src"), src)
    for file, line, _ in forbidden:
        with open(os.path.join(src, file), "a") as source:
            source.write(line + "\n")
    os.makedirs(os.path.join(src, "tools"))
    with open(os.path.join(src, "tools", "stray.cpp"), "w") as stray:
        stray.write("int stray;\n")
    broken = run(src)
    if broken.returncode != 1:
        failures.append(f"a tree with forbidden includes passed:\n{broken.stdout}")
    for file, _, message in forbidden + [("tools/stray.cpp", "", "in no unit of the table")]:
        if not any(line.startswith("src/" + file) and message in line
                   for line in broken.stdout.splitlines()):
            failures.append(f"not refused: {message} ({file})\n{broken.stdout}")

for failure in failures:
    print("FAIL: " + failure)
if failures:
    sys.exit(1)
print(real.stdout.strip() + "; a tree with forbidden includes is refused")
