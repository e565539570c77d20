#include "formats/obj_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw/primitive_mesh.h"
#include "draw/scene_capture.h"
#include "draw/scene_nodes.h"
#include "draw/scene_transform.h"
#include "saving/control_characters.h"
#include "saving/paths.h"
#include "saving/save_file.h"

namespace {

// Text built in memory, its numbers written by hand: a high-quality scene holds tens of
// thousands of corners, and printf, or even to_chars, would take longer over them than the
// picture of the same frame takes to draw and encode.
class Text {
 public:
  Text& operator<<(const std::string& text) { return Append(text.data(), text.size()); }
  Text& operator<<(const char* text) { return Append(text, std::strlen(text)); }
  Text& operator<<(unsigned long number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    do {
      *--at = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number);
    return Append(at, end - at);
  }
  // Six decimals, as the program writes numbers into every scene file; a value that rounds
  // to zero is written without a sign.
  Text& Fixed(double number) {
    const double scaled = std::fabs(number) * 1e6 + 0.5;
    if (!(scaled < 1e18)) {
      char digits[400];
      const std::to_chars_result end =
          std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 6);
      return Append(digits, end.ptr - digits);
    }
    unsigned long micro = static_cast<unsigned long>(scaled);
    const bool negative = number < 0 && micro != 0;
    char digits[32];
    char* end = digits + sizeof digits;
    char* at = end;
    for (int i = 0; i < 6; i++) {
      *--at = static_cast<char>('0' + micro % 10);
      micro /= 10;
    }
    *--at = '.';
    do {
      *--at = static_cast<char>('0' + micro % 10);
      micro /= 10;
    } while (micro);
    if (negative) *--at = '-';
    return Append(at, end - at);
  }
  Text& Triple(const char* prefix, const double* values) {
    *this << prefix;
    Fixed(values[0]) << " ";
    Fixed(values[1]) << " ";
    return Fixed(values[2]) << "\n";
  }
  const char* data() const { return text_.data(); }
  std::size_t size() const { return used_; }

 private:
  // Copies into room the text keeps ahead, growing it by doubling: the many short pieces of
  // a line cost a copy each and nothing more.
  Text& Append(const char* piece, std::size_t size) {
    if (used_ + size > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + size));
    std::memcpy(&text_[used_], piece, size);
    used_ += size;
    return *this;
  }

  std::string text_ = std::string(1 << 16, '\0');
  std::size_t used_ = 0;
};

// Numbers each distinct triple of floats once, in the order first met: an OBJ file lists
// places and normals apart, and a cone's wall, say, has a normal for each slice only.
class TripleIndex {
 public:
  // The triple's index, and whether it is new.
  std::pair<unsigned, bool> Add(const float* values) {
    Key key;
    // +0 and -0 are the same place and the same direction.
    for (int k = 0; k < 3; k++) key.values[k] = values[k] + 0.0f;
    const auto added = index_.emplace(key, static_cast<unsigned>(index_.size()));
    return {added.first->second, added.second};
  }
  unsigned long size() const { return index_.size(); }

 private:
  struct Key {
    float values[3];
    bool operator==(const Key& other) const {
      return std::memcmp(values, other.values, sizeof values) == 0;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::uint32_t bits[3];
      std::memcpy(bits, key.values, sizeof bits);
      return (bits[0] * 1000003u ^ bits[1]) * 1000003u ^ bits[2];
    }
  };
  std::unordered_map<Key, unsigned, KeyHash> index_;
};

// A part's mesh as an OBJ file lists it: its distinct places and normals apart, and each
// triangle's corners as indices into both.
struct ObjMesh {
  std::vector<const float*> places;   // into mesh
  std::vector<const float*> normals;  // into mesh
  std::vector<unsigned> placeOf;      // three for each triangle
  std::vector<unsigned> normalOf;
  PrimitiveMesh mesh;
};

void MakeObjMesh(ObjMesh* part) {
  TripleIndex places, normals;
  std::vector<unsigned> place(part->mesh.vertices.size()), normal(part->mesh.vertices.size());
  for (std::size_t v = 0; v < part->mesh.vertices.size(); v++) {
    const MeshVertex& vertex = part->mesh.vertices[v];
    const std::pair<unsigned, bool> addedPlace = places.Add(vertex.position);
    place[v] = addedPlace.first;
    if (addedPlace.second) part->places.push_back(vertex.position);
    const std::pair<unsigned, bool> addedNormal = normals.Add(vertex.normal);
    normal[v] = addedNormal.first;
    if (addedNormal.second) part->normals.push_back(vertex.normal);
  }
  for (const unsigned v : part->mesh.indices) {
    part->placeOf.push_back(place[v]);
    part->normalOf.push_back(normal[v]);
  }
}

