// The triangles each primitive draws, with a normal at every corner: what the view's OpenGL
// drawing of it holds, for the exporters that write meshes. Draw modes play no part: Flat
// Shaded and Wireframe are ways of drawing these same triangles.
#pragma once

#include <vector>

#include "draw/scene_sink.h"

// The unit cube that EmitBox scales to its size: six faces, each one normal and four corners
// counter-clockwise seen from outside.
struct CubeFace {
  double normal[3];
  double corners[4][3];
};
extern const CubeFace CubeFaces[6];

// Face i (0 to 11) of the twelve-sided pyramid EmitPyramid(h, r) draws: apex, the base corner
// at the lower angle, the one at the higher angle (the order OpenGL receives them: clockwise
// seen from outside), and the face's unit normal, outward and upward for positive h and r.
struct PyramidFace {
  double apex[3];
  double low[3];
  double high[3];
  double normal[3];
};
PyramidFace PyramidFaceAt(int face, double h, double r);

struct MeshVertex {
  float position[3];
  float normal[3];  // of unit length
};

// Triangles as three indices into vertices each. Every vertex is used; no triangle has zero
// area; each runs counter-clockwise seen from the side its corners' normals face, as glTF
// and most 3D programs take a front face to be.
struct PrimitiveMesh {
  std::vector<MeshVertex> vertices;
  std::vector<unsigned> indices;
};

// The mesh of a primitive of this shape and these sizes (as ScenePrimitive holds them), in
// the primitive's own frame, with `divisions` as the count of every quadric surface (see
// QuadricDivisions). Its corners and normals are those OpenGL receives when the primitive
// draws, computed as GLU computes them, and its triangles come in the order they are drawn;
// the triangles that draw nothing (a sphere's poles) are left out. A surface GLU refuses to
// draw (a negative radius or height) adds nothing.
PrimitiveMesh MakePrimitiveMesh(Shape shape, const double size[3], int divisions);
