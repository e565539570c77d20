// The matrix arithmetic the mesh exporters share: 4x4 matrices of doubles, column by column
// as OpenGL keeps them, holding turns, moves and scales.
#pragma once

// out = a * b (b acts first). out may not be a or b.
void MultiplyMatrices(const double a[16], const double b[16], double out[16]);
// The inverse of an affine matrix; false, leaving out alone, when it has none.
bool InvertMatrix(const double m[16], double out[16]);
// A point carried by m.
void TransformPoint(const double m[16], const float point[3], double out[3]);
// A normal carried by a matrix as OpenGL carries it, by the transpose of the matrix's inverse
// (given here, or null for a matrix with none, which leaves the normal as it is), at unit
// length.
void TransformNormal(const double inverse[16], const float normal[3], double out[3]);

// A matrix taken apart into what glTF keeps for a node: scale first, then rotation, then
// translation.
struct Trs {
  double translation[3];
  double rotation[4];  // a unit quaternion: x, y, z, w
  double scale[3];
};
// Takes m apart, which must be a turn, a move and a scale along the axes (no shear): the
// figure's frames are, and a mirror, should a matrix hold one, goes into the scale's x.
Trs DecomposeMatrix(const double m[16]);
