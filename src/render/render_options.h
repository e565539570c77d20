// What one run of modeler-render is asked to do, read from its command line.
#pragma once

#include <string>
#include <vector>

#include "draw/draw_settings.h"

// The kinds of file modeler-render writes. Pictures come from one draw read back; scenes
// from a walk of the model through a scene sink. With frames, a glTF file is one for the
// whole run, its frames the keys of an animation; every other output is a file per frame.
enum class OutputFormat { Bmp, Png, Ray, Gltf, Obj };

struct RenderOutput {
  OutputFormat format;
  // The file's name; with frames, a pattern holding one printf integer field for the
  // frame number, but for a glTF file, whose name is used as it is.
  std::string path;
};

struct RenderOptions {
  std::string posePath;  // empty: the pose of a fresh start
  int width = 800;       // the model window's size at start
  int height = 600;
  DrawMode mode = Normal;
  Quality quality = Medium;
  // 0 for one picture of the pose; otherwise at least 2 frames of the animation cycle,
  // and every output name but a glTF file's then holds one printf integer field for the
  // frame number.
  int frames = 0;
  // At least one, each format at most once, in the order of the formats above.
  std::vector<RenderOutput> outputs;
};

enum class CommandLine { Render, Help, Version, Invalid };

// Reads the arguments after the program name. On Invalid, problem holds one line naming
// what is wrong, without the program's name. Checks everything that can be checked without
// OpenGL or the file system.
CommandLine ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                               std::string* problem);

// The text of --help.
extern const char RenderUsage[];
