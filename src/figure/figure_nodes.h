// The figure's joints and parts as a tree of nodes, for the exporters that keep them: each
// of the 31 primitives a draw makes, named after its part and hung from the joint it moves
// with, so that moving a joint moves everything beyond it.
#pragma once

#include "draw/scene_nodes.h"

// The primitives one draw of the figure makes, slab included.
const int FigurePrimitiveCount = 31;

extern const SceneNode FigureNodes[];
extern const int FigureNodeCount;
