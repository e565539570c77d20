// The primitives as OpenGL receives them, read back through feedback mode and state
// queries on a real context.
#include "draw/primitives.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "draw/draw_settings.h"
#include "draw/scene_sink.h"
#include "formats/ray_scene.h"
#include "support/gl_test_window.h"
#include "support/kept_draw_settings.h"
#include "support/temp_folder.h"
#include "view/modeler_view.h"

namespace {

struct Primitive {
  const char* name;
  void (*draw)();
};

// Every cone here has both caps, so every code path of every primitive runs.
const Primitive Primitives[] = {
    {"sphere", [] { EmitSphere(1); }},
    {"box", [] { EmitBox(1.5, 1, 0.5); }},
    {"cone", [] { EmitCone(1, 1, 0.5); }},
    {"pyramid", [] { EmitPyramid(1.5, 1); }},
};

// A vertex in object coordinates, with the red component OpenGL lit it with.
struct Vertex {
  double x, y, z, red;
};
using Polygon = std::vector<Vertex>;

struct Feedback {
  int values = 0;  // everything OpenGL reported, polygons or not
  std::vector<Polygon> polygons;
};

// Runs draw in feedback mode. With the projection PrimitivesTest sets up, window
// coordinates map straight back to object coordinates.
Feedback Capture(void (*draw)()) {
  static std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  Feedback result;
  result.values = glRenderMode(GL_RENDER);
  const int stride = 7;  // x, y, z, then red, green, blue, alpha
  for (int i = 0; i < result.values;) {
    const GLfloat token = buffer[i];
    if (token == GL_PASS_THROUGH_TOKEN) {
      i += 2;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      i += 1 + 2 * stride;
    } else if (token != GL_POLYGON_TOKEN) {
      i += 1 + stride;  // a point, bitmap or pixel rectangle
    } else {
      const int corners = static_cast<int>(buffer[i + 1]);
      Polygon polygon;
      for (int c = 0; c < corners; c++) {
        const GLfloat* v = &buffer[i + 2 + stride * c];
        polygon.push_back({v[0] / 100.0 - 2, v[1] / 100.0 - 2, 2 - 4.0 * v[2], v[3]});
      }
      result.polygons.push_back(polygon);
      i += 2 + stride * corners;
    }
  }
  return result;
}

std::vector<Vertex> Vertices(const Feedback& feedback) {
  std::vector<Vertex> all;
  for (const Polygon& polygon : feedback.polygons)
    all.insert(all.end(), polygon.begin(), polygon.end());
  return all;
}

// How many groups the values fall into, values closer than gap being one group.
int Groups(std::vector<double> values, double gap) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  int groups = 1;
  for (size_t i = 1; i < values.size(); i++) groups += values[i] - values[i - 1] > gap;
  return groups;
}

// Distinct directions about the z axis, the first and last group joined across the seam.
int AngleGroups(const std::vector<Vertex>& vertices) {
  std::vector<double> angles;
  for (const Vertex& v : vertices) {
    if (std::hypot(v.x, v.y) > 1e-3) angles.push_back(std::atan2(v.y, v.x));
  }
  int groups = Groups(angles, 1e-3);
  std::sort(angles.begin(), angles.end());
  if (groups > 1 && angles.front() + 2 * M_PI - angles.back() < 1e-3) groups--;
  return groups;
}

std::vector<double> Heights(const std::vector<Vertex>& vertices) {
  std::vector<double> heights;
  for (const Vertex& v : vertices) heights.push_back(v.z);
  return heights;
}

// Distances from the z axis of the vertices in the plane at height z.
std::vector<double> RadiiAt(const std::vector<Vertex>& vertices, double z) {
  std::vector<double> radii;
  for (const Vertex& v : vertices) {
    if (std::fabs(v.z - z) < 1e-3) radii.push_back(std::hypot(v.x, v.y));
  }
  return radii;
}

class PrimitivesTest : public testing::Test {
 protected:
  void SetUp() override {
    window.view->make_current();
    // 100 pixels to the unit over the cube from -2 to 2, depth linear in z.
    glViewport(0, 0, 400, 400);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  KeptDrawSettings settings;
  GlTestWindow window;
};

}  // namespace

