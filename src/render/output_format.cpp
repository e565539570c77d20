/*
 * Holds one constant row for each output format, and a lookup that turns a format into its row.
 * Code that plans, checks or writes files reads the row's flags instead of naming formats:
 * render_job.cpp, for one, takes a file as a video when both picture and wholeRun are set, which
 * is true of the --video row alone. A row that ends after its help text has an empty rule list.
 * The rule lists are vectors, so the table is built during start-up, before main, and initializers
 * of globals in other source files must not count on it being ready.
 */
#include "render/output_format.h"

#include <iterator>

#include "formats/obj_writer.h"

// clang-format off
const OutputFormatInfo OutputFormats[] = {
    // format             option     picture text   wholeRun companion
    {OutputFormat::Bmp,   "--bmp",   true,   false, false,   nullptr,
     "the picture, as Save Bitmap File writes it (24-bit BMP)",
     {{Relation::CannotGoWith, {"--transparent"},
       "--transparent cannot go with --bmp: a BMP picture has no transparency"}}},
    {OutputFormat::Png,   "--png",   true,   false, false,   nullptr,
     "the same picture as a PNG"},
    {OutputFormat::Ray,   "--ray",   false,  true,  false,   nullptr,
     "the scene, as Save Raytracer File writes it"},
    {OutputFormat::Pov,   "--pov",   false,  true,  false,   nullptr,
     "the view as a POV-Ray 3.7 scene with shadows; the povray command\n"
     "in its header renders it into a picture that no other output\n"
     "of the run has (view-povray.png for view.pov)"},
    // On standard output, always the JSON form.
    {OutputFormat::Gltf,  "--gltf",  false,  true,  true,    nullptr,
     "the meshes, joints, camera and lights as glTF 2.0, binary when\n"
     "FILE ends in .glb; with --frames, the cycle or the keys as its\n"
     "animation, at --fps samples a second"},
    {OutputFormat::Obj,   "--obj",   false,  true,  false,   MaterialLibraryName,
     "the meshes as Wavefront OBJ, their colours in a material\n"
     "library named FILE with .mtl for its extension and each space\n"
     "replaced by _, so that readers take its name whole"},
    {OutputFormat::Video, "--video", true,   false, true,    nullptr,
     "with --frames, every frame as one video, by FILE's extension:\n"
     ".mp4 (H.264), .webm (VP9) or .gif, at --fps frames a second",
     {{Relation::Needs, {"--frames"}, "--video needs --frames N, the number of frames it holds"},
      {Relation::CannotGoWith, {"--first", "--last", "--part"},
       "--video holds every frame: it cannot go with --first, --last or --part; write the "
       "parts' frames with --png and make the video of them with --join"},
      {Relation::CannotGoWith, {"--skip-existing"},
       "--video holds every frame: it cannot go with --skip-existing"},
      {Relation::CannotGoWith, {"--transparent"},
       "--video cannot go with --transparent: a video has no transparency"}}},
    {OutputFormat::Joints, "--joints", false,  true,  true,    nullptr,
     "where the figure's joints are in the pictures, as JSON laid out\n"
     "as COCO's keypoints: one record for each frame (one without\n"
     "--frames), each joint's pixel, visibility, depth and 3D place",
     // Every part of a run, and every resumed run, would write its own frames' joints over
     // the one file.
     {{Relation::CannotGoWith, {"--first", "--last", "--part", "--skip-existing"},
       "--joints writes one file of the frames a run draws: it cannot go with {}, whose runs "
       "each draw only some of them"}}},
};
// clang-format on

const std::size_t OutputFormatCount = std::size(OutputFormats);

// The format must be one of the enumerators, as its value is used directly as an index. The
// reference is to the table's own row, so it stays good for as long as the program runs and
// nothing is copied.
const OutputFormatInfo& InfoOf(OutputFormat format) {
  // Gltf is the fifth enumerator, value 4, and so gives OutputFormats[4], the --gltf row. A row
  // put in without its enumerator at the same place would give each later format its neighbour's
  // flags, with no error.
  return OutputFormats[static_cast<std::size_t>(format)];
}
