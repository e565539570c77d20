// tinygltf's own code, compiled here once for the whole program: it is heavy to compile, so
// no other file compiles it and no header of ours includes tinygltf's. Pictures never go
// into our files, so tinygltf is built without its image reading and writing.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