TEST_F(PrimitivesTest, DrawModeSetsPolygonModeAndShadeModelAndStaysSet) {
  struct Case {
    int mode;
    GLint polygonMode;  // 0: left as it was
    GLint shadeModel;   // 0: left as it was
  };
  const Case cases[] = {
      {Normal, GL_FILL, GL_SMOOTH},
      {Wireframe, GL_LINE, GL_FLAT},
      {FlatShaded, GL_FILL, GL_FLAT},
      {0, 0, 0},
      {4, 0, 0},
      {-1, 0, 0},
  };
  TempFolder folder;
  for (const bool exporting : {false, true}) {
    for (const Primitive& primitive : Primitives) {
      for (const Case& c : cases) {
        for (const GLint before : {GL_FLAT, GL_SMOOTH}) {
          SCOPED_TRACE(std::string(primitive.name) + " mode " + std::to_string(c.mode) +
                       (exporting ? " exporting" : ""));
          // GL_POINT is a polygon mode no draw mode uses.
          glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
          glShadeModel(before);
          SelectDrawMode(c.mode);
          if (exporting) {
            ASSERT_TRUE(BeginRayScene(folder.Path("scene.ray").c_str()));
          }
          const Feedback drawn = Capture(primitive.draw);
          if (exporting) {
            EXPECT_TRUE(EndRayScene());
          }

          GLint polygonMode[2] = {};
          GLint shadeModel = 0;
          glGetIntegerv(GL_POLYGON_MODE, polygonMode);
          glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
          const GLint expectedPolygonMode = c.polygonMode ? c.polygonMode : GL_POINT;
          EXPECT_EQ(polygonMode[0], expectedPolygonMode);
          EXPECT_EQ(polygonMode[1], expectedPolygonMode);
          EXPECT_EQ(shadeModel, c.shadeModel ? c.shadeModel : before);
          // While a scene is open the primitive writes instead of drawing.
          EXPECT_EQ(drawn.values == 0, exporting);
          EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
      }
    }
  }
}

TEST_F(PrimitivesTest, QualitySetsEveryDivisionCountOfSpheresAndCones) {
  struct Case {
    int quality;  // -1: the fresh record, before any choice
    int divisions;
  };
  const Case cases[] = {{-1, 20}, {High, 32}, {Medium, 20}, {Low, 12}, {Poor, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    if (c.quality >= 0) SelectQuality(c.quality);
    const int n = c.divisions;

    const std::vector<Vertex> sphere = Vertices(Capture([] { EmitSphere(1); }));
    EXPECT_EQ(Groups(Heights(sphere), 1e-3), n + 1) << "stacks";
    EXPECT_EQ(AngleGroups(sphere), n) << "slices";

    // Wall from z = 0 to 1, caps of radius 1 at z = 0 and 0.5 at z = 1.
    const std::vector<Vertex> cone = Vertices(Capture([] { EmitCone(1, 1, 0.5); }));
    EXPECT_EQ(Groups(Heights(cone), 1e-3), n + 1) << "wall stacks";
    EXPECT_EQ(AngleGroups(cone), n) << "slices of wall and caps";
    // The rings of a cap, its centre, and the wall's edge on its outer ring.
    const std::vector<double> bottom = RadiiAt(cone, 0);
    const std::vector<double> top = RadiiAt(cone, 1);
    EXPECT_EQ(Groups(bottom, 1e-3), n + 1) << "bottom cap loops";
    EXPECT_EQ(Groups(top, 1e-3), n + 1) << "top cap loops";
    EXPECT_NEAR(*std::max_element(bottom.begin(), bottom.end()), 1, 1e-3);
    EXPECT_NEAR(*std::max_element(top.begin(), top.end()), 0.5, 1e-3);
  }
}

TEST_F(PrimitivesTest, BoxesAndPyramidsAreTheSameAtEveryQuality) {
  for (const Primitive& primitive : {Primitives[1], Primitives[3]}) {
    SCOPED_TRACE(primitive.name);
    SelectQuality(High);
    const std::vector<Vertex> reference = Vertices(Capture(primitive.draw));
    EXPECT_EQ(reference.size(), 36u) << "twelve triangles";
    for (const int quality : {Medium, Low, Poor}) {
      SelectQuality(quality);
      const std::vector<Vertex> drawn = Vertices(Capture(primitive.draw));
      ASSERT_EQ(drawn.size(), reference.size());
      for (size_t i = 0; i < drawn.size(); i++) {
        EXPECT_EQ(drawn[i].x, reference[i].x);
        EXPECT_EQ(drawn[i].y, reference[i].y);
        EXPECT_EQ(drawn[i].z, reference[i].z);
      }
    }
  }
}

TEST_F(PrimitivesTest, ConeHasACapAtEachEndWithAPositiveRadius) {
  struct Case {
    double r1, r2;
    bool bottomCap, topCap;
  };
  // GLU itself draws nothing for a negative or NaN radius, so only these ends show.
  const Case cases[] = {{1, 0.5, true, true}, {1, 0, true, false}, {0, 1, false, true}};
  static Case current;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r1) + " " + std::to_string(c.r2));
    current = c;
    const std::vector<Vertex> cone = Vertices(Capture([] { EmitCone(1, current.r1, current.r2); }));
    // The wall alone has vertices on its edge only; a cap adds some inside it.
    for (const double z : {0.0, 1.0}) {
      const double edge = z == 0 ? c.r1 : c.r2;
      const std::vector<double> radii = RadiiAt(cone, z);
      ASSERT_FALSE(radii.empty()) << "the wall reaches z = " << z;
      const bool inside = std::any_of(radii.begin(), radii.end(),
                                      [&](double r) { return r > 1e-3 && r < edge - 1e-3; });
      EXPECT_EQ(inside, z == 0 ? c.bottomCap : c.topCap) << "cap at z = " << z;
    }
  }
}

