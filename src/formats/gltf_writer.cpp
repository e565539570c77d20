#include "formats/gltf_writer.h"

#include <tiny_gltf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "draw/primitive_mesh.h"
#include "draw/scene_capture.h"
#include "draw/scene_nodes.h"
#include "draw/scene_transform.h"
#include "saving/save_file.h"

namespace {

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

  // Makes room in the buffer for bytes more, in views that each start on a multiple of 4,
  // so that it grows once and not by doubling.
  void Reserve(std::size_t bytes) {
    std::vector<unsigned char>& buffer = model_.buffers[0].data;
    buffer.reserve(buffer.size() + bytes);
  }

  // An accessor of count float vectors (or scalars) of `width` components; with bounds, its
  // min and max, which glTF requires of positions and of animation times.
  int AddFloats(const float* values, std::size_t count, int width, int type, int target,
                bool bounds) {
    const std::size_t size = count * width;
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values, size * sizeof(float), target);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = count;
    accessor.type = type;
    if (bounds) {
      accessor.minValues.assign(values, values + width);
      accessor.maxValues = accessor.minValues;
      for (std::size_t i = 0; i < size; i++) {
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
    part.attributes["POSITION"] = AddFloats(positions.data(), positions.size() / 3, 3,
                                            TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    part.attributes["NORMAL"] = AddFloats(normals.data(), normals.size() / 3, 3, TINYGLTF_TYPE_VEC3,
                                          TINYGLTF_TARGET_ARRAY_BUFFER, false);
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

// One of a node's translation, rotation and scale over the keys: whether it moves, and then
// its value at every key, which is what the file holds of it.
struct Channel {
  bool moves = false;
  int onset = 0;  // the first key that differs from key 0, once it moves
  std::unique_ptr<float[]> values;
};

// What a node's channels need of the keys: key 0's transform, which the node stands in and
// the others are measured from, and the key before's, whose rotation the next one's follows.
struct NodeTrack {
  Trs first;
  Trs previous;
  Channel channels[3];
};

// The animated values of every node, and of the camera's node after them, taken key by key. A
// channel's values are kept from the key it starts to move on, and only once it does: a node that
// never moves keeps nothing. The keys before that (all within Still of key 0, but not all equal to
// it) are taken in a second pass over the keys up to the last channel's start.
class CycleTracks {
 public:
  CycleTracks(const SceneNode* nodes, int nodeCount, const CapturedScene& first, int keyCount)
      : nodes_(nodes),
        nodeCount_(nodeCount),
        tracks_(nodeCount + 1),
        first_(first),
        keyCount_(keyCount) {
    for (int n = 0; n <= nodeCount; n++) {
      tracks_[n].first = tracks_[n].previous = TransformOf(n, first);
    }
  }

  Trs First(int node) const { return tracks_[node].first; }

  // Takes key key (1 ... keyCount - 1, in order), in the first pass or the second.
  void Take(int key, const CapturedScene& scene, bool second) {
    for (std::size_t n = 0; n < tracks_.size(); n++) {
      NodeTrack& track = tracks_[n];
      Trs trs = TransformOf(static_cast<int>(n), scene);
      // Neighbouring keys on the same side of the quaternions' double cover, so that
      // interpolating between them takes the short way round.
      double* q = trs.rotation;
      const double* before = track.previous.rotation;
      if (q[0] * before[0] + q[1] * before[1] + q[2] * before[2] + q[3] * before[3] < 0) {
        for (int k = 0; k < 4; k++) q[k] = -q[k];
      }
      track.previous = trs;
      for (int path = 0; path < 3; path++) {
        Channel& channel = track.channels[path];
        if (!second && !channel.moves && Moved(trs, track.first, path)) Start(&track, path, key);
        if (channel.moves && (key >= channel.onset) != second) Store(&channel, trs, path, key);
      }
    }
  }

  // The key the second pass goes up to (not including it): the last channel's start.
  int SecondPassEnd() const {
    int end = 1;
    for (const NodeTrack& track : tracks_) {
      for (const Channel& channel : track.channels) {
        if (channel.moves) end = std::max(end, channel.onset);
      }
    }
    return end;
  }

  // Before the second pass: the keys start again after key 0.
  void Rewind() {
    for (NodeTrack& track : tracks_) track.previous = track.first;
  }

  // Adds the animation with a channel for every moving path of every node, in the order of
  // the nodes, the camera's last, handing each one's values over to the buffer.
  void AddAnimation(GltfBuilder* builder, const GltfAnimation& named) {
    std::size_t bytes = keyCount_ * sizeof(float) + 4;
    for (const NodeTrack& track : tracks_) {
      for (int path = 0; path < 3; path++) {
        if (track.channels[path].moves) bytes += keyCount_ * PathWidths[path] * sizeof(float) + 4;
      }
    }
    builder->Reserve(bytes);

    tinygltf::Animation animation;
    animation.name = named.name;
    int times = -1;
    for (std::size_t n = 0; n < tracks_.size(); n++) {
      for (int path = 0; path < 3; path++) {
        Channel& channel = tracks_[n].channels[path];
        if (!channel.moves) continue;
        if (times < 0) {
          std::vector<float> seconds;
          for (std::size_t i = 0; i < keyCount_; i++) {
            seconds.push_back(static_cast<float>(static_cast<double>(i) / named.fps));
          }
          times = builder->AddFloats(seconds.data(), keyCount_, 1, TINYGLTF_TYPE_SCALAR, 0, true);
        }
        const int width = PathWidths[path];
        tinygltf::AnimationSampler sampler;
        sampler.input = times;
        sampler.output =
            builder->AddFloats(channel.values.get(), keyCount_, width,
                               width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, 0, false);
        channel.values.reset();
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel target;
        target.sampler = static_cast<int>(animation.samplers.size() - 1);
        target.target_node = static_cast<int>(n);
        target.target_path = PathNames[path];
        animation.channels.push_back(target);
      }
    }
    if (!animation.channels.empty()) builder->model().animations.push_back(animation);
  }

 private:
  // Node n's transform in scene; the camera's node's, where the view's camera stands, after
  // the table's nodes. The camera moves only where the keys move it.
  Trs TransformOf(int n, const CapturedScene& scene) const {
    return n < nodeCount_ ? LocalTransform(nodes_, n, scene, first_)
                          : DecomposeMatrix(scene.camera);
  }

  static bool Moved(Trs& trs, Trs& first, int path) {
    for (int k = 0; k < PathWidths[path]; k++) {
      if (std::fabs(Values(trs, path)[k] - Values(first, path)[k]) > Still) return true;
    }
    return false;
  }

  // The channel moves from key on: room for every key's values, which are filled in as they
  // come (so memory holds only what was taken), and key 0's.
  void Start(NodeTrack* track, int path, int key) {
    Channel& channel = track->channels[path];
    channel.moves = true;
    channel.onset = key;
    channel.values.reset(new float[keyCount_ * PathWidths[path]]);
    Store(&channel, track->first, path, 0);
  }

  static void Store(Channel* channel, Trs& trs, int path, int key) {
    const int width = PathWidths[path];
    float* values = channel->values.get() + static_cast<std::size_t>(key) * width;
    for (int k = 0; k < width; k++) values[k] = static_cast<float>(Values(trs, path)[k]);
  }

  const SceneNode* nodes_;
  int nodeCount_;
  std::vector<NodeTrack> tracks_;
  const CapturedScene& first_;
  std::size_t keyCount_;
};

// The stream tinygltf writes into, passed straight on to the file being saved: the file is
// never held whole in memory beside the model.
class FileStreamBuffer : public std::streambuf {
 public:
  explicit FileStreamBuffer(FILE* file) : file_(file) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return static_cast<std::streamsize>(
        std::fwrite(data, 1, static_cast<std::size_t>(size), file_));
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return std::fwrite(&byte, 1, 1, file_) == 1 ? c : traits_type::eof();
  }

 private:
  FILE* file_;
};

// The Base64 text of bytes, padded with "=" to a whole group of four characters, written a
// piece of 64 KiB at a time.
void WriteBase64(const unsigned char* bytes, std::size_t size, std::ostream& out) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  char piece[1 << 16];
  std::size_t filled = 0;
  for (std::size_t at = 0; at < size; at += 3) {
    char* group = piece + filled;
    const std::size_t left = size - at;
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[at]) << 16 |
                               (left > 1 ? static_cast<std::uint32_t>(bytes[at + 1]) << 8 : 0) |
                               (left > 2 ? bytes[at + 2] : 0);
    group[0] = digits[bits >> 18 & 63];
    group[1] = digits[bits >> 12 & 63];
    group[2] = left > 1 ? digits[bits >> 6 & 63] : '=';
    group[3] = left > 2 ? digits[bits & 63] : '=';
    filled += 4;
    if (filled == sizeof piece) {
      out.write(piece, static_cast<std::streamsize>(filled));
      filled = 0;
    }
  }
  out.write(piece, static_cast<std::streamsize>(filled));
}

// Writes a JSON document laid out as tinygltf lays out a .gltf file (two spaces a level), with
// one string, the buffer's data URI, followed by the buffer's Base64 text made piece by piece
// into the stream: tinygltf would hold the buffer, its text and two copies of that text at
// once, some four times the file's size.
class EmbeddedWriter {
 public:
  EmbeddedWriter(std::ostream& out, const nlohmann::ordered_json* uri,
                 const std::vector<unsigned char>& data)
      : out_(out), uri_(uri), data_(data) {}

