// The files a request writes, output by output, and the name each file takes frame by frame:
// the one list that both the check before drawing and the run itself go by. The names are
// worked out when needed, never all kept: a run may have a million frames.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/render_options.h"

struct PlannedFile {
  std::size_t output;  // which of the options' outputs writes it
  OutputFormat format;
  // Its name; with frames and perFrame, the pattern that gives each frame's name.
  std::string name;
  // A file in each frame; otherwise one file that holds the whole run.
  bool perFrame;
  // Written with its output's first file, beside it, such as an OBJ file's material library.
  bool companion;

  // The name of the file in frame number frame (always name but with perFrame).
  std::string NameIn(int frame) const;
  bool IsStandardOutput() const { return name == StandardStream; }
};

// Every file a request writes, in the order of its outputs, each output's first file before
// its companion.
std::vector<PlannedFile> PlanFiles(const RenderOptions& options);

// The companion of plan[file] in the plan, or null when its output writes one file.
const PlannedFile* CompanionOf(const std::vector<PlannedFile>& plan, std::size_t file);

// The name of a file for messages: "standard output" for "-".
std::string ShownName(const std::string& name);
