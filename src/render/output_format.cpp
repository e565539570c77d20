#include "render/output_format.h"

#include <iterator>

#include "formats/obj_writer.h"

const OutputFormatInfo OutputFormats[] = {
    {OutputFormat::Bmp, "--bmp", "the picture, as Save Bitmap File writes it (24-bit BMP)", true,
     false, false, nullptr},
    {OutputFormat::Png, "--png", "the same picture as a PNG", true, false, false, nullptr},
    {OutputFormat::Ray, "--ray", "the scene, as Save Raytracer File writes it", false, true, false,
     nullptr},
    {OutputFormat::Pov, "--pov",
     "the view as a POV-Ray 3.7 scene with shadows; the povray command\n"
     "in its header renders it into a picture that no other output\n"
     "of the run has (view-povray.png for view.pov)",
     false, true, false, nullptr},
    // On standard output, always the JSON form.
    {OutputFormat::Gltf, "--gltf",
     "the meshes, joints, camera and lights as glTF 2.0, binary when\n"
     "FILE ends in .glb; with --frames, the cycle or the keys as its\n"
     "animation, at --fps samples a second",
     false, true, true, nullptr},
    {OutputFormat::Obj, "--obj",
     "the meshes as Wavefront OBJ, their colours in a material\n"
     "library named FILE with .mtl for its extension and each space\n"
     "replaced by _, so that readers take its name whole",
     false, true, false, MaterialLibraryName},
    {OutputFormat::Video, "--video",
     "with --frames, every frame as one video, by FILE's extension:\n"
     ".mp4 (H.264), .webm (VP9) or .gif, at --fps frames a second",
     true, false, true, nullptr},
    {OutputFormat::Joints, "--joints",
     "where the figure's joints are in the pictures, as JSON laid out\n"
     "as COCO's keypoints: one record for each frame (one without\n"
     "--frames), each joint's pixel, visibility, depth and 3D place",
     false, true, true, nullptr},
};

const std::size_t OutputFormatCount = std::size(OutputFormats);

const OutputFormatInfo& InfoOf(OutputFormat format) {
  return OutputFormats[static_cast<std::size_t>(format)];
}
