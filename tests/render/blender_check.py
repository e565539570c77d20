# Run inside Blender after data/blender-import.py has imported a cycle of KEYS keys: checks
# what a Blender user would look at, since Blender ends with status 0 whatever its scripts
# met. Prints one "FAIL: ..." line for each fault, then "checked N parts".
#   MODELER_KEYS     the number of keys of the imported cycle
#   MODELER_MIDDLE   a still glTF file of the pose at the cycle's middle key, whose parts
#                    Blender's must stand where
import json
import os

import bpy
from mathutils import Matrix, Quaternion, Vector

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}")


def world_places(path):
    """Each node's origin in the model's space, by name, as the file places it."""
    with open(path) as file:
        gltf = json.load(file)
    nodes = gltf["nodes"]
    parents = {child: n for n, node in enumerate(nodes) for child in node.get("children", [])}

    def local(node):
        t = node.get("translation", [0, 0, 0])
        x, y, z, w = node.get("rotation", [0, 0, 0, 1])
        s = node.get("scale", [1, 1, 1])
        return Matrix.LocRotScale(Vector(t), Quaternion((w, x, y, z)), Vector(s))

    def world(n):
        matrix = local(nodes[n])
        return world(parents[n]) @ matrix if n in parents else matrix

    return {node["name"]: (world(n).translation, "mesh" in node) for n, node in enumerate(nodes)}


scene = bpy.context.scene
keys = int(os.environ["MODELER_KEYS"])
middle = (keys - 1) // 2
expected = world_places(os.environ["MODELER_MIDDLE"])
parts = [name for name, (_, mesh) in expected.items() if mesh]

# Every part, the camera and the two lights.
for name in parts:
    check(name in scene.objects and scene.objects[name].type == "MESH", f"no mesh {name}")
check(scene.camera is not None and scene.camera.name == "camera",
      "the file's camera is not the scene's")
lights = [o for o in scene.objects if o.type == "LIGHT"]
check(len(lights) == 2 and all(o.data.type == "SUN" for o in lights),
      f"not two suns but {[o.data.type for o in lights]}")

# The frames are the keys, at the rate of the keys' times (1/24 s apart).
check((scene.frame_start, scene.frame_end) == (0, keys - 1),
      f"frames {scene.frame_start} to {scene.frame_end}, not 0 to {keys - 1}")
rate = scene.render.fps / scene.render.fps_base
check(abs(rate - 24) < 1e-6, f"{rate} frames a second, not 24")

# At the middle key every part stands where the modeler puts it at that key (glTF's y up is
# Blender's z up), and the cycle has moved the parts from where they stood at the first.
scene.frame_set(0)
first = {name: scene.objects[name].matrix_world.translation.copy()
         for name in parts if name in scene.objects}
scene.frame_set(middle)
moved = []
for name in first:
    place = scene.objects[name].matrix_world.translation
    x, y, z = expected[name][0]
    want = Vector((x, -z, y))
    check((place - want).length < 1e-3,
          f"{name} at {tuple(place)} at frame {middle}, not {tuple(want)}")
    if (place - first[name]).length > 0.1:
        moved.append(name)
for name in ("head", "left_hand", "left_foot"):
    check(name in moved, f"{name} does not move between frames 0 and {middle}")
print(f"moved at frame {middle}: {' '.join(sorted(moved))}")
print(f"checked {len(parts)} parts")
