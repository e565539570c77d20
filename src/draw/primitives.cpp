#include "draw/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "draw/draw_settings.h"
#include "draw/primitive_mesh.h"
#include "draw/scene_sink.h"

namespace {

// Hands the primitive to the sink, if there is one (draw/scene_sink.h); true when it did,
// and the primitive then draws nothing.
bool SendToSink(Shape shape, double a, double b, double c) {
  SceneSink* sink = CurrentSceneSink();
  if (!sink) return false;
  const DrawSettings* settings = DrawSettings::Get();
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
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 12; i++) {
    const PyramidFace face = PyramidFaceAt(i, h, r);
    glNormal3d(face.normal[0], face.normal[1], face.normal[2]);
    glVertex3d(face.apex[0], face.apex[1], face.apex[2]);
    glVertex3d(face.low[0], face.low[1], face.low[2]);
    glVertex3d(face.high[0], face.high[1], face.high[2]);
  }
  glEnd();
}
