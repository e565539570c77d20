// One draw of a model through a sink that keeps every primitive, in the model's own space:
// what the mesh exporters (glTF, OBJ) write.
#pragma once

#include <functional>
#include <vector>

#include "draw/scene_sink.h"

struct CapturedScene {
  // In drawing order, each modelview matrix the model's own transform alone: the model as
  // it places itself, without the camera's view.
  std::vector<ScenePrimitive> primitives;
  // Where the view's camera stands in the model's space: the inverse of its view transform,
  // so the camera looks down its own -z with +y up, as OpenGL's eye does.
  double camera[16];
  double aspect;  // the view's width over its height
};

// Runs drawModel once, in the current OpenGL context, on a modelview matrix of the identity
// (a camera at the origin looking down -z with +y up) and with its primitives kept instead
// of drawn. viewTransform is the transform of the view's own camera, column by column;
// aspect its width over its height. The modelview matrix is left as it was.
CapturedScene CaptureScene(const double viewTransform[16], double aspect,
                           const std::function<void()>& drawModel);
