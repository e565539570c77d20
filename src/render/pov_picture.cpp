#include "render/pov_picture.h"

#include "formats/pov_scene.h"
#include "render/name_collisions.h"
#include "saving/file_identity.h"

PlannedFile PovPictureOf(const std::vector<PlannedFile>& plan, std::size_t file, int first,
                         int last, const std::vector<std::string>& inputs) {
  // Running the header's command must not replace the files the scene was made from either:
  // they are checked as files of the run, one each, whatever the frame.
  std::vector<PlannedFile> taken = plan;
  for (const std::string& input : inputs) {
    if (input != StandardStream) taken.push_back({0, OutputFormat::Pov, input, false, false});
  }
  FileIdentifier identifier;
  NameCollisions names(taken, first, last, &identifier);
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