TEST_F(PrimitivesTest, BoxAndPyramidFacesAreLitByTheirOutwardNormals) {
  // One white directional light and a white material: a vertex's red is max(0, N.L).
  const GLfloat black[4] = {0, 0, 0, 1};
  const GLfloat white[4] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
  glEnable(GL_NORMALIZE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  SelectDrawMode(Normal);
  SetAmbient(0, 0, 0);
  SetDiffuse(1, 1, 1);

  struct Case {
    Primitive primitive;
    Vertex inside;
    double winding;  // +1: counter-clockwise seen from outside
    Vertex low, high;
  };
  const Case cases[] = {
      {Primitives[1], {0.75, 0.5, 0.25, 0}, 1, {0, 0, 0, 0}, {1.5, 1, 0.5, 0}},
      {Primitives[3], {0, 0.1, 0, 0}, -1, {-1, 0, -1, 0}, {1, 1.5, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.primitive.name);
    // Lit from each side of each axis in turn, the differences give the normal.
    std::vector<Polygon> lit[6];
    for (int side = 0; side < 6; side++) {
      GLfloat direction[4] = {0, 0, 0, 0};
      direction[side / 2] = side % 2 ? -1 : 1;
      glLightfv(GL_LIGHT0, GL_POSITION, direction);
      lit[side] = Capture(c.primitive.draw).polygons;
      ASSERT_EQ(lit[side].size(), 12u);
    }
    for (size_t f = 0; f < lit[0].size(); f++) {
      const Polygon& p = lit[0][f];
      ASSERT_EQ(p.size(), 3u);
      double normal[3];
      for (int axis = 0; axis < 3; axis++)
        normal[axis] = lit[2 * axis][f][0].red - lit[2 * axis + 1][f][0].red;
      const double e1[3] = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
      const double e2[3] = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
      double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
      const double length = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
      const double out[3] = {(p[0].x + p[1].x + p[2].x) / 3 - c.inside.x,
                             (p[0].y + p[1].y + p[2].y) / 3 - c.inside.y,
                             (p[0].z + p[1].z + p[2].z) / 3 - c.inside.z};
      SCOPED_TRACE(f);
      EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1, 2e-3);
      EXPECT_NEAR((normal[0] * face[0] + normal[1] * face[1] + normal[2] * face[2]) / length,
                  c.winding, 2e-3);
      EXPECT_GT(normal[0] * out[0] + normal[1] * out[1] + normal[2] * out[2], 0);
      for (const Vertex& v : p) {
        EXPECT_GE(v.x, c.low.x - 1e-3);
        EXPECT_GE(v.y, c.low.y - 1e-3);
        EXPECT_GE(v.z, c.low.z - 1e-3);
        EXPECT_LE(v.x, c.high.x + 1e-3);
        EXPECT_LE(v.y, c.high.y + 1e-3);
        EXPECT_LE(v.z, c.high.z + 1e-3);
      }
    }
  }
}

TEST_F(PrimitivesTest, PyramidFacesRunFromXTowardZThirtyDegreesEach) {
  const std::vector<Polygon> faces = Capture([] { EmitPyramid(1.5, 1); }).polygons;
  ASSERT_EQ(faces.size(), 12u);
  for (size_t f = 0; f < faces.size(); f++) {
    SCOPED_TRACE(f);
    const Polygon& p = faces[f];
    EXPECT_NEAR(p[0].x, 0, 1e-4);
    EXPECT_NEAR(p[0].y, 1.5, 1e-4);
    EXPECT_NEAR(p[0].z, 0, 1e-4);
    for (int corner = 1; corner <= 2; corner++) {
      const double angle = (f + corner - 1) * M_PI / 6;
      EXPECT_NEAR(p[corner].x, std::cos(angle), 1e-4);
      EXPECT_NEAR(p[corner].y, 0, 1e-4);
      EXPECT_NEAR(p[corner].z, std::sin(angle), 1e-4);
    }
  }
}

TEST_F(PrimitivesTest, PrimitivesLeaveMatrixModeAndMatricesAsTheyWere) {
  // Turned, so that scaling or moving the wrong matrix would change the picture.
  const GLdouble turned[16] = {0, 0.6, 0.8, 0, 1, 0, 0, 0, 0, 0.8, -0.6, 0, 0.1, 0.2, 0.3, 1};
  glLoadMatrixd(turned);
  for (const Primitive& primitive : Primitives) {
    glMatrixMode(GL_MODELVIEW);
    const std::vector<Vertex> reference = Vertices(Capture(primitive.draw));
    for (const GLint mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
      SCOPED_TRACE(std::string(primitive.name) + " with matrix mode " + std::to_string(mode));
      GLdouble modelview[16], projection[16];
      GLint modelviewDepth = 0, projectionDepth = 0;
      glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
      glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
      glMatrixMode(mode);

      const std::vector<Vertex> drawn = Vertices(Capture(primitive.draw));

      GLint modeAfter = 0, modelviewDepthAfter = 0, projectionDepthAfter = 0;
      GLdouble modelviewAfter[16], projectionAfter[16];
      glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
      glGetDoublev(GL_MODELVIEW_MATRIX, modelviewAfter);
      glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepthAfter);
      glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepthAfter);
      EXPECT_EQ(modeAfter, mode);
      EXPECT_EQ(modelviewDepthAfter, modelviewDepth);
      EXPECT_EQ(projectionDepthAfter, projectionDepth);
      for (int i = 0; i < 16; i++) {
        EXPECT_EQ(modelviewAfter[i], modelview[i]) << i;
        EXPECT_EQ(projectionAfter[i], projection[i]) << i;
      }
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      // The shape is placed by the modelview matrix whichever matrix is current.
      ASSERT_EQ(drawn.size(), reference.size());
      for (size_t i = 0; i < drawn.size(); i++) {
        EXPECT_EQ(drawn[i].x, reference[i].x);
        EXPECT_EQ(drawn[i].y, reference[i].y);
        EXPECT_EQ(drawn[i].z, reference[i].z);
      }
    }
  }
}

