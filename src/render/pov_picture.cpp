#include "render/pov_picture.h"

#include <vector>

#include "formats/pov_scene.h"
#include "render/file_identity.h"
#include "render/name_collisions.h"
#include "render/output_files.h"

std::string PovPicturePattern(const RenderOptions& options, std::size_t output) {
  const std::vector<OutputFile> files = FilesOf(options);
  FileIdentifier identifier;
  NameCollisions names(files, options.first, options.last, &identifier);
  // Standard output has no name of its own; the header names it as the scene sink sees it.
  const std::string& path = options.outputs[output].path;
  const std::string scene = path == StandardStream ? "stdout" : path;
  const bool perFrame = options.frames > 0 && path != StandardStream;
  for (int attempt = 1; attempt <= 100; attempt++) {
    const std::string picture = PovPictureName(scene, attempt);
    if (!names.Clashes({output, picture, perFrame})) return picture;
  }
  return "<picture>.png";
}