  void Write(const nlohmann::ordered_json& value, int depth) {
    if (value.is_object() && !value.empty()) {
      out_ << "{\n";
      bool first = true;
      for (const auto& member : value.items()) {
        if (!first) out_ << ",\n";
        first = false;
        Indent(depth + 1);
        out_ << nlohmann::ordered_json(member.key()).dump() << ": ";
        Write(member.value(), depth + 1);
      }
      out_ << "\n";
      Indent(depth);
      out_ << "}";
    } else if (value.is_array() && !value.empty()) {
      out_ << "[\n";
      for (std::size_t i = 0; i < value.size(); i++) {
        if (i > 0) out_ << ",\n";
        Indent(depth + 1);
        Write(value[i], depth + 1);
      }
      out_ << "\n";
      Indent(depth);
      out_ << "]";
    } else if (&value == uri_) {
      const std::string text = value.dump();
      out_.write(text.data(), static_cast<std::streamsize>(text.size() - 1));
      WriteBase64(data_.data(), data_.size(), out_);
      out_ << '"';
    } else {
      out_ << value.dump();
    }
  }

 private:
  void Indent(int depth) {
    for (int i = 0; i < depth; i++) out_ << "  ";
  }

  std::ostream& out_;
  const nlohmann::ordered_json* uri_;
  const std::vector<unsigned char>& data_;
};

// Writes the model as a .gltf file with its buffer embedded, byte for byte as tinygltf writes
// it, but with the buffer's text streamed (EmbeddedWriter). tinygltf makes the JSON of the
// model with an empty buffer, and the buffer's length and text go into the parsed document.
// False when the document is not as expected.
bool WriteEmbedded(tinygltf::Model* model, std::ostream& out) {
  std::vector<unsigned char> data;
  data.swap(model->buffers[0].data);
  std::ostringstream text;
  tinygltf::TinyGLTF gltf;
  if (!gltf.WriteGltfSceneToStream(model, text, true, false)) return false;
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  text.str(std::string());
  if (!document.is_object() || !document.contains("buffers") || !document["buffers"].is_array() ||
      document["buffers"].size() != 1 || !document["buffers"][0].contains("uri") ||
      !document["buffers"][0]["uri"].is_string()) {
    return false;
  }
  nlohmann::ordered_json& buffer = document["buffers"][0];
  buffer["byteLength"] = data.size();
  EmbeddedWriter(out, &buffer["uri"], data).Write(document, 0);
  // As tinygltf ends the file.
  out << std::endl;
  return static_cast<bool>(out);
}

// Writes the model into out, binary for a .glb path. A write that fails shows in out's
// error flag; false, with errno set, when tinygltf could not make the file's content.
bool WriteModel(const char* path, tinygltf::Model* model, FILE* out) {
  FileStreamBuffer buffer(out);
  std::ostream stream(&buffer);
  tinygltf::TinyGLTF gltf;
  const bool written = EndsWithGlb(path) ? gltf.WriteGltfSceneToStream(model, stream, false, true)
                                         : WriteEmbedded(model, stream);
  if ((!written || !stream) && !std::ferror(out)) {
    errno = written ? EIO : ENOMEM;
    return false;
  }
  return true;
}

// Whether the scene holds every primitive the table names.
bool HoldsThePrimitives(const CapturedScene& scene, const SceneNode* nodes, int nodeCount) {
  for (int n = 0; n < nodeCount; n++) {
    if (nodes[n].primitive < 0 ||
        static_cast<std::size_t>(nodes[n].primitive) >= scene.primitives.size()) {
      return false;
    }
  }
  return true;
}

// The one key of a still pose.
class StillScene : public KeyScenes {
 public:
  explicit StillScene(const CapturedScene& scene) : scene_(scene) {}
  int Count() const override { return 1; }
  CapturedScene Draw(int) override { return scene_; }

