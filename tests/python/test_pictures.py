"""render() gives exactly the pixels of modeler-render --png, from a context kept from call
to call, from several threads at once and in forked processes."""
import multiprocessing
import os
import pickle
import threading

import numpy
import pytest

import modeler
from conftest import POSED, cli_picture, decoded_png, write_text

# (posed, size, mode, quality, antialias, transparent): the modes, a quality, antialiasing
# and transparency, in an order that changes the mode from each request to the next, so a
# state one picture left in the kept context would show in the next.
REQUESTS = [
    (True, (800, 600), "normal", "medium", 1, False),
    (False, (320, 240), "flat", "medium", 1, False),
    (True, (320, 240), "wireframe", "medium", 1, False),
    (True, (256, 256), "flat", "high", 1, False),
    (True, (200, 150), "normal", "poor", 3, False),
    (True, (200, 150), "wireframe", "medium", 1, True),
    (True, (160, 120), "flat", "low", 2, True),
]


def arguments(pose_file, size, mode, quality, antialias, transparent):
    given = ["--size", f"{size[0]}x{size[1]}", "--mode", mode, "--quality", quality,
             "--antialias", antialias]
    if pose_file:
        given += ["--pose", pose_file]
    if transparent:
        given.append("--transparent")
    return given


def test_render_is_the_command_lines_png(folder):
    pose_file = write_text(folder, "posed.pos", POSED)
    posed = modeler.read_pose(pose_file)
    first = None
    for is_posed, size, mode, quality, antialias, transparent in REQUESTS:
        request = (is_posed, size, mode, quality, antialias, transparent)
        picture = modeler.render(posed if is_posed else None, size=size, mode=mode,
                                 quality=quality, antialias=antialias, transparent=transparent)
        assert picture.dtype == numpy.uint8 and picture.flags.c_contiguous
        assert picture.shape == (size[1], size[0], 4 if transparent else 3), request
        expected = cli_picture(folder, *arguments(pose_file if is_posed else None, size, mode,
                                                  quality, antialias, transparent),
                               alpha=transparent)
        different = numpy.argwhere(picture != expected)
        assert len(different) == 0, f"{request}: {len(different)} values differ, first at " \
                                    f"{different[0].tolist()}"
        if first is None:
            first = picture
    # After every other mode, size and setting the first request draws what it drew first.
    assert numpy.array_equal(modeler.render(posed, size=(800, 600)), first)


def test_a_picture_is_an_array_a_notebook_shows(folder):
    picture = modeler.render(posed(30), size=(160, 120), transparent=True)
    plain = numpy.asarray(picture)
    assert type(plain) is numpy.ndarray and numpy.shares_memory(plain, picture)
    path = os.path.join(folder, "shown.png")
    with open(path, "wb") as file:
        file.write(picture._repr_png_())
    assert numpy.array_equal(decoded_png(path, alpha=True), plain)
    assert picture[:, :, 0]._repr_png_() is None
    assert numpy.array_equal(pickle.loads(pickle.dumps(picture)), plain)
    assert type(picture.sum()) is numpy.uint64 and type(picture * 2) is numpy.ndarray


def posed(angle):
    pose = modeler.Pose()
    pose["Left Upper Arm X-Rot"] = angle
    pose["Neck Twist"] = angle / 2
    pose.azimuth = 2.5 + angle / 100
    return pose


ANGLES = [-60, -20, 20, 60]


def test_threads_each_get_their_own_pose():
    alone = [modeler.render(posed(a), size=(160, 120)) for a in ANGLES]
    assert all(not numpy.array_equal(alone[0], other) for other in alone[1:])
    results = {}
    start = threading.Barrier(len(ANGLES))

    def draw(index):
        start.wait()
        results[index] = [modeler.render(posed(ANGLES[index]), size=(160, 120))
                          for _ in range(10)]

    threads = [threading.Thread(target=draw, args=(i,)) for i in range(len(ANGLES))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(results) == list(range(len(ANGLES))), "a thread failed"
    for index, pictures in results.items():
        for picture in pictures:
            assert numpy.array_equal(picture, alone[index]), ANGLES[index]


def draw_sum(angle):
    return modeler.render(posed(angle), size=(96, 72)).tobytes()


def test_a_forked_process_draws_in_a_context_of_its_own(tmp_path):
    before = [draw_sum(a) for a in ANGLES]
    # Forked while another thread writes a run of frames: the fork waits for the drawing.
    run = threading.Thread(target=modeler.write,
                           kwargs={"frames": 60, "size": (64, 48),
                                   "png": str(tmp_path / "f%02d.png")})
    run.start()
    with multiprocessing.get_context("fork").Pool(2) as pool:
        assert pool.map(draw_sum, ANGLES) == before
    run.join()
    assert len(list(tmp_path.iterdir())) == 60
    # The parent draws on after its children.
    assert [draw_sum(a) for a in ANGLES] == before
