#include "draw/primitive_mesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

// The quadric surfaces follow GLU's own arithmetic step by step, in the same mix of single
// and double precision, so that the corners and normals are the very numbers OpenGL gets.

const CubeFace CubeFaces[6] = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
};

PyramidFace PyramidFaceAt(int face, double h, double r) {
  const float step = 3.14159265358979323846f / 12;  // pi/12 in single precision
  const double theta0 = 2 * face * step;
  const double theta1 = (2 * face + 2) * step;
  PyramidFace f = {{0, h, 0},
                   {r * std::cos(theta0), 0, r * std::sin(theta0)},
                   {r * std::cos(theta1), 0, r * std::sin(theta1)},
                   {0, 0, 0}};
  // Normal of (A - P0) x (P1 - P0): outward and upward for positive h and r.
  double e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = f.apex[k] - f.low[k];
    e2[k] = f.high[k] - f.low[k];
  }
  f.normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
  f.normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
  f.normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const double length =
      std::sqrt(f.normal[0] * f.normal[0] + f.normal[1] * f.normal[1] + f.normal[2] * f.normal[2]);
  // Only a pyramid with no base or no height has no face direction.
  if (length > 0) {
    for (double& component : f.normal) component /= length;
  }
  return f;
}

namespace {

// GLU's constants: its pi, and the size of its tables, which caps the divisions.
const double GluPi = 3.14159265358979323846;
const int GluCacheSize = 240;

struct Corner {
  float position[3];
  float normal[3];
};

Corner MakeCorner(float x, float y, float z, float nx, float ny, float nz) {
  return {{x, y, z}, {nx, ny, nz}};
}

// Collects triangles as OpenGL would draw them, leaving out those that draw nothing and
// sharing the corners that are equal in place and normal.
class MeshBuilder {
 public:
  // expected: about how many distinct corners the mesh will have.
  MeshBuilder(PrimitiveMesh* mesh, std::size_t expected) : mesh_(mesh) {
    index_.reserve(expected);
    mesh_->vertices.reserve(expected);
  }

