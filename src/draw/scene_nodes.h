// How the primitives of one draw hang together, for the exporters that keep a model's
// joints: a tree of named nodes, each taking the frame of one primitive. A model that
// exports itself this way lists its nodes in a table.
#pragma once

struct SceneNode {
  const char* name;
  // The parent node's index in the same table, always earlier than this one; -1 for a root.
  int parent;
  // The primitive, counted from 0 in drawing order, whose frame this node takes.
  int primitive;
  // Whether the node carries that primitive's mesh. A node that does not is a joint only:
  // it carries its children, and a change of the primitive's size, which the node showing
  // it takes as a scale, reaches none of them.
  bool shows;
};