TEST_F(PrimitivesTest, ASceneSinkTakesEachPrimitiveWithItsSizesMatrixAndColoursInsteadOfIt) {
  struct Recorder : SceneSink {
    void Take(const ScenePrimitive& primitive) override { taken.push_back(primitive); }
    std::vector<ScenePrimitive> taken;
  } recorder;
  const GLdouble turned[16] = {0, 0.6, 0.8, 0, 1, 0, 0, 0, 0, 0.8, -0.6, 0, 0.1, 0.2, 0.3, 1};
  glLoadMatrixd(turned);
  SelectDrawMode(Normal);
  SetAmbient(0.1f, 0.2f, 0.3f);
  SetDiffuse(0.4f, 0.5f, 0.6f);
  Feedback drawn;
  {
    const SceneSinkScope sink(&recorder);
    drawn = Capture([] {
      EmitSphere(1.5);
      EmitBox(1, 2, 3);
      EmitCone(4, 0.5, 0.25);
      EmitPyramid(0.8, 2);
    });
  }
  EXPECT_EQ(DrawSettings::Get()->sceneSink, nullptr);

  EXPECT_EQ(drawn.values, 0);
  // clang-format off
  const struct { Shape shape; double size[3]; } expected[] = {
      {Shape::Sphere,  {1.5, 1.5, 1.5}},
      {Shape::Box,     {1, 2, 3}},
      {Shape::Cone,    {4, 0.5, 0.25}},
      {Shape::Pyramid, {0.8, 2, 2}},
  };
  // clang-format on
  ASSERT_EQ(recorder.taken.size(), 4u);
  for (int i = 0; i < 4; i++) {
    const ScenePrimitive& taken = recorder.taken[i];
    EXPECT_EQ(taken.shape, expected[i].shape) << i;
    for (int k = 0; k < 3; k++) EXPECT_EQ(taken.size[k], expected[i].size[k]) << i;
    for (int k = 0; k < 16; k++) EXPECT_FLOAT_EQ(taken.modelview[k], turned[k]) << i;
    EXPECT_EQ(taken.ambient[2], 0.3f);
    EXPECT_EQ(taken.diffuse[0], 0.4f);
  }
}
