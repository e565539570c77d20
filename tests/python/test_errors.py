"""Wrong arguments raise Python's exceptions, in the command line's words where it has words
for them, and never end the interpreter."""
import math

import pytest

import modeler
from conftest import run_render

P = modeler.Pose


def assign(target, key, value):
    target[key] = value


def set_dolly(value):
    pose = P()
    pose.dolly = value


# (what is called, the exception, the command line's arguments for the same request or None)
CASES = [
    (lambda: modeler.render(size=(0, 10)), ValueError, ["--size", "0x10", "--png", "-"]),
    (lambda: modeler.render(size=(100000, 100000)), ValueError, ["--size", "100000x100000", "--png", "-"]),
    (lambda: modeler.render(mode="sketch"), ValueError, ["--mode", "sketch", "--png", "-"]),
    (lambda: modeler.render(quality="ultra"), ValueError, ["--quality", "ultra", "--png", "-"]),
    (lambda: modeler.render(antialias=5), ValueError, ["--antialias", "5", "--png", "-"]),
    (lambda: modeler.render(antialias=0), ValueError, ["--antialias", "0", "--png", "-"]),
    (lambda: modeler.joints(size=(-1, 5)), ValueError, ["--size", "-1x5", "--png", "-"]),
    (lambda: modeler.render(size="800x600"), TypeError, None),
    (lambda: modeler.render(size=(800.5, 600)), TypeError, None),
    (lambda: modeler.render(size=(1, 2, 3)), TypeError, None),
    (lambda: modeler.render(antialias="2"), TypeError, None),
    (lambda: modeler.render(3), TypeError, None),
    (lambda: modeler.render(P(), (64, 64)), TypeError, None),
    (lambda: P()["Nope"], KeyError, None),
    (lambda: P()[14], IndexError, None),
    (lambda: P()[1.5], TypeError, None),
    (lambda: P()[2 ** 70], IndexError, None),
    (lambda: modeler.render(size=(True, 5)), TypeError, None),
    (lambda: modeler.render(size=(2 ** 70, 5)), ValueError, ["--size", f"{2 ** 70}x5", "--png", "-"]),
    (lambda: modeler.tween([(P(), 0), (P(), 2 ** 70)], 5), ValueError, None),
    (lambda: modeler.tween([(P(), 0), (P(), "2")], 5), TypeError, None),
    (lambda: assign(P(), "Animation", math.nan), ValueError, None),
    (lambda: assign(P(), 2, "ten"), TypeError, None),
    (lambda: set_dolly(1e7), ValueError, None),
    (lambda: modeler.cycle(math.inf), ValueError, None),
    (lambda: modeler.tween([P()], 5), ValueError, None),
    (lambda: modeler.tween([P(), P()], 1), ValueError, None),
    (lambda: modeler.tween([P(), P(), P()], 2), ValueError, None),
    (lambda: modeler.tween([P(), "walk.pos"], 5), TypeError, None),
    (lambda: modeler.write(), ValueError, []),
    (lambda: modeler.write(frames=2, fps=0, video="a.mp4"), ValueError,
     ["--frames", "2", "--fps", "0", "--video", "a.mp4"]),
    (lambda: modeler.write(png=3), TypeError, None),
    (lambda: modeler.write(colour="red", png="a.png"), TypeError, None),
    (lambda: modeler.write(frames="3", png="a%d.png"), TypeError, None),
    (lambda: modeler.write([P(), 5], png="a%d.png"), TypeError, None),
    (lambda: modeler.write([P(), P()], frames=2, png="a%d.png"), ValueError, None),
    (lambda: modeler.write([P(), P()], turntable=True, png="a%d.png"), ValueError, None),
    (lambda: modeler.write([P(), P()], camera=(0.2, 3, -40, 0, 0, 0), png="a%d.png"), ValueError, None),
    (lambda: modeler.write(3.5, png="a.png"), TypeError, None),
    (lambda: modeler.read_pose(3), TypeError, None),
]


def test_wrong_arguments_raise_the_right_exceptions(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    for number, (call, error, arguments) in enumerate(CASES):
        with pytest.raises(error) as raised:
            call()
        if arguments is not None:
            status, told = run_render(*arguments, cwd=tmp_path)
            assert status == 2, (number, told)
            assert str(raised.value) == told.strip().removeprefix("modeler-render: "), number
    assert list(tmp_path.iterdir()) == []


def test_a_tweens_message_names_the_key_as_given():
    with pytest.raises(ValueError) as raised:
        modeler.tween([(P(), 0), (P(), 99)], 10)
    assert str(raised.value) == "the key #2@99 is beyond the last frame, 9"
