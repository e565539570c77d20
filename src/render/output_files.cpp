#include "render/output_files.h"

#include "render/frame_name.h"

std::string OutputFile::NameIn(int frame) const {
  return perFrame ? FrameName(name, frame) : name;
}

std::vector<OutputFile> FilesOf(const RenderOptions& options) {
  std::vector<OutputFile> files;
  for (std::size_t i = 0; i < options.outputs.size(); i++) {
    files.push_back({i, options.outputs[i].path, options.frames > 0});
  }
  return files;
}

std::string ShownName(const std::string& name) {
  return name == StandardStream ? "standard output" : name;
}