 private:
  const CapturedScene& scene_;
};

}  // namespace

bool WriteGltfFile(const char* path, const SceneNode* nodes, int nodeCount, KeyScenes* keys,
                   int divisions, const GltfAnimation& animation) {
  const int keyCount = keys->Count();
  if (keyCount < 1) {
    errno = EINVAL;
    return false;
  }
  const CapturedScene first = keys->Draw(0);
  if (!HoldsThePrimitives(first, nodes, nodeCount)) {
    errno = EINVAL;
    return false;
  }

  // Every key is drawn and taken before the file is built, one scene at a time.
  CycleTracks tracks(nodes, nodeCount, first, keyCount);
  for (int pass = 0; pass < (keyCount > 1 ? 2 : 0); pass++) {
    const bool second = pass == 1;
    const int end = second ? tracks.SecondPassEnd() : keyCount;
    if (second) tracks.Rewind();
    for (int key = 1; key < end; key++) {
      const CapturedScene scene = keys->Draw(key);
      if (!HoldsThePrimitives(scene, nodes, nodeCount)) {
        errno = EINVAL;
        return false;
      }
      tracks.Take(key, scene, second);
    }
  }

  GltfBuilder builder;
  tinygltf::Model& model = builder.model();
  model.scenes.emplace_back();
  model.defaultScene = 0;
  for (int n = 0; n < nodeCount; n++) {
    tinygltf::Node node;
    node.name = nodes[n].name;
    if (nodes[n].shows) {
      node.mesh = builder.AddMesh(nodes[n].name, first.primitives[nodes[n].primitive], divisions);
    }
    Trs trs = tracks.First(n);
    if (!IsIdentity(trs, 0)) node.translation.assign(trs.translation, trs.translation + 3);
    if (!IsIdentity(trs, 1)) node.rotation.assign(trs.rotation, trs.rotation + 4);
    if (!IsIdentity(trs, 2)) node.scale.assign(trs.scale, trs.scale + 3);
    model.nodes.push_back(node);
    if (nodes[n].parent < 0) {
      model.scenes[0].nodes.push_back(n);
    } else {
      model.nodes[nodes[n].parent].children.push_back(n);
    }
  }
  AddCamera(&model, first);
  AddLights(&model, first);
  if (keyCount > 1) tracks.AddAnimation(&builder, animation);
  return SaveFile(path, [&](FILE* out) { return WriteModel(path, &model, out); });
}

bool WriteGltfFile(const char* path, const SceneNode* nodes, int nodeCount,
                   const CapturedScene& scene, int divisions) {
  StillScene keys(scene);
  return WriteGltfFile(path, nodes, nodeCount, &keys, divisions);
}
