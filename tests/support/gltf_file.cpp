/*
 * Loads a glTF file into flat tables that tests can index by node, mesh and key. ReadGltfFile
 * first turns away files of another shape, then copies the tree, meshes and camera. It gives every
 * node a rest pose at each key, lets the animation's channels overwrite parts of it, and
 * multiplies the local matrices down the tree into world matrices. Matrices are stored by columns
 * throughout, so element (row, column) is at column * 4 + row.
 */
#include "support/gltf_file.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

namespace {

Matrix Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// The matrix of a node's translation, rotation and scale (T * R * S).
Matrix FromTrs(const std::vector<double>& t, const std::vector<double>& r,
               const std::vector<double>& s) {
  // The quaternion comes as x, y, z, w and must have unit length. Each four values below are one
  // column: a quarter turn about z, (0, 0, 0.7071, 0.7071), gives the first column (0, 1, 0, 0),
  // so x turns to y.
  const double x = r[0], y = r[1], z = r[2], w = r[3];
  Matrix m = {1 - 2 * (y * y + z * z),
              2 * (x * y + z * w),
              2 * (x * z - y * w),
              0,
              2 * (x * y - z * w),
              1 - 2 * (x * x + z * z),
              2 * (y * z + x * w),
              0,
              2 * (x * z + y * w),
              2 * (y * z - x * w),
              1 - 2 * (x * x + y * y),
              0,
              t[0],
              t[1],
              t[2],
              1};
  // Scaling whole columns multiplies on the right, so the scale acts along the node's own axes
  // before the turn. The move in column 3 is not scaled.
  for (int c = 0; c < 3; c++) {
    for (int r2 = 0; r2 < 3; r2++) m[c * 4 + r2] *= s[c];
  }
  return m;
}

// An accessor's float values; empty when it is not of floats.
std::vector<float> Floats(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors[index];
  if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return {};
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  const int width = tinygltf::GetNumComponentsInType(accessor.type);
  // The stride covers both interleaved and tightly packed views. The result is always packed:
  // element i starts at i * width.
  const int stride = accessor.ByteStride(view);
  const unsigned char* data =
      model.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
  std::vector<float> values(accessor.count * width);
  for (std::size_t i = 0; i < accessor.count; i++) {
    std::memcpy(&values[i * width], data + i * stride, width * sizeof(float));
  }
  return values;
}

}  // namespace

// The match is exact, and the first node wins when several share a name.
int GltfFile::Find(const std::string& name) const {
  for (std::size_t i = 0; i < nodes.size(); i++) {
    if (nodes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Climbs the parent links until a root's -1, so a node does not count as its own descendant.
bool GltfFile::Descends(int node, int ancestor) const {
  for (int n = nodes[node].parent; n >= 0; n = nodes[n].parent) {
    if (n == ancestor) return true;
  }
  return false;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      for (int k = 0; k < 4; k++) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    }
  }
  return out;
}

Matrix Inverse(const Matrix& m) {
  double a[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) a[r][c] = m[c * 4 + r];
  }
  double cof[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
  const double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
  Matrix out = Identity();
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) out[c * 4 + r] = cof[c][r] / det;
  }
  for (int r = 0; r < 3; r++) {
    // Reads the 3x3 part of out, so that must be filled first: the new move is the old one,
    // negated and carried through the inverse.
    out[12 + r] = -(out[r] * m[12] + out[4 + r] * m[13] + out[8 + r] * m[14]);
  }
  return out;
}

