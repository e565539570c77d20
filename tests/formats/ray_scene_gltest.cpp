// The text each primitive writes into an open scene, with the modelview matrix read back
// from a real context.
#include "formats/ray_scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "support/gl_test_window.h"
#include "support/kept_draw_settings.h"
#include "support/temp_folder.h"
#include "view/modeler_view.h"

namespace {

// The direction is the position negated, so this camera looks from (0,0.8,5) straight at the
// origin. Export compares these bytes exactly, blank lines included, and cuts them off before a
// test sees the entries.
const char* const SceneHeader =
    "KRV-raytracer 1.0\n\n"
    "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
    "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n";

class RaySceneTest : public testing::Test {
 protected:
  // The context must be current before any GL call. The identity matrix makes the transform of an
  // entry hold just what the test itself loads or multiplies in.
  void SetUp() override {
    window.view->make_current();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // The entries that draw writes into a scene of its own.
  std::string Export(void (*draw)()) {
    // Calls within one test share this path, so each one reads the file back before the next
    // begins its scene there.
    const std::string path = folder.Path("scene.ray");
    EXPECT_TRUE(BeginRayScene(path.c_str()));
    draw();
    // The scene is ended before the file is read, so the text compared is that of a finished
    // scene.
    EXPECT_TRUE(EndRayScene());
    const std::string scene = ReadFile(path);
    EXPECT_EQ(scene.compare(0, std::string(SceneHeader).size(), SceneHeader), 0);
    // A failed EXPECT does not stop the test, and substr throws when it starts past the end. The
    // min turns a scene shorter than the header into an empty string.
    return scene.substr(std::min(scene.size(), std::string(SceneHeader).size()));
  }

  // Members are built in this order and destroyed in reverse, so the settings object exists before
  // the window and outlives it.
  KeptDrawSettings settings;
  GlTestWindow window;
  TempFolder folder;
};

// Takes the colour already printed with six decimals, and expects it twice: the ambient entry
// repeats the diffuse one.
std::string Material(const char* colour) {
  return std::string("material={\n    diffuse=(") + colour + ");\n    ambient=(" + colour +
         ");\n}\n";
}

}  // namespace

// The ambient 0.1 appears nowhere in the entry, and the translation by -5 ends the third row. Of
// the closing marks, the brace ends the sphere, then one parenthesis ends the scale and one the
// transform.
TEST_F(RaySceneTest, SphereOfTheWorkedExample) {
  SetAmbient(0.1f, 0.1f, 0.1f);
  SetDiffuse(1, 0, 0);
  glTranslated(0, 0, -5);
  EXPECT_EQ(Export([] { EmitSphere(0.5); }),
            "transform(\n"
            "    (1.000000,0.000000,0.000000,0.000000),\n"
            "    (0.000000,1.000000,0.000000,0.000000),\n"
            "     (0.000000,0.000000,1.000000,-5.000000),\n"
            "    (0.000000,0.000000,0.000000,1.000000),\n"
            "scale(0.500000,0.500000,0.500000,sphere {\n"
            "material={\n"
            "    diffuse=(1.000000,0.000000,0.000000);\n"
            "    ambient=(1.000000,0.000000,0.000000);\n"
            "}\n"
            "}))\n");
}

TEST_F(RaySceneTest, EachPrimitiveWritesItsEntryBalancedOnItsOwn) {
  // No two elements alike, so a column written for a row would show.
  const GLdouble matrix[16] = {1, 0.5, -2, 0, 0.25, 3, 0, 0, -1.5, 0, 2, 0, 10, -20, 30.125, 1};
  // OpenGL stores matrices by column, so the first row gathers elements 0, 4, 8 and 12: 1, 0.25,
  // -1.5 and 10.
  const std::string transform =
      "transform(\n"
      "    (1.000000,0.250000,-1.500000,10.000000),\n"
      "    (0.500000,3.000000,0.000000,-20.000000),\n"
      "     (-2.000000,0.000000,2.000000,30.125000),\n"
      "    (0.000000,0.000000,0.000000,1.000000),\n";
  struct Case {
    void (*draw)();
    const char* opening;
    const char* closing;
  };
  // The closing follows the nesting: the box has one parenthesis more for its translate, the cone
  // one less as it has no scale. The pyramid's first argument, 3, leaves no trace in its entry.
  const Case cases[] = {
      {[] { EmitSphere(0.75); }, "scale(0.750000,0.750000,0.750000,sphere {\n", "}))\n"},
      {[] { EmitBox(1, 2.5, -3); },
       "scale(1.000000,2.500000,-3.000000,translate(0.5,0.5,0.5,box {\n", "})))\n"},
      {[] { EmitCone(2, 0.5, 0); },
       "cone { height=2.000000; bottom_radius=0.500000; top_radius=0.000000;\n", "})\n"},
      {[] { EmitPyramid(3, 0.25); }, "scale(0.250000,0.250000,0.250000,undecPyramid {\n", "}))\n"},
  };
  glLoadMatrixd(matrix);
  SetDiffuse(0.2f, 0.4f, 0.6f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    const std::string entry = Export(c.draw);
    EXPECT_EQ(entry, transform + c.opening + Material("0.200000,0.400000,0.600000") + c.closing);
    // When the entry matches, these counts also prove that the expected text above is itself
    // balanced.
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '('),
              std::count(entry.begin(), entry.end(), ')'));
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '{'),
              std::count(entry.begin(), entry.end(), '}'));
  }
}

TEST_F(RaySceneTest, MaterialIsTheLastDiffuseColourInEveryDrawMode) {
  // Before any colour call both entries carry the record's initial diffuse colour.
  EXPECT_EQ(Export([] { EmitSphere(1); }),
            "transform(\n"
            "    (1.000000,0.000000,0.000000,0.000000),\n"
            "    (0.000000,1.000000,0.000000,0.000000),\n"
            "     (0.000000,0.000000,1.000000,0.000000),\n"
            "    (0.000000,0.000000,0.000000,1.000000),\n"
            "scale(1.000000,1.000000,1.000000,sphere {\n" +
                Material("0.500000,0.500000,0.500000") + "}))\n");

  for (const int mode : {int{Normal}, int{Wireframe}, int{FlatShaded}, 7}) {
    SCOPED_TRACE(mode);
    SelectDrawMode(mode);
    SetDiffuse(0.25f, 0.5f, 0.75f);
    // The ambient colour leaves no trace, whenever it is set.
    SetAmbient(0.9f, 0.8f, 0.7f);
    // The ambient colour changes between the two primitives, yet both must carry the same
    // material.
    const std::string entries = Export([] {
      EmitBox(1, 1, 1);
      SetAmbient(0.1f, 0.1f, 0.1f);
      EmitCone(1, 1, 1);
    });
    const std::string material = Material("0.250000,0.500000,0.750000");
    EXPECT_NE(entries.find("box {\n" + material), std::string::npos);
    EXPECT_NE(entries.find("top_radius=1.000000;\n" + material), std::string::npos);
  }
}
