"""write() makes the files modeler-render makes, byte for byte, through the same plan, checks
and saves; importing the module leaves the process's signals alone."""
import os
import re
import subprocess
import sys

import numpy
import pytest

import modeler
from conftest import POSED, decoded_png, run_render, write_text

# (the command line's outputs, write()'s keywords): every format, one picture or scene each.
STILL = [
    (["--png", "a.png"], {"png": "a.png"}),
    (["--bmp", "a.bmp"], {"bmp": "a.bmp"}),
    (["--ray", "a.ray"], {"ray": "a.ray"}),
    (["--pov", "a.pov"], {"pov": "a.pov"}),
    (["--gltf", "a.gltf"], {"gltf": "a.gltf"}),
    (["--gltf", "a.glb"], {"gltf": "a.glb"}),
    (["--obj", "a b.obj"], {"obj": "a b.obj"}),
    (["--joints", "j.json", "--png", "j.png"], {"joints": "j.json", "png": "j.png"}),
    (["--png", "t.png", "--transparent", "--antialias", "2"],
     {"png": "t.png", "transparent": True, "antialias": 2}),
]


def files_in(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            found[name] = file.read()
    return found


@pytest.fixture
def two(folder, monkeypatch):
    """A folder for the command line's files and one for write()'s, the current folder, so
    that every name, a .pov file's own picture's too, is the same in both."""
    cli = os.path.join(folder, "cli")
    python = os.path.join(folder, "python")
    os.mkdir(cli)
    os.mkdir(python)
    monkeypatch.chdir(python)
    return cli, python


def test_every_format_is_the_command_lines_file(folder, two):
    cli, python = two
    pose_file = write_text(folder, "posed.pos", POSED)
    pose = modeler.read_pose(pose_file)
    for arguments, keywords in STILL:
        status, told = run_render("--pose", pose_file, "--size", "200x150", *arguments, cwd=cli)
        assert status == 0, told
        modeler.write(pose, size=(200, 150), **keywords)
        assert files_in(python) == files_in(cli), arguments
    # The path of a position file stands for --pose.
    modeler.write(pose_file, size=(200, 150), png="a.png")
    assert files_in(python) == files_in(cli)


RUNS = [
    ["--frames", "4", "--png", "f-%d.png", "--gltf", "run.glb", "--obj", "f-%d.obj", "--joints",
     "run.json"],
    ["--frames", "6", "--first", "2", "--last", "3", "--turntable", "--bmp", "t%02d.bmp"],
]


def keywords_of(arguments):
    keywords = {}
    at = 0
    while at < len(arguments):
        name = arguments[at][2:]
        if name == "turntable":
            keywords[name] = True
            at += 1
            continue
        value = arguments[at + 1]
        keywords[name] = int(value) if value.isdigit() else value
        at += 2
    return keywords


def test_runs_of_frames_are_the_command_lines(folder, two):
    cli, python = two
    pose_file = write_text(folder, "posed.pos", POSED)
    pose = modeler.read_pose(pose_file)
    for arguments in RUNS:
        status, told = run_render("--pose", pose_file, "--size", "96x72", *arguments, cwd=cli)
        assert status == 0, told
        modeler.write(pose, size=(96, 72), **keywords_of(arguments))
        assert files_in(python) == files_in(cli), arguments
    # Keys, as --key reads them.
    first = write_text(folder, "first.pos", "0.2 3.1415927 -50 0 0 0 0\n")
    status, told = run_render("--frames", 5, "--key", first, "--key", pose_file,
                              "--interpolation", "linear", "--size", "96x72", "--png",
                              "k%d.png", cwd=cli)
    assert status == 0, told
    modeler.write(frames=5, keys=[first, pose_file], interpolation="linear", size=(96, 72),
                  png="k%d.png")
    assert files_in(python) == files_in(cli)


def test_a_list_of_poses_is_one_frame_each(folder, two):
    _, python = two
    poses = [modeler.cycle(t, modeler.Pose()) for t in (0, 0.25, 0.5)]
    poses[1]["Right Upper Arm Y-Rot"] = 60
    modeler.write(poses, size=(96, 72), png="p%d.png")
    for index, pose in enumerate(poses):
        assert numpy.array_equal(decoded_png(f"p{index}.png"),
                                 modeler.render(pose, size=(96, 72)))


def video_frames(path):
    counted = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                              "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                             capture_output=True, text=True, check=True)
    return int(counted.stdout.strip())


def psnr(a, b):
    compared = subprocess.run(["ffmpeg", "-nostdin", "-i", a, "-i", b, "-lavfi", "psnr", "-f",
                               "null", "-"], capture_output=True, text=True, check=True)
    average = re.search(r"average:(\S+)", compared.stderr).group(1)
    return float("inf") if average == "inf" else float(average)


def test_videos_are_the_command_lines(folder, two):
    cli, python = two
    for name in ("walk.mp4", "walk.webm", "walk.gif"):
        status, told = run_render("--frames", 8, "--size", "96x72", "--video", name, cwd=cli)
        assert status == 0, told
        modeler.write(frames=8, size=(96, 72), video=name)
        assert video_frames(name) == video_frames(os.path.join(cli, name)) == 8
        assert psnr(name, os.path.join(cli, name)) > 60, name


# Requests the command line refuses before anything is written, each with write()'s
# error for it.
REFUSED = [
    (["--png", "a.png", "--bmp", "a.png"], {"png": "a.png", "bmp": "a.png"}, ValueError),
    (["--frames", "3", "--png", "x.png"], {"frames": 3, "png": "x.png"}, ValueError),
    (["--png", "no/a.png"], {"png": "no/a.png"}, OSError),
    (["--video", "a.mp4"], {"video": "a.mp4"}, ValueError),
    (["--bmp", "a.bmp", "--transparent"], {"bmp": "a.bmp", "transparent": True}, ValueError),
    (["--size", "5x0", "--png", "a.png"], {"size": (5, 0), "png": "a.png"}, ValueError),
    (["--png", "/dev/full"], {"png": "/dev/full"}, OSError),
]


def test_refused_requests_are_refused_in_the_command_lines_words(folder, two):
    cli, python = two
    for arguments, keywords, error in REFUSED:
        status, told = run_render(*arguments, cwd=cli)
        assert status != 0
        with pytest.raises(error) as raised:
            modeler.write(**keywords)
        assert str(raised.value) == told.strip().removeprefix("modeler-render: "), arguments
        assert os.listdir(python) == [] and os.listdir(cli) == []


def test_importing_installs_no_signal_handler_and_a_failed_save_leaves_nothing(folder):
    script = """
import os, signal, sys
numbers = [s for s in range(1, signal.NSIG) if s not in (signal.SIGKILL, signal.SIGSTOP)]
def handlers():
    found = []
    for number in numbers:
        try:
            found.append(signal.getsignal(number))
        except ValueError:
            found.append(None)
    return found
before = handlers()
import modeler
modeler.write(png="a.png")
os.mkdir("taken.png")
try:
    modeler.write(png="b.png", gltf="taken.png")
except OSError:
    pass
assert handlers() == before, "a signal handler changed"
print(sorted(os.listdir(".")))
"""
    done = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "['a.png', 'taken.png']"


def test_ctrl_c_stops_a_long_run_between_frames(folder):
    script = """
import os, signal, threading, time
import modeler
def interrupt():
    # Once the frames have begun: the names of a million frames are checked first.
    while not os.path.exists("f0000001.png"):
        time.sleep(0.01)
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt, daemon=True).start()
try:
    modeler.write(frames=1000000, size=(64, 48), png="f%07d.png", video="all.webm")
except KeyboardInterrupt:
    names = os.listdir(".")
    # The frames before stay; the video of the whole run is not put in place.
    assert names and all(name.startswith("f") and name.endswith(".png") for name in names), names
    print("interrupted")
"""
    done = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True,
                          text=True, timeout=300)
    assert done.stdout.strip() == "interrupted", done.stderr
