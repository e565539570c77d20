// The figure as it appears on screen, compared with reference pictures of the default pose
// kept in references/ (made by scripts/update-references).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "draw/draw_settings.h"
#include "figure/figure_control.h"
#include "support/image_compare.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

const std::string References = std::string(MODELER_TEST_DATA) + "/figure/references/";

// Draws the view into its back buffer, as Save Bitmap File does, and reads it back shrunk.
Image RenderView() {
  ModelerView* view = TestWindows()->view;
  view->make_current();
  view->draw();
  return Downscale(ReadBackBuffer(view->w(), view->h()), ShrinkFactor);
}

Image LoadReference(const std::string& name) {
  Image image;
  EXPECT_TRUE(ReadPpm(References + name, &image)) << "missing reference " << References + name;
  return image;
}

TEST(FigureRendering, DefaultPoseMatchesReferenceInEachDrawMode) {
  StartTestApplication();
  ASSERT_EQ(TestWindows()->view->w(), 800);
  ASSERT_EQ(TestWindows()->view->h(), 600);

  const struct {
    DrawMode mode;
    const char* reference;
  } modes[] = {
      {Normal, "normal.ppm"}, {FlatShaded, "flat_shaded.ppm"}, {Wireframe, "wireframe.ppm"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.reference);
    SelectDrawMode(mode.mode);
    EXPECT_TRUE(MatchesReference(RenderView(), References + mode.reference));
  }
}

// Rasterisers differ in which pixels an edge covers; a camera shift of a fraction of a
// pixel moves every edge in the same way and must not fail the comparison.
TEST(FigureRendering, SubPixelCameraShiftStillMatches) {
  StartTestApplication();
  OrbitCamera* camera = TestWindows()->view->camera;
  // About two thirds of a screen pixel at the figure's distance.
  camera->target.x = 0.03f;
  camera->target.y = 0.015f;
  camera->dirty = true;

  const Image shifted = RenderView();
  const Image reference = LoadReference("normal.ppm");
  ASSERT_NE(shifted.rgb, reference.rgb) << "the shift should have moved some edges";
  const ImageDifference difference = CompareImages(shifted, reference);
  EXPECT_TRUE(difference.matches) << difference.worstBlock << " differing pixels in one block";
}

TEST(FigureRendering, ArmTurnedTwentyDegreesFailsAndLeavesPicturesToInspect) {
  // This test must never write a reference, whatever the environment says.
  unsetenv("MODELER_UPDATE_REFERENCES");
  StartTestApplication();
  ModelerApplication::Get()->SetValue(LeftUpperArmY, 20);
  const Image moved = RenderView();

  const ImageDifference difference = CompareImages(moved, LoadReference("normal.ppm"));
  EXPECT_FALSE(difference.matches);
  EXPECT_GT(difference.worstBlock, 4 * BlockLimit);

  // Failures leave the actual picture and a difference picture under the working folder.
  TempFolder temp;
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  ASSERT_EQ(chdir(temp.path().c_str()), 0);
  const testing::AssertionResult mismatch = MatchesReference(moved, References + "normal.ppm");
  const testing::AssertionResult missing = MatchesReference(moved, temp.Path("absent.ppm"));
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_FALSE(mismatch);
  const std::string failures = temp.Path("image-failures");
  EXPECT_NE(std::string(mismatch.message()).find(failures + "/normal-diff.ppm"), std::string::npos)
      << mismatch.message();
  Image written;
  ASSERT_TRUE(ReadPpm(failures + "/normal-actual.ppm", &written));
  EXPECT_EQ(written.rgb, moved.rgb);
  Image diff;
  EXPECT_TRUE(ReadPpm(failures + "/normal-diff.ppm", &diff));

  // A missing reference fails and leaves a candidate, never a reference.
  EXPECT_FALSE(missing);
  EXPECT_TRUE(ReadPpm(failures + "/absent-actual.ppm", &written));
  EXPECT_EQ(ReadFile(temp.Path("absent.ppm")), "");
}

}  // namespace
