# Brings a glTF file written by modeler-render into Blender 3.4 (Debian 12's) as a new file,
# ready to render or to play:
#   blender --python-exit-code 1 --python blender-import.py -- FILE.glb [--shadows]
# (add --background to check the import without a window). It
#   - lets Blender's glTF importer run with Debian's numpy 1.24, which no longer has the
#     numpy.bool that the importer names;
#   - takes the file's lights at the strength the file means: a surface that faces one
#     light fully shows its own colour, with the "Standard" view transform (Blender's own
#     default, "Filmic", pales and greys every colour);
#   - lights the scene as the modeler's view does: the two suns cast no shadows (the view
#     has none; --shadows keeps Blender's), and the world gives every surface the view's
#     ambient light, a fifth of its own colour, so a face turned away from both suns is dim,
#     not black, while the background stays black as in the view;
#   - renders through the file's camera, at 1080 lines in the camera's shape;
#   - sets the scene's frames to the animation's keys, from 0, at the rate of the keys'
#     times, so that the cycle plays once through and then starts again.
# Fails with a line saying why, and with status 1 under --python-exit-code 1, when the file
# cannot be imported: Blender's importer alone would go on with an empty scene and status 0.
import json
import struct
import sys
import warnings

import bpy
import numpy

with warnings.catch_warnings():
    warnings.simplefilter("ignore", FutureWarning)  # numpy's word that it is gone
    if not hasattr(numpy, "bool"):
        numpy.bool = bool


def read_json(path):
    """The glTF JSON of a .glb or .gltf file."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] == b"glTF":
        length, kind = struct.unpack("<II", data[12:20])
        if kind != 0x4E4F534A:
            raise ValueError("the binary file's first chunk is not its JSON")
        data = data[20:20 + length]
    return json.loads(data)


def key_times(gltf):
    """The number of keys of the longest animation, and its first and last time in seconds;
    None without an animation."""
    best = None
    for animation in gltf.get("animations", []):
        for sampler in animation["samplers"]:
            times = gltf["accessors"][sampler["input"]]
            keys = (times["count"], times["min"][0], times["max"][0])
            if best is None or keys[0] > best[0]:
                best = keys
    return best


# The view's ambient light, OpenGL's 0.2 of each colour, as light in Blender's linear space.
VIEW_AMBIENT = ((0.2 + 0.055) / 1.055) ** 2.4


def light_as_the_view(scene, shadows):
    """The suns without shadows, unless asked for, and a world that lights every surface with
    the view's ambient light but shows black behind the figure."""
    for light in (o.data for o in scene.objects if o.type == "LIGHT"):
        light.use_shadow = shadows
        light.cycles.cast_shadow = shadows
    world = bpy.data.worlds.new("view ambient")
    world.use_nodes = True
    nodes = world.node_tree.nodes
    links = world.node_tree.links
    ambient = nodes["Background"]
    ambient.inputs["Color"].default_value = (VIEW_AMBIENT, VIEW_AMBIENT, VIEW_AMBIENT, 1)
    black = nodes.new("ShaderNodeBackground")
    black.inputs["Color"].default_value = (0, 0, 0, 1)
    path = nodes.new("ShaderNodeLightPath")
    mix = nodes.new("ShaderNodeMixShader")
    links.new(path.outputs["Is Camera Ray"], mix.inputs["Fac"])
    links.new(ambient.outputs["Background"], mix.inputs[1])
    links.new(black.outputs["Background"], mix.inputs[2])
    links.new(mix.outputs["Shader"], nodes["World Output"].inputs["Surface"])
    scene.world = world


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    shadows = "--shadows" in args
    args = [a for a in args if a != "--shadows"]
    if len(args) != 1:
        raise ValueError("give one glTF file after --, as in: blender --python "
                         "blender-import.py -- walk.glb [--shadows]")
    path = args[0]
    gltf = read_json(path)
    keys = key_times(gltf)
    aspects = [c["perspective"].get("aspectRatio") for c in gltf.get("cameras", [])
               if c.get("type") == "perspective"]

    # A new file with nothing in it: the start-up file's cube, lamp and camera would stand in
    # the figure, light it and frame it.
    bpy.ops.wm.read_homefile(use_empty=True)
    scene = bpy.context.scene
    rate = 24.0
    if keys and keys[0] > 1 and keys[2] > keys[1]:
        rate = (keys[0] - 1) / (keys[2] - keys[1])
    # Blender's rate is a whole number over a divisor; the importer places each key at its
    # time times that rate.
    scene.render.fps = max(1, round(rate))
    scene.render.fps_base = scene.render.fps / rate

    # "Unitless" takes a sun's lux as Blender's W/m^2, which Blender spreads as glTF readers
    # do; "Standard" would divide them by 683 lm/W and leave the figure in the dark.
    if "FINISHED" not in bpy.ops.import_scene.gltf(filepath=path,
                                                   convert_lighting_mode="COMPAT"):
        raise RuntimeError("the importer gave up")

    cameras = [o for o in scene.objects if o.type == "CAMERA"]
    if cameras:
        scene.camera = cameras[0]
        # The importer keeps the camera's field from bottom to top, not its shape.
        if aspects and aspects[0]:
            scene.render.resolution_y = 1080
            scene.render.resolution_x = round(1080 * aspects[0])
    scene.view_settings.view_transform = "Standard"
    light_as_the_view(scene, shadows)
    if keys:
        scene.frame_start = round(keys[1] * rate)
        scene.frame_end = round(keys[2] * rate)
        scene.frame_set(scene.frame_start)
    print(f"imported {path}: {len(scene.objects)} objects, frames {scene.frame_start} to "
          f"{scene.frame_end} at {rate:g} per second")


try:
    main()
except Exception as error:  # the importer raises whatever it meets
    print(f"cannot import {sys.argv[-1]}: {error}", file=sys.stderr)
    sys.exit(1)
