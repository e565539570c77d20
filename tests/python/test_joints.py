"""joints(): every named joint's place in the model and in the picture render makes, and
whether the picture shows it."""
import copy
import json
import os

import numpy

import modeler

SIZE = (320, 240)


def posed(**controls):
    pose = modeler.Pose()
    for label, value in controls.items():
        pose[label.replace("_", " ").replace("X Rot", "X-Rot").replace("Y Rot", "Y-Rot")] = value
    return pose


POSES = [
    modeler.Pose(),
    posed(Left_Upper_Arm_X_Rot=-60, Left_Lower_Arm_X_Rot=70, Right_Upper_Arm_Y_Rot=40,
          Left_Upper_Leg_X_Rot=30, Right_Lower_Leg_X_Rot=60, Torso_Twist=30, Neck_Twist=-40),
    modeler.cycle(0.35, modeler.Pose()),
]


def on_the_figure(pixel):
    """Neither the black background nor the green slab."""
    red, green, blue = (int(c) for c in pixel)
    return red + green + blue > 0 and not green > red + 40


def test_every_joint_and_visible_joints_lie_on_the_figure():
    for number, pose in enumerate(POSES):
        joints = modeler.joints(pose, size=SIZE)
        assert list(joints) == list(modeler.JOINTS) and len(joints) == 15
        picture = modeler.render(pose, size=SIZE)
        visible = [name for name, joint in joints.items() if joint["visibility"] == 2]
        if number == 0:
            # Seen from the front at the start, every joint shows.
            assert len(visible) == 15, joints
        for name in visible:
            x, y = joints[name]["pixel"]
            assert on_the_figure(picture[int(y), int(x)]), (number, name, picture[int(y), int(x)])
            assert 40 < joints[name]["depth"] < 60


def test_joints_hidden_behind_the_figure_and_outside_the_picture():
    # From the side one leg stands behind the other.
    side = modeler.Pose()
    side.azimuth = 3.1415927 / 2
    seen = {name: joint["visibility"] for name, joint in modeler.joints(side, size=SIZE).items()}
    parts = ("hip", "knee", "ankle")
    hidden = [s for s in ("left", "right") if all(seen[f"{s}_{part}"] == 1 for part in parts)]
    assert len(hidden) == 1, seen
    other = "right" if hidden == ["left"] else "left"
    assert all(seen[f"{other}_{part}"] == 2 for part in parts), seen
    assert seen["head"] == seen["neck"] == seen["root"] == 2
    away = modeler.Pose()
    away.target = (100, 0, 0)
    assert {joint["visibility"] for joint in modeler.joints(away, size=SIZE).values()} == {0}


# The glTF node whose frame each joint is fixed in.
NODES = {
    "root": "pelvis", "neck": "neck_joint", "head": "head",
    "left_shoulder": "left_shoulder", "left_elbow": "left_lower_arm",
    "left_wrist": "left_lower_arm", "right_shoulder": "right_shoulder",
    "right_elbow": "right_lower_arm", "right_wrist": "right_lower_arm",
    "left_hip": "left_upper_leg", "left_knee": "left_lower_leg", "left_ankle": "left_lower_leg",
    "right_hip": "right_upper_leg", "right_knee": "right_lower_leg",
    "right_ankle": "right_lower_leg",
}


def local_matrix(node):
    if "matrix" in node:
        return numpy.array(node["matrix"], float).reshape(4, 4).T
    x, y, z, w = node.get("rotation", [0, 0, 0, 1])
    rotation = numpy.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    matrix = numpy.eye(4)
    matrix[:3, :3] = rotation * numpy.array(node.get("scale", [1, 1, 1]))
    matrix[:3, 3] = node.get("translation", [0, 0, 0])
    return matrix


def node_frames(path):
    """Each node's frame in the model's space, by name."""
    with open(path, encoding="utf-8") as file:
        nodes = json.load(file)["nodes"]
    parents = {child: index for index, node in enumerate(nodes)
               for child in node.get("children", [])}

    def world(index):
        matrix = local_matrix(nodes[index])
        return world(parents[index]) @ matrix if index in parents else matrix

    return {node.get("name"): world(index) for index, node in enumerate(nodes)}


def test_joints_move_with_their_parts_of_the_gltf_file(tmp_path):
    places = []
    for number, pose in enumerate(POSES):
        path = os.path.join(tmp_path, f"pose{number}.gltf")
        modeler.write(pose, gltf=path, size=SIZE)
        frames = node_frames(path)
        joints = modeler.joints(pose, size=SIZE)
        places.append({name: (numpy.linalg.inv(frames[NODES[name]]) @
                              numpy.append(joints[name]["model"], 1))[:3]
                       for name in NODES})
    for name in NODES:
        for other in places[1:]:
            assert numpy.allclose(places[0][name], other[name], atol=1e-4), name
    # Wrists and ankles lie along their parts, two units from the elbow and the knee.
    for name, start in (("left_wrist", "left_elbow"), ("right_ankle", "right_knee")):
        assert abs(numpy.linalg.norm(places[0][name] - places[0][start]) - 2) < 1e-6


def test_the_command_lines_joints_file_holds_the_same_joints(tmp_path):
    path = os.path.join(tmp_path, "walk.json")
    modeler.write(POSES[1], frames=3, size=SIZE, joints=path, png=os.path.join(tmp_path, "w%d.png"))
    with open(path, encoding="utf-8") as file:
        dataset = json.load(file)
    assert dataset["categories"][0]["keypoints"] == list(modeler.JOINTS)
    assert [image["file_name"] for image in dataset["images"]] == [
        os.path.join(tmp_path, f"w{frame}.png") for frame in range(3)]
    for frame, annotation in enumerate(dataset["annotations"]):
        pose = copy.copy(POSES[1])
        pose["Animation"] = frame / 2
        joints = modeler.joints(pose, size=SIZE)
        flat = []
        for joint in joints.values():
            shown = joint["visibility"] > 0
            flat += [joint["pixel"][0] if shown else 0, joint["pixel"][1] if shown else 0,
                     joint["visibility"]]
        assert annotation["keypoints"] == flat
        assert annotation["model"] == [list(joint["model"]) for joint in joints.values()]
