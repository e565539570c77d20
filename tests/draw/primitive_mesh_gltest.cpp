// The meshes of the primitives against what OpenGL really receives when each primitive
// draws, GLU's quadrics included, at every quality: the same triangles in the same order,
// with the same corners and the normals that Normal mode lights them with.
#include "draw/primitive_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "support/gl_capture.h"
#include "support/gl_test_window.h"
#include "support/kept_draw_settings.h"
#include "view/modeler_view.h"

namespace {

// Emit passes on only the sizes its shape takes: one for a sphere, two for a pyramid, three for a
// box or cone. MakePrimitiveMesh gets the whole array, so the sphere repeats its radius and the
// pyramid its second size to fill it.
struct MeshCase {
  const char* name;
  Shape shape;
  double size[3];
};

// Ordered comparisons with NaN are false, so as a radius it is neither positive nor negative and
// takes its own way through tests on the sign.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Every cap case of the cone, the figure's own sizes among them, and the surfaces GLU
// refuses to draw.
// clang-format off
const MeshCase meshCases[] = {
    {"sphere",                  Shape::Sphere,  {1.2, 1.2, 1.2}},
    {"small sphere",            Shape::Sphere,  {0.25, 0.25, 0.25}},
    {"box",                     Shape::Box,     {0.8, 0.1, 0.25}},
    {"slab",                    Shape::Box,     {60, 0.1, 60}},
    {"widening cone",           Shape::Cone,    {3, 1.2, 2.0}},
    {"cylinder",                Shape::Cone,    {2, 0.3, 0.3}},
    {"pointed top",             Shape::Cone,    {1, 0.8, 0}},
    {"pointed bottom",          Shape::Cone,    {1, 0, 0.5}},
    {"negative bottom radius",  Shape::Cone,    {1, -0.5, 0.5}},
    {"no bottom radius at all", Shape::Cone,    {1, NaN, 0.5}},
    {"pyramid",                 Shape::Pyramid, {0.8, 2, 2}},
};
// clang-format on

void Emit(const MeshCase& c) {
  switch (c.shape) {
    case Shape::Sphere:
      EmitSphere(c.size[0]);
      break;
    case Shape::Box:
      EmitBox(c.size[0], c.size[1], c.size[2]);
      break;
    case Shape::Cone:
      EmitCone(c.size[0], c.size[1], c.size[2]);
      break;
    case Shape::Pyramid:
      EmitPyramid(c.size[0], c.size[1]);
      break;
  }
}

double Distance(const double* a, const float* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Members are destroyed in reverse order, so the window goes before the kept settings do.
class PrimitiveMeshTest : public testing::Test {
 protected:
  void SetUp() override {
    window.view->make_current();
    // With an identity modelview matrix, eye coordinates equal object coordinates, so captured
    // corners compare directly with the mesh's own.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SelectDrawMode(Normal);
  }

  KeptDrawSettings settings;
  GlTestWindow window;
};

TEST_F(PrimitiveMeshTest, HoldsWhatOpenGLReceivesAtEveryQuality) {
  for (const int quality : {High, Medium, Low, Poor}) {
    // Must come before both Emit and QuadricDivisions, so that the drawing and the mesh are
    // divided alike.
    SelectQuality(quality);
    for (const MeshCase& c : meshCases) {
      SCOPED_TRACE(std::string(c.name) + " at quality " + std::to_string(quality));
      StartGlCapture();
      Emit(c);
      const std::vector<CapturedRun> runs = StopGlCapture();
      // One primitive may arrive as several runs. Joined in drawing order, triangle t here pairs
      // with mesh indices 3t to 3t + 2.
      std::vector<EyeTriangle> drawn;
      for (const CapturedRun& run : runs) {
        const std::vector<EyeTriangle> triangles = EyeTriangles(run);
        drawn.insert(drawn.end(), triangles.begin(), triangles.end());
      }

      const PrimitiveMesh mesh = MakePrimitiveMesh(c.shape, c.size, QuadricDivisions());

      // Fatal, because the loop below reads three indices for each drawn triangle and would run
      // past the end of a shorter mesh.
      ASSERT_EQ(mesh.indices.size(), 3 * drawn.size());
      double extent = 0;
      for (const MeshVertex& v : mesh.vertices) {
        for (const float p : v.position) extent = std::max(extent, std::fabs(double(p)));
      }
      // Positions are floats, whose rounding grows with their size, so the tolerance does too: the
      // slab reaches 60, which allows 6e-5. Normals have unit length and keep a fixed limit.
      const double tolerance = 1e-6 * extent;
      std::vector<bool> used(mesh.vertices.size());
      for (std::size_t t = 0; t < drawn.size(); t++) {
        // Corners may match in any order within their triangle; which way it turns is left to the
        // next test.
        for (const EyeCorner& corner : drawn[t].corners) {
          // The corner of the mesh's triangle t nearest in place and normal: a pointed end
          // has corners a hair apart with the normals of their slices.
          const MeshVertex* match = nullptr;
          double nearest = 0;
          for (int k = 0; k < 3; k++) {
            const unsigned index = mesh.indices[3 * t + k];
            // Marked for all three candidates, matched or not, since being named by a triangle is
            // what counts as use.
            used[index] = true;
            const MeshVertex& v = mesh.vertices[index];
            const double distance =
                Distance(corner.position, v.position) + Distance(corner.normal, v.normal);
            // The null match lets the first candidate in, so the starting value of nearest is
            // never compared.
            if (!match || distance < nearest) {
              match = &v;
              nearest = distance;
            }
          }
          EXPECT_LE(Distance(corner.position, match->position), tolerance)
              << "corner of triangle " << t << " at (" << corner.position[0] << ", "
              << corner.position[1] << ", " << corner.position[2] << ")";
          EXPECT_LE(Distance(corner.normal, match->normal), 1e-6) << "normal in triangle " << t;
        }
      }
      EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "vertices no triangle uses";
    }
  }
}

TEST_F(PrimitiveMeshTest, TrianglesTurnCounterClockwiseTowardTheirNormals) {
  SelectQuality(Low);
  for (const MeshCase& c : meshCases) {
    SCOPED_TRACE(c.name);
    const PrimitiveMesh mesh = MakePrimitiveMesh(c.shape, c.size, QuadricDivisions());
    // Steps through indices, three to a triangle, hence t / 3 in the message.
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      const MeshVertex* v[3];
      for (int k = 0; k < 3; k++) v[k] = &mesh.vertices[mesh.indices[t + k]];
      double e1[3], e2[3], facing = 0;
      for (int k = 0; k < 3; k++) {
        e1[k] = v[1]->position[k] - v[0]->position[k];
        e2[k] = v[2]->position[k] - v[0]->position[k];
      }
      // The cross product of the edges points to the side from which the corners run
      // counter-clockwise: edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapping them gives
      // (0, 0, -1).
      const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
      // On curved surfaces the corner normals differ, so the face is held against their sum; only
      // the sign matters, and no scaling is needed.
      for (int k = 0; k < 3; k++) {
        facing += face[k] * (v[0]->normal[k] + v[1]->normal[k] + v[2]->normal[k]);
      }
      // Strictly greater, so a triangle with no area, whose cross product is zero, fails as well
      // as one turned the wrong way.
      EXPECT_GT(facing, 0) << "triangle " << t / 3;
    }
  }
}

}  // namespace
