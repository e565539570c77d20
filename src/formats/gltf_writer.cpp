#include "formats/gltf_writer.h"

#include <tiny_gltf.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "draw/primitive_mesh.h"
#include "draw/scene_capture.h"
#include "draw/scene_nodes.h"
#include "draw/scene_transform.h"
#include "formats/save_file.h"

namespace {

const double FramesPerSecond = 24;
const double Pi = 3.14159265358979323846;
// Differences between keys smaller than this are the rounding of the figure's matrices,
// not motion: a node whose values move less has no channel.
const double Still = 1e-6;

bool EndsWithGlb(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".glb";
}

// How much larger each axis of a shape of size `now` is than one of size `first`; exact
// when the sizes only stretch the shape along its axes.
void SizeScale(const ScenePrimitive& first, const ScenePrimitive& now, double scale[3]) {
  auto ratio = [](double a, double b) { return b != 0 && a != b ? a / b : 1.0; };
  const double* s0 = first.size;
  const double* s1 = now.size;
  switch (first.shape) {
    case Shape::Sphere:
      scale[0] = scale[1] = scale[2] = ratio(s1[0], s0[0]);
      break;
    case Shape::Box:
      for (int k = 0; k < 3; k++) scale[k] = ratio(s1[k], s0[k]);
      break;
    case Shape::Cone:  // along z, radii across it
      scale[0] = scale[1] = s0[1] != 0 ? ratio(s1[1], s0[1]) : ratio(s1[2], s0[2]);
      scale[2] = ratio(s1[0], s0[0]);
      break;
    case Shape::Pyramid:  // height along y, base radius across it
      scale[0] = scale[2] = ratio(s1[1], s0[1]);
      scale[1] = ratio(s1[0], s0[0]);
      break;
  }
}

// glTF keeps base colours as linear light; the view's colours are the values it shows. A
// reader that shows linear light through the sRGB curve then shows the view's own colour
// on a surface that faces a light fully.
double LinearFromDisplay(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Rounding left on a value that is 0 or 1 in the model, taken off so the file reads plainly.
double Tidy(double value, double exact) {
  return std::fabs(value - exact) < 1e-12 ? exact : value;
}

class GltfBuilder {
 public:
  GltfBuilder() {
    model_.asset.version = "2.0";
    model_.asset.generator = "modeler-render";
    model_.buffers.emplace_back();
  }

  tinygltf::Model& model() { return model_; }

  // A buffer view of the bytes, starting on a multiple of 4 as every accessor needs.
  int AddView(const void* data, std::size_t bytes, int target) {
    std::vector<unsigned char>& buffer = model_.buffers[0].data;
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), begin, begin + bytes);
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }

