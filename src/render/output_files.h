// The files a run writes, output by output, and the name each file takes frame by frame.
// The names are worked out when needed, never all kept: a run may have a million frames.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/render_options.h"

struct OutputFile {
  std::size_t output;  // which of the options' outputs writes it
  // Its name; with frames, the pattern that gives each frame's name.
  std::string name;
  bool perFrame;

  // The name of the file in frame number frame (always name without frames).
  std::string NameIn(int frame) const;
  bool IsStandardOutput() const { return name == StandardStream; }
};

// Every file a run writes, in the order of the outputs. A format that writes more than
// one file in a frame lists each here, so that every one of them is checked.
std::vector<OutputFile> FilesOf(const RenderOptions& options);

// The name of a file for messages: "standard output" for "-".
std::string ShownName(const std::string& name);
