// The POV-Ray shapes each cone becomes, odd sizes included: POV-Ray itself must accept
// every scene, and a cone keeps a cap only where the view draws one.
#include "formats/pov_scene.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "support/child_process.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

struct ConeCase {
  const char* name;
  double h, r1, r2;
  int cones;  // walls, or parts of one
  int discs;  // caps, and a wall of no height
};

// clang-format off
const ConeCase coneCases[] = {
    {"Cylinder",             2,    1,   1,    1, 2},
    {"PointedAtTheTop",      2,    1,   0,    1, 1},
    {"PointedAtTheBottom",   2,    0,   1,    1, 1},
    {"DownwardHeight",      -2,    1,   0.5,  1, 2},
    // A negative radius draws the same wall, and no cap.
    {"NegativeRadii",        2,   -1,  -0.5,  1, 0},
    // The radius passes through zero: two cones point to point, one cap.
    {"RadiusThroughZero",    2,   -1,   1,    2, 1},
    // POV-Ray refuses a cone whose ends meet: the wall is the flat ring between the radii.
    {"NoHeight",             0,    1,   0.5,  0, 3},
    {"NoHeightNoRing",       0,    1,   1,    0, 2},
    {"Nothing",              0,    0,   0,    0, 0},
    {"AlmostNoHeight",       1e-9, 1,   0.5,  0, 3},
};
// clang-format on

void PrintTo(const ConeCase& test, std::ostream* out) {
  *out << test.name;
}

int Count(const std::string& text, const std::string& word) {
  int count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    count++;
  }
  return count;
}

class PovCone : public testing::TestWithParam<ConeCase> {
 protected:
  GlTestWindow window;
  TempFolder folder;
};

TEST_P(PovCone, KeepsTheViewsCapsAndRendersInPovRay) {
  const ConeCase& test = GetParam();
  PovScene scene;
  {
    const SceneSinkScope sink(&scene);
    // The view's draw hands over its camera and lights, as before any primitive of the model.
    window.Draw();
    EmitCone(test.h, test.r1, test.r2);
  }
  ASSERT_TRUE(scene.Write(folder.Path("cone.pov").c_str()));

  const std::string text = ReadFile(folder.Path("cone.pov"));
  EXPECT_EQ(Count(text, "cone {"), test.cones) << text;
  EXPECT_EQ(Count(text, "disc {"), test.discs) << text;

  const ProcessResult result = RunProgram(
      "/usr/bin/env", {"HOME=" + folder.path(), "povray", "-D", "+W40", "+H30", "cone.pov"},
      folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("Warning:"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PovCone, testing::ValuesIn(coneCases),
                         [](const testing::TestParamInfo<ConeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PovScene, FullDiskKeepsTheEarlierScene) {
  GlTestWindow window;
  TempFolder folder;
  const std::string disk = folder.Path("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  PrivateTmpfs tmpfs(disk);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = disk + "/scene.pov";
  WriteFile(path, "earlier scene");
  tmpfs.Fill();

  PovScene scene;
  {
    const SceneSinkScope sink(&scene);
    window.Draw();
    EmitSphere(1);
  }
  EXPECT_FALSE(scene.Write(path.c_str()));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(ReadFile(path), "earlier scene");
  EXPECT_EQ(ListFolder(disk), "filler\nscene.pov\n");
}

}  // namespace