  // An accessor of float vectors (or scalars) of `width` components; with bounds, its min
  // and max, which glTF requires of positions and of animation times.
  int AddFloats(const std::vector<float>& values, int width, int type, int target, bool bounds) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values.data(), values.size() * sizeof(float), target);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = values.size() / width;
    accessor.type = type;
    if (bounds) {
      accessor.minValues.assign(values.begin(), values.begin() + width);
      accessor.maxValues = accessor.minValues;
      for (std::size_t i = 0; i < values.size(); i++) {
        double& low = accessor.minValues[i % width];
        double& high = accessor.maxValues[i % width];
        if (values[i] < low) low = values[i];
        if (values[i] > high) high = values[i];
      }
    }
    model_.accessors.push_back(accessor);
    return static_cast<int>(model_.accessors.size() - 1);
  }

  int AddIndices(const std::vector<unsigned>& indices, std::size_t vertexCount) {
    tinygltf::Accessor accessor;
    // Short indices while no index could be 65535, which glTF keeps for restarting strips.
    if (vertexCount < 65535) {
      const std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
      accessor.bufferView = AddView(shorts.data(), shorts.size() * sizeof(std::uint16_t),
                                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    } else {
      accessor.bufferView = AddView(indices.data(), indices.size() * sizeof(unsigned),
                                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    }
    accessor.count = indices.size();
    accessor.type = TINYGLTF_TYPE_SCALAR;
    model_.accessors.push_back(accessor);
    return static_cast<int>(model_.accessors.size() - 1);
  }

  // The mesh of one primitive, in a material of the part's diffuse colour; -1 for a
  // primitive that draws nothing.
  int AddMesh(const std::string& name, const ScenePrimitive& primitive, int divisions) {
    const PrimitiveMesh mesh = MakePrimitiveMesh(primitive.shape, primitive.size, divisions);
    if (mesh.indices.empty()) return -1;
    std::vector<float> positions, normals;
    for (const MeshVertex& vertex : mesh.vertices) {
      positions.insert(positions.end(), vertex.position, vertex.position + 3);
      normals.insert(normals.end(), vertex.normal, vertex.normal + 3);
    }
    tinygltf::Primitive part;
    part.mode = TINYGLTF_MODE_TRIANGLES;
    part.attributes["POSITION"] =
        AddFloats(positions, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    part.attributes["NORMAL"] =
        AddFloats(normals, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    part.indices = AddIndices(mesh.indices, mesh.vertices.size());

    // A matt colour: the view lights with diffuse light only, and culls no faces.
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {LinearFromDisplay(primitive.diffuse[0]),
                                                     LinearFromDisplay(primitive.diffuse[1]),
                                                     LinearFromDisplay(primitive.diffuse[2]), 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.pbrMetallicRoughness.roughnessFactor = 1;
    material.doubleSided = true;
    model_.materials.push_back(material);
    part.material = static_cast<int>(model_.materials.size() - 1);

    tinygltf::Mesh result;
    result.name = name;
    result.primitives.push_back(part);
    model_.meshes.push_back(result);
    return static_cast<int>(model_.meshes.size() - 1);
  }

 private:
  tinygltf::Model model_;
};

// A node's translation, rotation and scale at every key.
struct NodeTrack {
  std::vector<Trs> keys;
};

// The node's transform within its parent at one key: its frame relative to its parent's,
// times the change of its primitive's size since the first key, for a node that shows it.
Trs LocalTransform(const SceneNode* nodes, int index, const CapturedScene& key,
                   const CapturedScene& first) {
  const SceneNode& node = nodes[index];
  const double* world = key.primitives[node.primitive].modelview;
  double local[16];
  double parentInverse[16];
  if (node.parent < 0 ||
      !InvertMatrix(key.primitives[nodes[node.parent].primitive].modelview, parentInverse)) {
    std::memcpy(local, world, sizeof local);
  } else {
    MultiplyMatrices(parentInverse, world, local);
  }
  Trs trs = DecomposeMatrix(local);
  double sizeScale[3] = {1, 1, 1};
  if (node.shows) {
    SizeScale(first.primitives[node.primitive], key.primitives[node.primitive], sizeScale);
  }
  for (int k = 0; k < 3; k++) {
    trs.translation[k] = Tidy(trs.translation[k], 0);
    trs.scale[k] = Tidy(trs.scale[k], 1) * sizeScale[k];
  }
  for (double& q : trs.rotation) q = Tidy(Tidy(q, 0), q < 0 ? -1 : 1);
  return trs;
}

double* Values(Trs& trs, int path) {
  return path == 0 ? trs.translation : path == 1 ? trs.rotation : trs.scale;
}

const char* const PathNames[3] = {"translation", "rotation", "scale"};
const int PathWidths[3] = {3, 4, 3};
const double Identity[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};

bool IsIdentity(Trs& trs, int path) {
  const double* values = Values(trs, path);
  for (int k = 0; k < PathWidths[path]; k++) {
    if (values[k] != Identity[path][k]) return false;
  }
  return true;
}

// The camera: what the view sees, from where the view's camera stands.
void AddCamera(tinygltf::Model* model, const CapturedScene& scene) {
  tinygltf::Camera camera;
  camera.name = "camera";
  camera.type = "perspective";
  camera.perspective.yfov = ViewFieldOfViewDegrees * Pi / 180;
  camera.perspective.aspectRatio = scene.aspect;
  camera.perspective.znear = ViewNearPlane;
  camera.perspective.zfar = ViewFarPlane;
  model->cameras.push_back(camera);

  Trs trs = DecomposeMatrix(scene.camera);
  tinygltf::Node node;
  node.name = "camera";
  node.camera = static_cast<int>(model->cameras.size() - 1);
  node.translation.assign(trs.translation, trs.translation + 3);
  node.rotation.assign(trs.rotation, trs.rotation + 4);
  model->nodes.push_back(node);
  model->scenes[0].nodes.push_back(static_cast<int>(model->nodes.size() - 1));
}

// The view's lights, as KHR_lights_punctual directional lights at the scene's root, so they
// stay fixed to the model as the view's do. A physically based reader lights a matt
// surface with its base colour over pi times the light's intensity times the cosine of the
// light's angle; at an intensity of pi, a surface that faces one light fully shows its base
// colour, as the view shows the diffuse colour.
void AddLights(tinygltf::Model* model, const CapturedScene& scene) {
  for (const SceneLight& light : scene.view.lights) {
    // The capture's camera is the identity, so a light's eye coordinates are the model's.
    const float* p = light.position;
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!light.enabled || p[3] != 0 || !(length > 0)) continue;
    tinygltf::Light entry;
    entry.name = "light_" + std::to_string(model->lights.size());
    entry.type = "directional";
    entry.color.assign(light.diffuse, light.diffuse + 3);
    entry.intensity = Pi;
    model->lights.push_back(entry);

    // A directional light shines down its node's -z: the node's +z is turned onto the
    // direction the light comes from, by the shortest turn.
    const double d[3] = {p[0] / length, p[1] / length, p[2] / length};
    double q[4] = {-d[1], d[0], 0, 1 + d[2]};
    if (q[3] < 1e-9) {
      q[0] = 1;  // from straight behind: half a turn about x
      q[1] = q[2] = q[3] = 0;
    }
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    tinygltf::Node node;
    node.name = entry.name;
    for (double value : q) node.rotation.push_back(value / norm);
    tinygltf::Value::Object reference;
    reference["light"] = tinygltf::Value(static_cast<int>(model->lights.size() - 1));
    node.extensions["KHR_lights_punctual"] = tinygltf::Value(reference);
    model->nodes.push_back(node);
    model->scenes[0].nodes.push_back(static_cast<int>(model->nodes.size() - 1));
  }
}

void AddAnimation(GltfBuilder* builder, std::vector<NodeTrack>& tracks) {
  tinygltf::Model& model = builder->model();
  const std::size_t keyCount = tracks[0].keys.size();
  tinygltf::Animation animation;
  animation.name = "cycle";
  int times = -1;
  for (std::size_t n = 0; n < tracks.size(); n++) {
    for (int path = 0; path < 3; path++) {
      const int width = PathWidths[path];
      bool moves = false;
      for (Trs& trs : tracks[n].keys) {
        for (int k = 0; k < width; k++) {
          moves =
              moves || std::fabs(Values(trs, path)[k] - Values(tracks[n].keys[0], path)[k]) > Still;
        }
      }
      if (!moves) continue;
      if (times < 0) {
        std::vector<float> seconds;
        for (std::size_t i = 0; i < keyCount; i++) seconds.push_back(i / FramesPerSecond);
        times = builder->AddFloats(seconds, 1, TINYGLTF_TYPE_SCALAR, 0, true);
      }
      std::vector<float> values;
      for (Trs& trs : tracks[n].keys) {
        for (int k = 0; k < width; k++) values.push_back(static_cast<float>(Values(trs, path)[k]));
      }
      tinygltf::AnimationSampler sampler;
      sampler.input = times;
      sampler.output = builder->AddFloats(
          values, width, width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, 0, false);
      sampler.interpolation = "LINEAR";
      animation.samplers.push_back(sampler);
      tinygltf::AnimationChannel channel;
      channel.sampler = static_cast<int>(animation.samplers.size() - 1);
      channel.target_node = static_cast<int>(n);
      channel.target_path = PathNames[path];
      animation.channels.push_back(channel);
    }
  }
  if (!animation.channels.empty()) model.animations.push_back(animation);
}

}  // namespace

bool WriteGltfFile(const char* path, const SceneNode* nodes, int nodeCount,
                   const std::vector<CapturedScene>& keys, int divisions) {
  for (const CapturedScene& key : keys) {
    for (int n = 0; n < nodeCount; n++) {
      if (nodes[n].primitive < 0 ||
          static_cast<std::size_t>(nodes[n].primitive) >= key.primitives.size()) {
        errno = EINVAL;
        return false;
      }
    }
  }
  if (keys.empty()) {
    errno = EINVAL;
    return false;
  }

  GltfBuilder builder;
  tinygltf::Model& model = builder.model();
  model.scenes.emplace_back();
  model.defaultScene = 0;

  std::vector<NodeTrack> tracks(nodeCount);
  for (int n = 0; n < nodeCount; n++) {
    for (const CapturedScene& key : keys) {
      tracks[n].keys.push_back(LocalTransform(nodes, n, key, keys[0]));
      // Neighbouring keys on the same side of the quaternions' double cover, so that
      // interpolating between them takes the short way round.
      if (tracks[n].keys.size() > 1) {
        double* q = tracks[n].keys.back().rotation;
        const double* before = tracks[n].keys[tracks[n].keys.size() - 2].rotation;
        if (q[0] * before[0] + q[1] * before[1] + q[2] * before[2] + q[3] * before[3] < 0) {
          for (int k = 0; k < 4; k++) q[k] = -q[k];
        }
      }
    }
    tinygltf::Node node;
    node.name = nodes[n].name;
    if (nodes[n].shows) {
      node.mesh = builder.AddMesh(nodes[n].name, keys[0].primitives[nodes[n].primitive], divisions);
    }
    Trs& first = tracks[n].keys[0];
    if (!IsIdentity(first, 0)) node.translation.assign(first.translation, first.translation + 3);
    if (!IsIdentity(first, 1)) node.rotation.assign(first.rotation, first.rotation + 4);
    if (!IsIdentity(first, 2)) node.scale.assign(first.scale, first.scale + 3);
    model.nodes.push_back(node);
    if (nodes[n].parent < 0) {
      model.scenes[0].nodes.push_back(n);
    } else {
      model.nodes[nodes[n].parent].children.push_back(n);
    }
  }
  AddCamera(&model, keys[0]);
  AddLights(&model, keys[0]);
  if (keys.size() > 1) AddAnimation(&builder, tracks);

  tinygltf::TinyGLTF gltf;
  std::ostringstream out;
  const bool binary = EndsWithGlb(path);
  if (!gltf.WriteGltfSceneToStream(&model, out, !binary, binary) || !out) {
    errno = ENOMEM;
    return false;
  }
  const std::string bytes = out.str();
  return SaveFile(path, [&bytes](FILE* file) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    return true;
  });
}
