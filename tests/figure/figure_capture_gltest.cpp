// The figure captured for the mesh formats, as modeler-render captures it: the primitives in
// the model's own space, the camera where the pose places it, and the view's lights.
#include <gtest/gtest.h>

#include "figure/figure_scene.h"
#include "support/gl_test_window.h"
#include "view/modeler_view.h"

namespace {

TEST(FigureCapture, HoldsTheModelInItsOwnSpaceAndTheCameraWhereThePosePutsIt) {
  GlTestWindow window;
  window.view->make_current();
  FigureScene scene(800, 600);
  const CapturedScene captured = scene.Capture();

  ASSERT_EQ(captured.primitives.size(), 31u);
  // The slab, placed by the model alone: no camera in its matrix.
  const double* slab = captured.primitives[0].modelview;
  EXPECT_DOUBLE_EQ(slab[12], -30);
  EXPECT_DOUBLE_EQ(slab[13], -7);
  EXPECT_DOUBLE_EQ(slab[14], -30);
  EXPECT_DOUBLE_EQ(slab[0], 1);
  // The starting camera's eye, about 50 units out on +z and a little up.
  EXPECT_NEAR(captured.camera[12], 0, 1e-4);
  EXPECT_NEAR(captured.camera[13], 9.933, 1e-3);
  EXPECT_NEAR(captured.camera[14], 49.003, 1e-3);
  EXPECT_DOUBLE_EQ(captured.aspect, 800.0 / 600);
  // The lights as the view gives them, fixed in the model's space.
  const float light0[4] = {4, 2, -4, 0};
  const float light1[4] = {-2, 1, 5, 0};
  for (int k = 0; k < 4; k++) {
    EXPECT_FLOAT_EQ(captured.view.lights[0].position[k], light0[k]);
    EXPECT_FLOAT_EQ(captured.view.lights[1].position[k], light1[k]);
  }
  EXPECT_EQ(captured.view.viewport[2], 800);
}

}  // namespace