  void Triangle(const Corner& a, const Corner& b, const Corner& c) {
    double e1[3], e2[3], face[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = double(b.position[k]) - a.position[k];
      e2[k] = double(c.position[k]) - a.position[k];
    }
    face[0] = e1[1] * e2[2] - e1[2] * e2[1];
    face[1] = e1[2] * e2[0] - e1[0] * e2[2];
    face[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double area2 = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
    // No area, or corners that are not numbers: OpenGL draws nothing of it.
    if (!(area2 > 0) || !std::isfinite(area2)) return;
    // OpenGL lights each corner by its own normal whichever way the corners turn; a glTF
    // viewer takes the side they turn counter-clockwise on as the front.
    double facing = 0;
    for (int k = 0; k < 3; k++) {
      facing += face[k] * (double(a.normal[k]) + b.normal[k] + c.normal[k]);
    }
    const bool flip = facing < 0;
    mesh_->indices.push_back(Index(a));
    mesh_->indices.push_back(Index(flip ? c : b));
    mesh_->indices.push_back(Index(flip ? b : c));
  }

  // A run of GL_QUAD_STRIP corners: quad k is corners 2k, 2k+1, 2k+3, 2k+2, split along
  // its diagonal from the first.
  void QuadStrip(const std::vector<Corner>& strip) {
    for (std::size_t k = 0; k + 3 < strip.size(); k += 2) {
      Quad(strip[k], strip[k + 1], strip[k + 3], strip[k + 2]);
    }
  }

  void Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // A GL_TRIANGLE_FAN: the first corner and each pair of neighbours after it.
  void Fan(const std::vector<Corner>& fan) {
    for (std::size_t k = 1; k + 1 < fan.size(); k++) Triangle(fan[0], fan[k], fan[k + 1]);
  }

 private:
  struct Key {
    float values[6];
    bool operator==(const Key& other) const {
      return std::memcmp(values, other.values, sizeof values) == 0;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::uint32_t bits[6];
      std::memcpy(bits, key.values, sizeof bits);
      std::size_t hash = 0;
      for (std::uint32_t b : bits) hash = hash * 1000003u ^ b;
      return hash;
    }
  };

  unsigned Index(const Corner& corner) {
    Key key;
    for (int k = 0; k < 3; k++) {
      // +0 and -0 are the same place and the same direction.
      key.values[k] = corner.position[k] + 0.0f;
      key.values[3 + k] = corner.normal[k] + 0.0f;
    }
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    const unsigned index = static_cast<unsigned>(mesh_->vertices.size());
    MeshVertex vertex;
    std::memcpy(vertex.position, key.values, sizeof vertex.position);
    std::memcpy(vertex.normal, key.values + 3, sizeof vertex.normal);
    mesh_->vertices.push_back(vertex);
    index_.emplace(key, index);
    return index;
  }

  PrimitiveMesh* mesh_;
  std::unordered_map<Key, unsigned, KeyHash> index_;
};

// gluSphere with GLU_FILL, smooth normals, outside orientation and texture coordinates on:
// a quad strip per stack from the +z pole down, even the stacks at the poles, whose quads
// are half empty.
void Sphere(MeshBuilder* out, double radius, int slices, int stacks) {
  if (slices >= GluCacheSize) slices = GluCacheSize - 1;
  if (stacks >= GluCacheSize) stacks = GluCacheSize - 1;
  if (slices < 2 || stacks < 1 || radius < 0.0) return;
  float sinSlice[GluCacheSize], cosSlice[GluCacheSize];
  float sinStack[GluCacheSize], cosStack[GluCacheSize];    // scaled by the radius
  float sinStackN[GluCacheSize], cosStackN[GluCacheSize];  // the normals' share
  for (int i = 0; i < slices; i++) {
    const float angle = 2 * GluPi * i / slices;
    sinSlice[i] = std::sin(angle);
    cosSlice[i] = std::cos(angle);
  }
  for (int j = 0; j <= stacks; j++) {
    const float angle = GluPi * j / stacks;
    sinStackN[j] = std::sin(angle);
    cosStackN[j] = std::cos(angle);
    sinStack[j] = radius * std::sin(angle);
    cosStack[j] = radius * std::cos(angle);
  }
  // GLU makes sure the poles come to a point.
  sinStack[0] = 0;
  sinStack[stacks] = 0;
  sinSlice[slices] = sinSlice[0];
  cosSlice[slices] = cosSlice[0];

  std::vector<Corner> strip;
  for (int j = 0; j < stacks; j++) {
    const float zLow = cosStack[j], zHigh = cosStack[j + 1];
    const float sinLow = sinStack[j], sinHigh = sinStack[j + 1];
    const float sinHighN = sinStackN[j + 1], cosHighN = cosStackN[j + 1];
    const float sinLowN = sinStackN[j], cosLowN = cosStackN[j];
    strip.clear();
    for (int i = 0; i <= slices; i++) {
      strip.push_back(MakeCorner(sinHigh * sinSlice[i], sinHigh * cosSlice[i], zHigh,
                                 sinSlice[i] * sinHighN, cosSlice[i] * sinHighN, cosHighN));
      strip.push_back(MakeCorner(sinLow * sinSlice[i], sinLow * cosSlice[i], zLow,
                                 sinSlice[i] * sinLowN, cosSlice[i] * sinLowN, cosLowN));
    }
    out->QuadStrip(strip);
  }
}

// gluCylinder with GLU_FILL, smooth normals and outside orientation: a quad strip per stack
// from z = 0 up.
void CylinderWall(MeshBuilder* out, double baseRadius, double topRadius, double height, int slices,
                  int stacks) {
  if (slices >= GluCacheSize) slices = GluCacheSize - 1;
  if (slices < 2 || stacks < 1 || baseRadius < 0.0 || topRadius < 0.0 || height < 0.0) return;
  const float deltaRadius = baseRadius - topRadius;
  const float length = std::sqrt(deltaRadius * deltaRadius + height * height);
  if (length == 0.0) return;
  const float zNormal = deltaRadius / length;
  const float xyNormalRatio = height / length;

  float sinSlice[GluCacheSize], cosSlice[GluCacheSize];
  float sinNormal[GluCacheSize], cosNormal[GluCacheSize];
  for (int i = 0; i < slices; i++) {
    const float angle = 2 * GluPi * i / slices;
    sinNormal[i] = xyNormalRatio * std::sin(angle);
    cosNormal[i] = xyNormalRatio * std::cos(angle);
    sinSlice[i] = std::sin(angle);
    cosSlice[i] = std::cos(angle);
  }
  sinSlice[slices] = sinSlice[0];
  cosSlice[slices] = cosSlice[0];
  sinNormal[slices] = sinNormal[0];
  cosNormal[slices] = cosNormal[0];

  std::vector<Corner> strip;
  for (int j = 0; j < stacks; j++) {
    const float zLow = j * height / stacks;
    const float zHigh = (j + 1) * height / stacks;
    const float radiusLow = baseRadius - deltaRadius * (static_cast<float>(j) / stacks);
    const float radiusHigh = baseRadius - deltaRadius * (static_cast<float>(j + 1) / stacks);
    strip.clear();
    for (int i = 0; i <= slices; i++) {
      strip.push_back(MakeCorner(radiusLow * sinSlice[i], radiusLow * cosSlice[i], zLow,
                                 sinNormal[i], cosNormal[i], zNormal));
      strip.push_back(MakeCorner(radiusHigh * sinSlice[i], radiusHigh * cosSlice[i], zHigh,
                                 sinNormal[i], cosNormal[i], zNormal));
    }
    out->QuadStrip(strip);
  }
}

// gluDisk(0, radius) with GLU_FILL at height z: a fan for the innermost loop, then a quad
// strip per loop further out. Facing +z (outside) or -z (inside), which also turns the
// order of the corners.
void Disk(MeshBuilder* out, double outerRadius, int slices, int loops, bool outside, float z) {
  if (slices >= GluCacheSize) slices = GluCacheSize - 1;
  if (slices < 2 || loops < 1 || outerRadius <= 0.0) return;
  const double innerRadius = 0;
  const float deltaRadius = outerRadius - innerRadius;
  float sinSlice[GluCacheSize], cosSlice[GluCacheSize];
  for (int i = 0; i <= slices; i++) {
    const float angle = ((GluPi * 360.0) / 180.0) * i / slices;
    sinSlice[i] = std::sin(angle);
    cosSlice[i] = std::cos(angle);
  }
  sinSlice[slices] = sinSlice[0];
  cosSlice[slices] = cosSlice[0];
  const float normal = outside ? 1.0f : -1.0f;
  auto corner = [&](float radius, int i) {
    return MakeCorner(radius * sinSlice[i], radius * cosSlice[i], z, 0, 0, normal);
  };

  std::vector<Corner> run;
  run.push_back(MakeCorner(0, 0, z, 0, 0, normal));
  const float innermost = outerRadius - deltaRadius * (static_cast<float>(loops - 1) / loops);
  for (int k = 0; k <= slices; k++) run.push_back(corner(innermost, outside ? slices - k : k));
  out->Fan(run);

  for (int j = 0; j < loops - 1; j++) {
    const float radiusLow = outerRadius - deltaRadius * (static_cast<float>(j) / loops);
    const float radiusHigh = outerRadius - deltaRadius * (static_cast<float>(j + 1) / loops);
    run.clear();
    for (int i = 0; i <= slices; i++) {
      run.push_back(corner(outside ? radiusLow : radiusHigh, i));
      run.push_back(corner(outside ? radiusHigh : radiusLow, i));
    }
    out->QuadStrip(run);
  }
}

void Cone(MeshBuilder* out, double h, double r1, double r2, int n) {
  CylinderWall(out, r1, r2, h, n, n);
  // The caps' tests are EmitCone's: strict, so a NaN radius gets no cap either.
  if (r1 > 0) Disk(out, r1, n, n, false, 0);
  if (r2 > 0) Disk(out, r2, n, n, true, static_cast<float>(h));
}

// The unit cube scaled to size, as glScaled does: corners scaled, and the normals, which
// OpenGL turns by the inverse transpose and GL_NORMALIZE brings back to unit length, keep
// their axis and take the sign of its scale.
void Box(MeshBuilder* out, const double size[3]) {
  for (const CubeFace& face : CubeFaces) {
    float normal[3];
    for (int k = 0; k < 3; k++) {
      normal[k] = static_cast<float>(face.normal[k] * (size[k] < 0 ? -1 : 1));
    }
    Corner corners[4];
    for (int c = 0; c < 4; c++) {
      for (int k = 0; k < 3; k++) {
        corners[c].position[k] = static_cast<float>(face.corners[c][k] * size[k]);
        corners[c].normal[k] = normal[k];
      }
    }
    out->Quad(corners[0], corners[1], corners[2], corners[3]);
  }
}

void Pyramid(MeshBuilder* out, double h, double r) {
  for (int i = 0; i < 12; i++) {
    const PyramidFace f = PyramidFaceAt(i, h, r);
    const double* points[3] = {f.apex, f.low, f.high};
    Corner corners[3];
    for (int c = 0; c < 3; c++) {
      for (int k = 0; k < 3; k++) {
        corners[c].position[k] = static_cast<float>(points[c][k]);
        corners[c].normal[k] = static_cast<float>(f.normal[k]);
      }
    }
    out->Triangle(corners[0], corners[1], corners[2]);
  }
}

}  // namespace

PrimitiveMesh MakePrimitiveMesh(Shape shape, const double size[3], int divisions) {
  PrimitiveMesh mesh;
  // A quadric surface has some (n + 1)^2 corners; a cone three such surfaces.
  const std::size_t grid = static_cast<std::size_t>(divisions + 1) * (divisions + 1);
  MeshBuilder builder(&mesh, shape == Shape::Cone ? 3 * grid : shape == Shape::Sphere ? grid : 36);
  switch (shape) {
    case Shape::Sphere:
      Sphere(&builder, size[0], divisions, divisions);
      break;
    case Shape::Box:
      Box(&builder, size);
      break;
    case Shape::Cone:
      Cone(&builder, size[0], size[1], size[2], divisions);
      break;
    case Shape::Pyramid:
      Pyramid(&builder, size[0], size[1]);
      break;
  }
  return mesh;
}
