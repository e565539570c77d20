#include "formats/obj_writer.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "draw/primitive_mesh.h"
#include "draw/scene_nodes.h"
#include "formats/atomic_file.h"
#include "formats/scene_capture.h"
#include "formats/scene_transform.h"

namespace {

// Text built in memory: numbers through to_chars, many times faster than printf for the tens
// of thousands of corners a high-quality scene holds.
class Text {
 public:
  Text& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  Text& operator<<(const char* text) {
    text_ += text;
    return *this;
  }
  Text& operator<<(unsigned long number) {
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    return *this;
  }
  // Six decimals, as the rest of the program writes numbers into scenes.
  Text& Fixed(double number) {
    char digits[64];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 6);
    text_.append(digits, end.ptr);
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// The last part of a path: what a line in one file names a file beside it by.
std::string LastPart(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Write(AtomicFile* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file->Stream()) == text.size();
}

}  // namespace

std::string MaterialLibraryName(const std::string& objPath) {
  const std::string::size_type slash = objPath.rfind('/');
  const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
  const std::string::size_type dot = objPath.rfind('.');
  // A name that only starts with a dot, such as ".obj", has no extension.
  if (dot == std::string::npos || dot <= start) return objPath + ".mtl";
  return objPath.substr(0, dot) + ".mtl";
}

bool WriteObjFiles(const std::string& objPath, const std::string& mtlPath, const SceneNode* nodes,
                   int nodeCount, const CapturedScene& scene, int divisions,
                   std::string* failedPath) {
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
      << LastPart(mtlPath) << "\n";
  mtl << "# Colours of " << LastPart(objPath) << ", one material for each part\n";
  unsigned long base = 1;  // OBJ counts corners from 1 through the whole file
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

    const PrimitiveMesh mesh = MakePrimitiveMesh(primitive.shape, primitive.size, divisions);
    obj << "o " << name << "\nusemtl " << name << "\n";
    for (const MeshVertex& vertex : mesh.vertices) {
      double place[3];
      TransformPoint(primitive.modelview, vertex.position, place);
      obj << "v ";
      obj.Fixed(place[0]) << " ";
      obj.Fixed(place[1]) << " ";
      obj.Fixed(place[2]) << "\n";
    }
    for (const MeshVertex& vertex : mesh.vertices) {
      double normal[3];
      TransformNormal(primitive.modelview, vertex.normal, normal);
      obj << "vn ";
      obj.Fixed(normal[0]) << " ";
      obj.Fixed(normal[1]) << " ";
      obj.Fixed(normal[2]) << "\n";
    }
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      obj << "f";
      for (int k = 0; k < 3; k++) {
        const unsigned long index = base + mesh.indices[i + k];
        obj << " " << index << "//" << index;
      }
      obj << "\n";
    }
    base += mesh.vertices.size();
  }

  AtomicFile mtlFile, objFile;
  auto fail = [&](AtomicFile* file, const std::string& path) {
    errno = file->error() ? file->error() : EIO;
    *failedPath = path;
    mtlFile.Abandon();
    objFile.Abandon();
    return false;
  };
  if (!mtlFile.Open(mtlPath.c_str())) return fail(&mtlFile, mtlPath);
  if (!objFile.Open(objPath.c_str())) return fail(&objFile, objPath);
  if (!Write(&mtlFile, mtl.str())) return fail(&mtlFile, mtlPath);
  if (!Write(&objFile, obj.str())) return fail(&objFile, objPath);
  if (!mtlFile.Commit()) return fail(&mtlFile, mtlPath);
  if (!objFile.Commit()) return fail(&objFile, objPath);
  return true;
}
