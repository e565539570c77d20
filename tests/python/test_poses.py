"""Poses as values: read and saved as the command reads and the modeler saves them, compared,
copied and pickled; the animation cycle and the tween of keys."""
import copy
import os
import pickle

import numpy
import pytest

import modeler
from conftest import POSED, cli_picture, run_render, write_text


def test_a_fresh_pose_and_its_controls_by_label_index_and_name(folder):
    pose = modeler.Pose()
    assert len(pose) == 14 and len(modeler.CONTROLS) == 14
    assert modeler.CONTROLS[4] == "Left Upper Arm X-Rot"
    assert pose["Neck Height"] == 1 and list(pose)[1] == 1
    pose["Left Upper Arm X-Rot"] = -20
    assert pose[4] == -20 and pose[-10] == -20
    pose.target = (1, 2, 3)
    pose.dolly = -30
    assert pose.target == (1, 2, 3) and pose.dolly == -30
    assert "'Left Upper Arm X-Rot': -20" in repr(pose)
    # The fresh start is the pose a position file of the starting values gives.
    starting = write_text(folder, "start.pos",
                          "0.2 3.1415927 -50 0 0 0 0\n" + "".join(
                              f"{i} {v}\n" for i, v in enumerate(modeler.Pose())))
    assert modeler.read_pose(starting) == modeler.Pose()


def test_poses_compare_copy_and_pickle():
    pose = modeler.Pose()
    pose["Torso Twist"] = 12.5
    pose.azimuth = 1.25
    for other in (copy.copy(pose), copy.deepcopy(pose), pickle.loads(pickle.dumps(pose))):
        assert other == pose and not other != pose
        other["Torso Twist"] = 13
        assert other != pose
    assert pose != modeler.Pose()


def test_read_and_save_round_trip_as_the_command_draws_them(folder):
    path = write_text(folder, "posed.pos", POSED)
    pose = modeler.read_pose(path)
    assert pose["Torso Twist"] == 25 and pose.dolly == -42
    saved = os.path.join(folder, "saved.pos")
    pose.save(saved)
    assert modeler.read_pose(saved) == pose
    # The saved file draws, on the command line, what the pose draws.
    assert numpy.array_equal(modeler.render(pose, size=(200, 150)),
                             cli_picture(folder, "--pose", saved, "--size", "200x150"))


def crafted(folder):
    big = write_text(folder, "big.pos", "0 " * (1 << 19) + "0")
    return [
        (write_text(folder, "empty.pos", ""), ValueError),
        (write_text(folder, "short.pos", "0.3 1.25 -inf 2 1 2\n"), ValueError),
        (write_text(folder, "words.pos", "a walk\n"), ValueError),
        (os.path.join(folder, "missing.pos"), FileNotFoundError),
        (folder, IsADirectoryError),
        (big, OSError),
    ]


def test_crafted_files_give_the_commands_messages(folder):
    for path, error in crafted(folder):
        with pytest.raises(error) as raised:
            modeler.read_pose(path)
        status, told = run_render("--pose", path, "--png", os.path.join(folder, "x.png"))
        assert status == 2
        message = told.strip().removeprefix("modeler-render: ")
        assert message in str(raised.value), (path, told)
    # A save that fails says why, keeps what was there and leaves no temporary file.
    taken = os.path.join(folder, "taken.pos")
    os.mkdir(taken)
    write_text(taken, "inside", "kept")
    before = sorted(os.listdir(folder))
    with pytest.raises(IsADirectoryError, match="cannot write .*taken.pos: Is a directory"):
        modeler.Pose().save(taken)
    with pytest.raises(OSError, match="cannot write /dev/full: No space left on device"):
        modeler.Pose().save("/dev/full")
    assert sorted(os.listdir(folder)) == before and os.listdir(taken) == ["inside"]


def test_the_cycle_moves_the_joints_as_the_animation_slider_does(folder):
    joints = modeler.cycle(0.3)
    assert len(joints) == 9 and "Neck Height" in joints and "Animation" not in joints
    moved = modeler.cycle(0.3, modeler.Pose())
    assert moved["Animation"] == 0.3
    assert all(moved[label] == value for label, value in joints.items())
    # As a position file naming only Animation draws it.
    path = write_text(folder, "t.pos", "0.2 3.1415927 -50 0 0 0 0\n0 0.3\n")
    assert numpy.array_equal(modeler.render(moved, size=(160, 120)),
                             cli_picture(folder, "--pose", path, "--size", "160x120"))


def test_a_tween_passes_through_its_keys(folder):
    first = modeler.Pose()
    last = modeler.read_pose(write_text(folder, "posed.pos", POSED))
    middle = modeler.Pose()
    middle["Left Lower Arm X-Rot"] = 80
    for how in ("smooth", "linear"):
        poses = modeler.tween([(first, 0), (middle, 4), (last, 8)], 9, how)
        assert len(poses) == 9
        assert poses[0] == first and poses[4] == middle and poses[8] == last
    linear = modeler.tween([first, last], 3, "linear")
    mean = [(a + b) / 2 for a, b in zip(first.numbers(), last.numbers())]
    with pytest.raises(ValueError, match="names no frame"):
        modeler.tween([first, (last, 2)], 3)
    assert linear[1].numbers() == pytest.approx(mean, abs=1e-6)
    # A tweened frame draws as the command line's keyed frame.
    first_file = write_text(folder, "first.pos", "0.2 3.1415927 -50 0 0 0 0\n")
    smooth = modeler.tween([first, last], 5)
    pattern = os.path.join(folder, "key-%d.png")
    status, told = run_render("--frames", 5, "--key", first_file, "--key",
                              os.path.join(folder, "posed.pos"), "--size", "160x120",
                              "--first", 2, "--last", 2, "--png", pattern)
    assert status == 0, told
    from conftest import decoded_png
    assert numpy.array_equal(modeler.render(smooth[2], size=(160, 120)),
                             decoded_png(pattern % 2))
