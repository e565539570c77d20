// Stand-ins for the GL entry points the drawing feeds corners through. The program's own
// calls bind to them at link time; GLU's bind to them at load time, since a symbol the
// program defines comes before the GL library's. Each passes the call on to the GL library.
#include "support/gl_capture.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool capturing = false;
// Goes up with glPolygonMode during a capture. glBegin stores the count less one, so runs of the
// first primitive get 0 and a run begun before such a call gets -1.
int primitives = 0;
std::vector<CapturedRun> runs;
// Starts at OpenGL's own initial normal and follows glNormal outside a capture too, so corners
// that come before the first glNormal of a capture still get the normal that is really current.
double currentNormal[3] = {0, 0, 1};

template <typename Function>
Function Real(const char* name) {
  void* address = dlsym(RTLD_NEXT, name);
  if (!address) std::abort();  // no GL library behind this program
  return reinterpret_cast<Function>(address);
}

// Copies the normal as the vertex comes, so a later glNormal leaves earlier corners alone.
void AddCorner(double x, double y, double z) {
  if (!capturing || runs.empty()) return;
  runs.back().corners.push_back(
      {{x, y, z}, {currentNormal[0], currentNormal[1], currentNormal[2]}});
}

void SetNormal(double x, double y, double z) {
  currentNormal[0] = x;
  currentNormal[1] = y;
  currentNormal[2] = z;
}

EyeCorner ToEye(const double* m, const CapturedCorner& corner) {
  EyeCorner eye;
  const double* p = corner.position;
  for (int r = 0; r < 3; r++) {
    // The matrix is stored by columns, so row r is m[r], m[4 + r], m[8 + r], with the move in m[12
    // + r].
    eye.position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  }
  // The inverse transpose of the upper 3x3 is its cofactor matrix over the determinant;
  // the scale goes with the normalising.
  const double a[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
  double cofactor[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      // Taking the indices round in a cycle brings in the cofactor's sign: r = 0, c = 1 gives
      // a[1][2] * a[2][0] - a[1][0] * a[2][2], the minor already negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
  // Only its sign is used, for modelviews that mirror. With scale (-1, 1, 1) the cofactors turn
  // normal (0, 0, 1) into (0, 0, -1), and the flip brings it back.
  const double determinant =
      a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
  const double* n = corner.normal;
  double length = 0;
  for (int r = 0; r < 3; r++) {
    eye.normal[r] = (cofactor[r][0] * n[0] + cofactor[r][1] * n[1] + cofactor[r][2] * n[2]) *
                    (determinant < 0 ? -1 : 1);
    length += eye.normal[r] * eye.normal[r];
  }
  length = std::sqrt(length);
  for (double& component : eye.normal) component /= length;
  return eye;
}

void AddTriangle(std::vector<EyeTriangle>* triangles, const EyeCorner& a, const EyeCorner& b,
                 const EyeCorner& c) {
  double e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = b.position[k] - a.position[k];
    e2[k] = c.position[k] - a.position[k];
  }
  const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
  const double area2 = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  // area2 is the length of the cross product, twice the triangle's area. The negated test also
  // drops NaN, which is not greater than 0.
  if (!(area2 > 0) || !std::isfinite(area2)) return;
  triangles->push_back({{a, b, c}});
}

}  // namespace

extern "C" {

void glBegin(GLenum mode) {
  static const auto real = Real<void (*)(GLenum)>("glBegin");
  if (capturing) {
    CapturedRun run;
    run.mode = mode;
    // Must come before the real glBegin, since OpenGL allows no state queries between glBegin and
    // glEnd.
    glGetDoublev(GL_MODELVIEW_MATRIX, run.modelview);
    run.primitive = primitives - 1;
    runs.push_back(run);
  }
  real(mode);
}

void glEnd() {
  static const auto real = Real<void (*)()>("glEnd");
  real();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto real = Real<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  AddCorner(x, y, z);
  real(x, y, z);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  static const auto real = Real<void (*)(GLdouble, GLdouble, GLdouble)>("glVertex3d");
  // OpenGL keeps single precision, as glVertex3f gets it.
  AddCorner(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  real(x, y, z);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto real = Real<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  SetNormal(x, y, z);
  real(x, y, z);
}

void glNormal3d(GLdouble x, GLdouble y, GLdouble z) {
  static const auto real = Real<void (*)(GLdouble, GLdouble, GLdouble)>("glNormal3d");
  SetNormal(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  real(x, y, z);
}

void glPolygonMode(GLenum face, GLenum mode) {
  static const auto real = Real<void (*)(GLenum, GLenum)>("glPolygonMode");
  if (capturing) primitives++;
  real(face, mode);
}

}  // extern "C"

void StartGlCapture() {
  runs.clear();
  primitives = 0;
  capturing = true;
}

std::vector<CapturedRun> StopGlCapture() {
  capturing = false;
  std::vector<CapturedRun> captured;
  captured.swap(runs);
  return captured;
}

std::vector<EyeTriangle> EyeTriangles(const CapturedRun& run) {
  std::vector<EyeCorner> c;
  for (const CapturedCorner& corner : run.corners) c.push_back(ToEye(run.modelview, corner));
  std::vector<EyeTriangle> triangles;
  const std::size_t n = c.size();
  switch (run.mode) {
    case GL_TRIANGLES:
      // The bound adds to k because n is unsigned and n - 2 would wrap for a short run. Corners
      // left over after the last full triangle are ignored.
      for (std::size_t k = 0; k + 2 < n; k += 3) AddTriangle(&triangles, c[k], c[k + 1], c[k + 2]);
      break;
    case GL_TRIANGLE_FAN:
      for (std::size_t k = 1; k + 1 < n; k++) AddTriangle(&triangles, c[0], c[k], c[k + 1]);
      break;
    case GL_QUADS:
      for (std::size_t k = 0; k + 3 < n; k += 4) {
        AddTriangle(&triangles, c[k], c[k + 1], c[k + 2]);
        AddTriangle(&triangles, c[k], c[k + 2], c[k + 3]);
      }
      break;
    case GL_QUAD_STRIP:
      // Neighbouring quads share a pair of corners: 0 to 5 make quads 0, 1, 3, 2 and 2, 3, 5, 4.
      // The second pair is crossed to go round the edge.
      for (std::size_t k = 0; k + 3 < n; k += 2) {
        AddTriangle(&triangles, c[k], c[k + 1], c[k + 3]);
        AddTriangle(&triangles, c[k], c[k + 3], c[k + 2]);
      }
      break;
    default:
      break;  // the drawing uses no other mode
  }
  return triangles;
}
