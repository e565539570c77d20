// What one run of modeler-render is asked to do, read from its command line.
#pragma once

#include <string>

#include "draw/draw_settings.h"

struct RenderOptions {
  std::string posePath;  // empty: the pose of a fresh start
  int width = 800;       // the model window's size at start
  int height = 600;
  DrawMode mode = Normal;
  Quality quality = Medium;
  // 0 for one picture of the pose; otherwise at least 2 frames of the animation cycle,
  // and every output name then holds one printf integer field for the frame number.
  int frames = 0;
  // An empty name writes no such file.
  std::string bmpPath;
  std::string pngPath;
  std::string rayPath;
};

enum class CommandLine { Render, Help, Version, Invalid };

// Reads the arguments after the program name. On Invalid, problem holds one line naming
// what is wrong, without the program's name. Checks everything that can be checked without
// OpenGL or the file system.
CommandLine ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                               std::string* problem);

// The text of --help.
extern const char RenderUsage[];
