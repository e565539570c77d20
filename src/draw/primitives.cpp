#include "draw/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "draw/draw_settings.h"
#include "draw/scene_sink.h"

namespace {

// Hands the primitive to the scene sink, if one is set; true when it did, and the
// primitive then draws nothing.
bool SendToSink(Shape shape, double a, double b, double c) {
  const DrawSettings* settings = DrawSettings::Get();
  SceneSink* sink = settings->sceneSink;
  if (!sink) return false;
  ScenePrimitive primitive;
  primitive.shape = shape;
  primitive.size[0] = a;
  primitive.size[1] = b;
  primitive.size[2] = c;
  glGetDoublev(GL_MODELVIEW_MATRIX, primitive.modelview);
  for (int i = 0; i < 3; i++) {
    primitive.ambient[i] = settings->ambient[i];
    primitive.diffuse[i] = settings->diffuse[i];
  }
  sink->Take(primitive);
  return true;
}

// A quadric for one surface; the caller deletes it straight after.
GLUquadric* NewQuadric() {
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluQuadricTexture(quadric, GL_TRUE);
  return quadric;
}

// Pushes the modelview matrix whatever the matrix mode, and returns the mode to restore.
GLint PushModelview() {
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  return mode;
}

void PopModelview(GLint mode) {
  glPopMatrix();
  glMatrixMode(mode);
}

// The unit cube, each face counter-clockwise seen from outside.
struct CubeFace {
  double normal[3];
  double corners[4][3];
};

const CubeFace CubeFaces[6] = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
};

}  // namespace

void EmitSphere(double r) {
  ApplyDrawMode();
  if (SendToSink(Shape::Sphere, r, r, r)) return;
  const int n = QuadricDivisions();
  GLUquadric* quadric = NewQuadric();
  gluSphere(quadric, r, n, n);
  gluDeleteQuadric(quadric);
}

void EmitBox(double sx, double sy, double sz) {
  ApplyDrawMode();
  if (SendToSink(Shape::Box, sx, sy, sz)) return;
  const GLint mode = PushModelview();
  glScaled(sx, sy, sz);
  // The normals belong to the unscaled cube; GL_NORMALIZE, set by the view, rescales them.
  glBegin(GL_QUADS);
  for (const CubeFace& face : CubeFaces) {
    glNormal3d(face.normal[0], face.normal[1], face.normal[2]);
    for (const auto& corner : face.corners) glVertex3d(corner[0], corner[1], corner[2]);
  }
  glEnd();
  PopModelview(mode);
}

void EmitCone(double h, double r1, double r2) {
  ApplyDrawMode();
  if (SendToSink(Shape::Cone, h, r1, r2)) return;
  const int n = QuadricDivisions();
  GLUquadric* wall = NewQuadric();
  gluCylinder(wall, r1, r2, h, n, n);
  gluDeleteQuadric(wall);

  // Strict tests: a zero, negative or NaN radius gets no cap.
  if (r1 > 0) {
    GLUquadric* bottom = NewQuadric();
    gluQuadricOrientation(bottom, GLU_INSIDE);
    gluDisk(bottom, 0, r1, n, n);
    gluDeleteQuadric(bottom);
  }
  if (r2 > 0) {
    const GLint mode = PushModelview();
    glTranslated(0, 0, h);
    GLUquadric* top = NewQuadric();
    gluQuadricOrientation(top, GLU_OUTSIDE);
    gluDisk(top, 0, r2, n, n);
    gluDeleteQuadric(top);
    PopModelview(mode);
  }
}

void EmitPyramid(double h, double r) {
  ApplyDrawMode();
  if (SendToSink(Shape::Pyramid, h, r, r)) return;
  const float step = 3.14159265358979323846f / 12;  // pi/12 in single precision
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 24; i += 2) {
    const double theta0 = i * step;
    const double theta1 = (i + 2) * step;
    const double p0[3] = {r * std::cos(theta0), 0, r * std::sin(theta0)};
    const double p1[3] = {r * std::cos(theta1), 0, r * std::sin(theta1)};
    const double a[3] = {0, h, 0};
    // Normal of (A - P0) x (P1 - P0): outward and upward for positive h and r.
    const double e1[3] = {a[0] - p0[0], a[1] - p0[1], a[2] - p0[2]};
    const double e2[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    const double length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Only a pyramid with no base or no height has no face direction.
    if (length > 0) {
      for (double& component : normal) component /= length;
    }
    glNormal3d(normal[0], normal[1], normal[2]);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(p0[0], p0[1], p0[2]);
    glVertex3d(p1[0], p1[1], p1[2]);
  }
  glEnd();
}
