/*
 * Multiplies, inverts, applies and takes apart 4x4 matrices without shared state. The element at
 * row r, column c sits at index c * 4 + r throughout. Inversion, point transforms and
 * decomposition never read the bottom row, so they rely on it being 0, 0, 0, 1.
 */
#include "draw/scene_transform.h"

#include <cmath>

void MultiplyMatrices(const double a[16], const double b[16], double out[16]) {
  for (int column = 0; column < 4; column++) {
    for (int row = 0; row < 4; row++) {
      double sum = 0;
      for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
}

bool InvertMatrix(const double m[16], double out[16]) {
  // The upper 3x3 by its cofactors, then the move taken back.
  const double a[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
  double cofactor[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      // Wrapping the indices builds the cofactor's sign in: r = 0, c = 1 gives a[1][2] * a[2][0] -
      // a[1][0] * a[2][2], already negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
  const double determinant =
      a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
  // Written as a negated test so that a NaN determinant is refused along with zero.
  if (!(std::fabs(determinant) > 0) || !std::isfinite(determinant)) return false;
  double inverse[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) inverse[r][c] = cofactor[c][r] / determinant;
  }
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) out[c * 4 + r] = inverse[r][c];
    // Undoing y = A x + t gives x = A⁻¹ y - A⁻¹ t: a scale of 2 with a move of 6 inverts to a
    // scale of 0.5 with a move of -3.
    out[12 + r] = -(inverse[r][0] * m[12] + inverse[r][1] * m[13] + inverse[r][2] * m[14]);
    out[r * 4 + 3] = 0;
  }
  out[15] = 1;
  return true;
}

void TransformPoint(const double m[16], const float point[3], double out[3]) {
  for (int r = 0; r < 3; r++) {
    out[r] = m[r] * point[0] + m[4 + r] * point[1] + m[8 + r] * point[2] + m[12 + r];
  }
}

void TransformNormal(const double inverse[16], const float normal[3], double out[3]) {
  // The normal is copied without rescaling here, so it has to arrive at unit length.
  if (!inverse) {
    for (int r = 0; r < 3; r++) out[r] = normal[r];
    return;
  }
  // The inverse's transpose: row r of the result is column r of the inverse.
  double length = 0;
  for (int r = 0; r < 3; r++) {
    out[r] = inverse[r * 4] * normal[0] + inverse[r * 4 + 1] * normal[1] +
             inverse[r * 4 + 2] * normal[2];
    length += out[r] * out[r];
  }
  length = std::sqrt(length);
  // A normal that comes out as zero stays zero instead of becoming NaN.
  if (length > 0) {
    for (int r = 0; r < 3; r++) out[r] /= length;
  }
}

Trs DecomposeMatrix(const double m[16]) {
  Trs trs;
  double axes[3][3];  // the columns, at unit length
  for (int c = 0; c < 3; c++) {
    trs.translation[c] = m[12 + c];
    const double* column = &m[c * 4];
    trs.scale[c] = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
    // A column of zero length gives a zero axis, which avoids dividing by zero.
    for (int r = 0; r < 3; r++) axes[c][r] = trs.scale[c] > 0 ? column[r] / trs.scale[c] : 0;
  }
  const double determinant = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                             axes[1][0] * (axes[0][1] * axes[2][2] - axes[0][2] * axes[2][1]) +
                             axes[2][0] * (axes[0][1] * axes[1][2] - axes[0][2] * axes[1][1]);
  // A quaternion cannot hold a mirror. Negating both the x scale and the x axis leaves their
  // product unchanged: diagonal (-2, 3, 4) becomes scale (-2, 3, 4) with no rotation.
  if (determinant < 0) {
    trs.scale[0] = -trs.scale[0];
    for (double& v : axes[0]) v = -v;
  }
  // The rotation matrix's element at row r, column c is axes[c][r].
  const double xx = axes[0][0], yy = axes[1][1], zz = axes[2][2];
  const double trace = xx + yy + zz;
  double* q = trs.rotation;
  // Each branch derives first a quaternion component that is well away from zero, because the
  // others are divided by s. A half turn about x has xx = 1, yy = zz = -1 and trace -1, so the
  // next branch gets s = 4 and q = (1, 0, 0, 0).
  if (trace > 0) {
    const double s = 2 * std::sqrt(trace + 1);
    q[3] = s / 4;
    q[0] = (axes[1][2] - axes[2][1]) / s;
    q[1] = (axes[2][0] - axes[0][2]) / s;
    q[2] = (axes[0][1] - axes[1][0]) / s;
  } else if (xx > yy && xx > zz) {
    const double s = 2 * std::sqrt(1 + xx - yy - zz);
    q[3] = (axes[1][2] - axes[2][1]) / s;
    q[0] = s / 4;
    q[1] = (axes[1][0] + axes[0][1]) / s;
    q[2] = (axes[2][0] + axes[0][2]) / s;
  } else if (yy > zz) {
    const double s = 2 * std::sqrt(1 + yy - xx - zz);
    q[3] = (axes[2][0] - axes[0][2]) / s;
    q[0] = (axes[1][0] + axes[0][1]) / s;
    q[1] = s / 4;
    q[2] = (axes[2][1] + axes[1][2]) / s;
  } else {
    const double s = 2 * std::sqrt(1 + zz - xx - yy);
    q[3] = (axes[0][1] - axes[1][0]) / s;
    q[0] = (axes[2][0] + axes[0][2]) / s;
    q[1] = (axes[2][1] + axes[1][2]) / s;
    q[2] = s / 4;
  }
  // Takes out the rounding left in the axes, so that the quaternion has unit length.
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int k = 0; k < 4; k++) q[k] /= length;
  return trs;
}
