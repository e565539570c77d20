// Writes a posed model as glTF 2.0: its meshes, its joints as a tree of nodes, the view's
// camera and, for a run of frames, the cycle as an animation.
#pragma once

struct CapturedScene;
struct SceneNode;

// The scenes of an animation's keys, each drawn when the writer asks for it, so that no more
// than one is held at a time however many there are.
class KeyScenes {
 public:
  virtual ~KeyScenes() = default;
  // At least one.
  virtual int Count() const = 0;
  // The scene of key number key. The keys are asked for in order, from 0; afterwards the
  // keys from 1 on may be asked for once more, in order, and must come out as they did.
  virtual CapturedScene Draw(int key) = 0;
};

// Writes path as a binary .glb when its name ends in ".glb" (in any case), otherwise as a
// .gltf JSON file with its buffer embedded; one self-contained file either way.
//
// keys are the scenes to write, each drawn as one draw of the view: one for a still pose, or
// the frames of a cycle, which become one animation, "cycle", at 24 frames a second. Its
// nodes are those of the table (nodeCount of them), with the first key's pose and sizes; the
// meshes are the first key's primitives at `divisions` (see QuadricDivisions). A primitive
// whose size changes from key to key keeps its mesh and takes the change as its node's
// scale, which is exact for sizes that only stretch a shape along its axes, as a cone's
// height does; so that the scale reaches nothing else, such a node should have no children
// (they hang from a joint node at the same frame instead). Every key must hold the
// primitives the table names.
//
// What is kept while the keys are drawn is what the file holds: the values of each node's
// translation, rotation or scale that moves, key by key. A key is dropped once its values are
// taken, so memory grows with the file, not with the scenes.
//
// False, with errno set, when the file cannot be written completely, or EINVAL when a key
// lacks a primitive of the table; any previous file at path is then left as it was.
bool WriteGltfFile(const char* path, const SceneNode* nodes, int nodeCount, KeyScenes* keys,
                   int divisions);

// The same for the one scene of a still pose.
bool WriteGltfFile(const char* path, const SceneNode* nodes, int nodeCount,
                   const CapturedScene& scene, int divisions);
