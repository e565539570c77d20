// The seam's sinks: set by a scope and put back after it, and handed the view, as OpenGL
// holds it, at the start of every draw of the view.
#include "draw/scene_sink.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "support/gl_test_window.h"
#include "view/modeler_view.h"

namespace {

// What a sink is handed, in order: 'v' for a view, 'p' for a primitive.
struct Log : SceneSink {
  void TakeView(const SceneView& view) override {
    order += 'v';
    views.push_back(view);
  }
  void Take(const ScenePrimitive&) override { order += 'p'; }
  std::string order;
  std::vector<SceneView> views;
};

TEST(SceneSink, IsHandedTheViewAtTheStartOfEveryDraw) {
  GlTestWindow window(200, 150);
  Log log;
  {
    const SceneSinkScope scope(&log);
    for (int i = 0; i < 2; i++) {
      window.Draw();
      EmitSphere(1);
      EmitBox(1, 1, 1);
    }
  }
  EXPECT_EQ(log.order, "vppvpp");
  ASSERT_EQ(log.views.size(), 2u);
  const SceneView& view = log.views[1];
  EXPECT_EQ(view.viewport[2], 200);
  EXPECT_EQ(view.viewport[3], 150);
  // The lights as OpenGL keeps them, in eye coordinates, and the projection of the frame.
  double projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  for (int k = 0; k < 16; k++) EXPECT_EQ(view.projection[k], projection[k]) << k;
  for (int light = 0; light < 2; light++) {
    float position[4];
    glGetLightfv(GL_LIGHT0 + light, GL_POSITION, position);
    EXPECT_TRUE(view.lights[light].enabled);
    for (int k = 0; k < 4; k++) EXPECT_EQ(view.lights[light].position[k], position[k]);
    EXPECT_EQ(view.lights[light].diffuse[0], 1);
  }
  EXPECT_FLOAT_EQ(view.ambient[0], 0.2f);
}

TEST(SceneSink, AScopePutsBackTheSinkItFound) {
  Log outer, inner;
  EXPECT_EQ(CurrentSceneSink(), nullptr);
  {
    const SceneSinkScope first(&outer);
    {
      const SceneSinkScope second(&inner);
      EXPECT_EQ(CurrentSceneSink(), &inner);
    }
    EXPECT_EQ(CurrentSceneSink(), &outer);
  }
  EXPECT_EQ(CurrentSceneSink(), nullptr);
  EXPECT_EQ(DrawSettings::Get()->sceneSink, nullptr);
}

}  // namespace
