/*
 * Lists the files of a run's outputs, with a second entry for an OBJ output's material library,
 * and works out a frame's name from an entry on request.
 */
#include "render/output_files.h"

#include "formats/obj_writer.h"
#include "render/frame_name.h"

std::string OutputFile::NameIn(int frame) const {
  return perFrame ? FrameName(name, frame) : name;
}

std::vector<OutputFile> FilesOf(const RenderOptions& options) {
  std::vector<OutputFile> files;
  for (std::size_t i = 0; i < options.outputs.size(); i++) {
    const RenderOutput& output = options.outputs[i];
    // With frames, a glTF file holds them all: one file for the whole run.
    const bool perFrame = options.frames > 0 && output.format != OutputFormat::Gltf;
    // Without frames perFrame is false here, so NameIn returns the path unchanged.
    files.push_back({i, output.path, perFrame});
    if (output.format == OutputFormat::Obj) {
      files.push_back({i, MaterialLibraryName(output.path), perFrame});
    }
  }
  return files;
}

std::string ShownName(const std::string& name) {
  return name == StandardStream ? "standard output" : name;
}
