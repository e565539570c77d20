// The picture a POV-Ray scene's own command writes: named after the scene, never the name
// POV-Ray itself would pick, and with a frame pattern's field kept wherever it stands.
#include <gtest/gtest.h>

#include <string>

#include "formats/pov_scene.h"

namespace {

TEST(PovPictureName, IsTheScenesNameWithPovrayAndANumberForLaterTries) {
  const struct {
    const char* scene;
    int attempt;
    const char* picture;
  } cases[] = {
      {"view.pov", 1, "view-povray.png"},
      {"view.pov", 2, "view-povray-2.png"},
      {"out/walk-%03d.pov", 3, "out/walk-%03d-povray-3.png"},
      // The field is in the extension, which then stays, so every frame has its picture.
      {"walk.%03d", 1, "walk.%03d-povray.png"},
      // No extension: a dot that starts the name or a folder's.
      {".pov", 1, ".pov-povray.png"},
      {"my.scenes/view", 1, "my.scenes/view-povray.png"},
      {"view", 1, "view-povray.png"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(PovPictureName(test.scene, test.attempt), test.picture) << test.scene;
  }
}

}  // namespace
