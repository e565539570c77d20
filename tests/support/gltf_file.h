// A glTF file as a 3D program reads it, through tinygltf's own loader: the nodes' names and
// tree, the meshes' corners, the camera, and where every node stands at each key of the
// file's animation.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

using Matrix = std::array<double, 16>;  // column by column, as OpenGL keeps it

struct GltfNode {
  std::string name;
  int parent = -1;
  int mesh = -1;
  bool camera = false;
  std::set<std::string> animated;  // the paths its channels move: translation, rotation, scale
};

struct GltfFile {
  std::vector<GltfNode> nodes;
  std::vector<std::vector<float>> positions;  // each mesh's corners, x, y, z after another
  std::vector<std::string> animations;        // their names
  std::vector<float> times;                   // the keys' times, in seconds; one 0 for none
  // Every node's place in the scene at each key: worlds[key][node].
  std::vector<std::vector<Matrix>> worlds;
  double yfov = 0, aspectRatio = 0, znear = 0, zfar = 0;

  // The index of the node named name, or -1.
  int Find(const std::string& name) const;
  bool Descends(int node, int ancestor) const;
};

// False, with problem saying why, when tinygltf cannot load the file (.glb by its name) or
// it is not as this program writes them: one scene, no more than one animation, whose
// samplers share their times.
bool ReadGltfFile(const std::string& path, GltfFile* file, std::string* problem);

// a * b
Matrix Multiply(const Matrix& a, const Matrix& b);
// The inverse of a turn, move and scale.
Matrix Inverse(const Matrix& m);
