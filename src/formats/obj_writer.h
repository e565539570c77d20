// Writes a posed model as Wavefront OBJ, with its colours in a material library (MTL) beside
// it: one named object per part, its triangles and normals in the model's own space.
#pragma once

#include <string>

struct CapturedScene;
struct SceneNode;

// The material library of an OBJ file: its name with the extension of its last part
// replaced by ".mtl" ("walk.obj" gives "walk.mtl"), or ".mtl" added where it has none, and
// each space of its last part replaced by "_" ("my walk.obj" gives "my_walk.mtl"), so that
// the OBJ's mtllib line names it in one word.
std::string MaterialLibraryName(const std::string& objPath);

// Whether an OBJ file can be called objPath. Each of the two files names the other in a
// line of text (the OBJ file its library in its mtllib line, the library the OBJ file in its
// heading), and OBJ has no escaping: so the last part of neither name may hold a control
// character (C0, DEL or C1), which could break that line into lines of another meaning.
bool ObjNameFitsItsLines(const std::string& objPath);

// Writes the scene's primitives, in drawing order, each as an object named after the node
// of the table that shows it, with its mesh at `divisions` (see QuadricDivisions) and a
// material of its own holding its colours. objPath names mtlPath, which goes beside it, by
// its last part. Each file is saved atomically: the library first, and the OBJ only once
// the library is in place. False, with errno set and failedPath naming the file, when one
// cannot be written (EINVAL for a name that does not fit a line, as above); that file, and
// the OBJ if it was not reached, keep what they held.
bool WriteObjFiles(const std::string& objPath, const std::string& mtlPath, const SceneNode* nodes,
                   int nodeCount, const CapturedScene& scene, int divisions,
                   std::string* failedPath);