// The part's OBJ mesh, made once for each shape, size and division count and kept: a run of
// frames writes the same parts again and again, and of the figure only the neck changes.
const ObjMesh& ObjMeshOf(const ScenePrimitive& primitive, int divisions) {
  using Key = std::tuple<int, double, double, double, int>;
  static std::map<Key, ObjMesh> kept;
  const Key key(static_cast<int>(primitive.shape), primitive.size[0], primitive.size[1],
                primitive.size[2], divisions);
  const auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  if (kept.size() >= 256) kept.clear();  // a neck for every frame of a long run
  ObjMesh& part = kept[key];
  part.mesh = MakePrimitiveMesh(primitive.shape, primitive.size, divisions);
  MakeObjMesh(&part);
  return part;
}

// Whether the name of the file at path can go into a line of the other file.
bool FitsALine(const std::string& path) {
  return !HoldsControlCharacter(LastPartOf(path));
}

}  // namespace

std::string MaterialLibraryName(const std::string& objPath) {
  std::string name = WithoutExtension(objPath) + ".mtl";
  const std::string::size_type start = objPath.size() - LastPartOf(objPath).size();
  // One mtllib line may name several libraries, so readers split it at spaces; the
  // library's own name has none. Its folder is the OBJ's, as it is.
  for (std::string::size_type i = start; i < name.size(); i++) {
    if (name[i] == ' ') name[i] = '_';
  }
  return name;
}

bool ObjNameFitsItsLines(const std::string& objPath) {
  return FitsALine(objPath) && FitsALine(MaterialLibraryName(objPath));
}

bool WriteObjFiles(const std::string& objPath, const std::string& mtlPath, const SceneNode* nodes,
                   int nodeCount, const CapturedScene& scene, int divisions,
                   std::string* failedPath) {
  for (const std::string* path : {&mtlPath, &objPath}) {
    if (!FitsALine(*path)) {
      *failedPath = *path;
      errno = EINVAL;
      return false;
    }
  }
  std::vector<std::string> names(scene.primitives.size());
  for (std::size_t p = 0; p < names.size(); p++) names[p] = "part_" + std::to_string(p);
  for (int n = 0; n < nodeCount; n++) {
    const int p = nodes[n].primitive;
    if (nodes[n].shows && p >= 0 && static_cast<std::size_t>(p) < names.size()) {
      names[p] = nodes[n].name;
    }
  }

  Text obj, mtl;
  obj << "# Wavefront OBJ from modeler-render: the slab and the figure in the model's space, "
         "Y up\nmtllib "
      << LastPartOf(mtlPath) << "\n";
  mtl << "# Colours of " << LastPartOf(objPath) << ", one material for each part\n";
  // OBJ counts places and normals from 1, each through the whole file.
  unsigned long placeBase = 1, normalBase = 1;
  for (std::size_t p = 0; p < scene.primitives.size(); p++) {
    const ScenePrimitive& primitive = scene.primitives[p];
    const std::string& name = names[p];
    // The colours as the view lights the part: ambient and diffuse, no highlight.
    mtl << "\nnewmtl " << name << "\nKa ";
    mtl.Fixed(primitive.ambient[0]) << " ";
    mtl.Fixed(primitive.ambient[1]) << " ";
    mtl.Fixed(primitive.ambient[2]) << "\nKd ";
    mtl.Fixed(primitive.diffuse[0]) << " ";
    mtl.Fixed(primitive.diffuse[1]) << " ";
    mtl.Fixed(primitive.diffuse[2]) << "\nKs 0.000000 0.000000 0.000000\nillum 1\n";

    const ObjMesh& part = ObjMeshOf(primitive, divisions);
    double inverse[16];
    const bool turns = InvertMatrix(primitive.modelview, inverse);
    obj << "o " << name << "\nusemtl " << name << "\n";
    for (const float* place : part.places) {
      double world[3];
      TransformPoint(primitive.modelview, place, world);
      obj.Triple("v ", world);
    }
    for (const float* normal : part.normals) {
      double world[3];
      TransformNormal(turns ? inverse : nullptr, normal, world);
      obj.Triple("vn ", world);
    }
    for (std::size_t i = 0; i < part.placeOf.size(); i += 3) {
      obj << "f";
      for (std::size_t k = i; k < i + 3; k++) {
        obj << " " << placeBase + part.placeOf[k] << "//" << normalBase + part.normalOf[k];
      }
      obj << "\n";
    }
    placeBase += part.places.size();
    normalBase += part.normals.size();
  }

  const auto writer = [](const Text& text) {
    return [&text](FILE* out) {
      std::fwrite(text.data(), 1, text.size(), out);
      return true;
    };
  };
  std::size_t failed = 0;
  if (!SaveFiles({{mtlPath, writer(mtl)}, {objPath, writer(obj)}}, &failed)) {
    *failedPath = failed == 0 ? mtlPath : objPath;
    return false;
  }
  return true;
}
