// The kinds of file modeler-render writes, each described once: its option, its help, and
// how a run writes it. Everything that treats formats differently asks this table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/option_rule.h"

// In the order of the table below, which is also the order of --help and of a frame's files.
enum class OutputFormat { Bmp, Png, Ray, Pov, Gltf, Obj, Video, Joints };

struct OutputFormatInfo {
  OutputFormat format;
  const char* option;  // "--png"; its value is a file name
  // The pixels of one draw read back; otherwise a scene, from a draw through a sink.
  bool picture;
  // A terminal can show it, so it may go to standard output while that is one.
  bool text;
  // With frames, one file holds every frame; otherwise there is a file for each frame. A
  // picture of the whole run is a video, its frames added as they are drawn.
  bool wholeRun;
  // The name of a second file written beside the first, such as an OBJ file's material
  // library; null for a format that writes one file.
  std::string (*companion)(const std::string& name);
  const char* help;  // its lines in --help, after the option
  // How its option goes with the others (option_rule.h).
  std::vector<OptionRule> rules = {};
};

extern const OutputFormatInfo OutputFormats[];
extern const std::size_t OutputFormatCount;

const OutputFormatInfo& InfoOf(OutputFormat format);
