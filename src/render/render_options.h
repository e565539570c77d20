// What one run of modeler-render is asked to do, read from its command line.
#pragma once

#include <string>
#include <vector>

#include "draw/draw_settings.h"

// The kinds of file modeler-render writes. Pictures come from one draw read back; scenes
// from a walk of the model through a scene sink.
enum class OutputFormat { Bmp, Png, Ray, Pov };

struct RenderOutput {
  OutputFormat format;
  // The file's name; with frames, a pattern holding one printf integer field for the
  // frame number.
  std::string path;
};

struct RenderOptions {
  std::string posePath;  // empty: the pose of a fresh start
  int width = 800;       // the model window's size at start
  int height = 600;
  DrawMode mode = Normal;
  Quality quality = Medium;
  // 0 for one picture of the pose; otherwise at least 2 frames of the animation cycle,
  // and every output name then holds one printf integer field for the frame number.
  int frames = 0;
  // With frames, the numbers of the first and the last frame this run writes, within
  // 0 ... frames - 1: the whole run unless --first or --last narrow it. Numbers and
  // Animation values are those of the whole run, so a run split into ranges writes the
  // same files as the whole.
  int first = 0;
  int last = 0;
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
