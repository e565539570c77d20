// What OpenGL really receives from a draw: every corner between glBegin and glEnd, with the
// normal and the modelview matrix current for it. The test program that links gl_capture.cpp
// stands in for those GL entry points (and glPolygonMode, which every primitive calls first)
// and passes every call on to the real one, for GLU's calls as for the program's own; the
// drawing is unchanged, and only watched between StartGlCapture and StopGlCapture.
#pragma once

#include <GL/gl.h>

#include <vector>

struct CapturedCorner {
  double position[3];  // as passed to glVertex, in the frame of the run's modelview
  double normal[3];    // the current normal, as passed to glNormal
};

// One glBegin ... glEnd.
struct CapturedRun {
  GLenum mode;
  double modelview[16];  // column by column, as OpenGL keeps it
  int primitive;         // how many glPolygonMode calls came before it, less one
  std::vector<CapturedCorner> corners;
};

// A corner carried into eye space by its run's modelview: the place, and the normal as
// OpenGL lights with it (the inverse transpose, brought back to unit length).
struct EyeCorner {
  double position[3];
  double normal[3];
};

struct EyeTriangle {
  EyeCorner corners[3];
};

void StartGlCapture();
std::vector<CapturedRun> StopGlCapture();

// The triangles of a run by the rules of its mode (triangles, triangle fans, quads, quad
// strips; a quad split along the diagonal from its first corner), in eye space. Triangles
// of zero area, which draw nothing, are left out.
std::vector<EyeTriangle> EyeTriangles(const CapturedRun& run);
