"""What the module's tests share: modeler-render run as a person runs it, its PNG pictures
decoded by ImageMagick, and a scratch folder for each test."""
import os
import subprocess

import numpy
import pytest

RENDER = os.environ.get("MODELER_RENDER", "modeler-render")


def run_render(*arguments, cwd=None):
    """Runs modeler-render with arguments; its exit status and standard error."""
    done = subprocess.run([RENDER, *map(str, arguments)], cwd=cwd, capture_output=True, text=True)
    return done.returncode, done.stderr


def decoded_png(path, alpha=False):
    """The pixels of a PNG file as ImageMagick reads them, (height, width, 3 or 4), top row
    first."""
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    channels = "RGBA" if alpha else "RGB"
    raw = subprocess.run(["convert", str(path), "-depth", "8", f"{channels}:-"], check=True,
                         capture_output=True).stdout
    return numpy.frombuffer(raw, numpy.uint8).reshape(height, width, len(channels))


def cli_picture(folder, *arguments, alpha=False):
    """The picture modeler-render --png writes for arguments."""
    path = os.path.join(folder, "cli.png")
    status, errors = run_render(*arguments, "--png", path)
    assert status == 0, errors
    picture = decoded_png(path, alpha)
    os.remove(path)
    return picture


@pytest.fixture
def folder(tmp_path):
    return str(tmp_path)


def write_text(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return path


# A pose with every kind of number moved: camera, arms, legs, neck, torso.
POSED = """0.35 2.6 -42 0 0.5 1 0
2 1.6
3 25
4 -40
5 30
6 70
7 45
9 20
10 -30
11 50
12 20
13 10
"""