bool ReadGltfFile(const std::string& path, GltfFile* file, std::string* problem) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string warning;
  const bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
  const bool loaded = binary ? loader.LoadBinaryFromFile(&model, problem, &warning, path)
                             : loader.LoadASCIIFromFile(&model, problem, &warning, path);
  if (!loaded) return false;
  if (!warning.empty()) {
    *problem = "tinygltf warns: " + warning;
    return false;
  }
  if (model.scenes.size() != 1 || model.animations.size() > 1) {
    *problem = "not one scene and at most one animation";
    return false;
  }

  *file = GltfFile();
  // From here on file is overwritten, and a later false return leaves it partly filled. All nodes
  // must exist before the loop, since a node sets the parent of children that may come later in
  // the list.
  file->nodes.resize(model.nodes.size());
  for (std::size_t n = 0; n < model.nodes.size(); n++) {
    const tinygltf::Node& node = model.nodes[n];
    file->nodes[n].name = node.name;
    file->nodes[n].mesh = node.mesh;
    file->nodes[n].camera = node.camera >= 0;
    for (int child : node.children) file->nodes[child].parent = static_cast<int>(n);
  }
  for (const tinygltf::Mesh& mesh : model.meshes) {
    // Only a mesh's first primitive is read. at() throws when the mesh has no primitive or no
    // POSITION.
    file->positions.push_back(Floats(model, mesh.primitives.at(0).attributes.at("POSITION")));
  }
  if (!model.cameras.empty()) {
    const tinygltf::PerspectiveCamera& camera = model.cameras[0].perspective;
    file->yfov = camera.yfov;
    file->aspectRatio = camera.aspectRatio;
    file->znear = camera.znear;
    file->zfar = camera.zfar;
  }

  // Each node's values at every key: its own, or its channel's.
  file->times = {0};
  struct Track {
    std::vector<double> values[3];  // translation, rotation, scale
  };
  const char* paths[3] = {"translation", "rotation", "scale"};
  std::vector<std::vector<Track>> tracks;  // [key][node]
  std::vector<Track> still(model.nodes.size());
  for (std::size_t n = 0; n < model.nodes.size(); n++) {
    const tinygltf::Node& node = model.nodes[n];
    // glTF lets a node leave out values that change nothing, so these defaults stand for no move,
    // no turn and a scale of 1.
    still[n].values[0] = node.translation.empty() ? std::vector<double>{0, 0, 0} : node.translation;
    still[n].values[1] = node.rotation.empty() ? std::vector<double>{0, 0, 0, 1} : node.rotation;
    still[n].values[2] = node.scale.empty() ? std::vector<double>{1, 1, 1} : node.scale;
  }
  if (!model.animations.empty()) {
    const tinygltf::Animation& animation = model.animations[0];
    file->animations.push_back(animation.name);
    file->times = Floats(model, animation.samplers.at(0).input);
  }
  // Every key starts from the rest pose, so a node or path that no channel moves keeps its own
  // value at each key.
  tracks.assign(file->times.size(), still);
  if (!model.animations.empty()) {
    for (const tinygltf::AnimationChannel& channel : model.animations[0].channels) {
      const tinygltf::AnimationSampler& sampler = model.animations[0].samplers[channel.sampler];
      // Compares the times themselves, so samplers may use different accessors as long as the
      // values are equal.
      if (Floats(model, sampler.input) != file->times) {
        *problem = "samplers with times of their own";
        return false;
      }
      const std::vector<float> values = Floats(model, sampler.output);
      int path = 0;
      while (path < 3 && channel.target_path != paths[path]) path++;
      if (path == 3) {
        *problem = "a channel of " + channel.target_path;
        return false;
      }
      file->nodes[channel.target_node].animated.insert(paths[path]);
      // A rotation has four values per key, the other paths three: key 2 of a rotation is values 8
      // to 11.
      const std::size_t width = path == 1 ? 4 : 3;
      for (std::size_t k = 0; k < file->times.size(); k++) {
        tracks[k][channel.target_node].values[path].assign(values.begin() + k * width,
                                                           values.begin() + (k + 1) * width);
      }
    }
  }
  for (std::size_t k = 0; k < file->times.size(); k++) {
    std::vector<Matrix> worlds(model.nodes.size());
    std::vector<bool> done(model.nodes.size());
    // Parents before children, whatever order the file lists them in.
    for (std::size_t pass = 0; pass < model.nodes.size(); pass++) {
      for (std::size_t n = 0; n < model.nodes.size(); n++) {
        const int parent = file->nodes[n].parent;
        // A node waits until its parent is done. As many passes as nodes are enough even for a
        // chain listed child first: with 2 the parent of 1 and 1 the parent of 0, the passes
        // settle 2, then 1, then 0.
        if (done[n] || (parent >= 0 && !done[parent])) continue;
        const Track& t = tracks[k][n];
        const Matrix local = FromTrs(t.values[0], t.values[1], t.values[2]);
        worlds[n] = parent < 0 ? local : Multiply(worlds[parent], local);
        done[n] = true;
      }
    }
    file->worlds.push_back(worlds);
  }
  return true;
}
