#include "render/pov_picture.h"

#include "formats/pov_scene.h"
#include "render/name_collisions.h"
#include "saving/file_identity.h"

PlannedFile PovPictureOf(const std::vector<PlannedFile>& plan, std::size_t file, int first,
                         int last) {
  FileIdentifier identifier;
  NameCollisions names(plan, first, last, &identifier);
  // Standard output has no name of its own; the header names it as the scene sees it.
  const PlannedFile& scene = plan[file];
  PlannedFile picture = {scene.output, OutputFormat::Png, "", scene.perFrame, false};
  const std::string name = scene.IsStandardOutput() ? "stdout" : scene.name;
  for (int attempt = 1; attempt <= 100; attempt++) {
    picture.name = PovPictureName(name, attempt);
    if (!names.Clashes(picture)) return picture;
  }
  picture.name = "<picture>.png";
  picture.perFrame = false;
  return picture;
}
