# Run inside Blender after data/blender-import.py: renders one frame through the file's
# camera with the engine a Blender user renders with, at the size of the modeler's picture.
#   MODELER_ENGINE   Blender's name of the engine (BLENDER_EEVEE, BLENDER_WORKBENCH)
#   MODELER_FRAME    the frame
#   MODELER_SIZE     WxH
#   MODELER_OUT      the PNG file to write
import os

import bpy

scene = bpy.context.scene
scene.render.engine = os.environ["MODELER_ENGINE"]
width, height = (int(n) for n in os.environ["MODELER_SIZE"].split("x"))
scene.render.resolution_x = width
scene.render.resolution_y = height
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.image_settings.color_mode = "RGB"
scene.frame_set(int(os.environ["MODELER_FRAME"]))
scene.render.filepath = os.environ["MODELER_OUT"]
bpy.ops.render.render(write_still=True)
print(f"rendered frame {scene.frame_current} with {scene.render.engine}")
