// One draw of a model through a sink that keeps every primitive, in the model's own space,
// and the view the draw handed over: what the mesh exporters (glTF, OBJ) write.
#pragma once

#include <functional>
#include <vector>

#include "draw/scene_sink.h"

struct CapturedScene {
  // In drawing order, each modelview matrix the model's own transform alone: the model as
  // it places itself, without the camera's view.
  std::vector<ScenePrimitive> primitives;
  // The view handed over at the start of the draw, its lights in the model's space.
  SceneView view;
  // Where the view's camera stands in the model's space: the inverse of its view transform,
  // so the camera looks down its own -z with +y up, as OpenGL's eye does.
  double camera[16];
  double aspect;  // the view's width over its height
};

// Runs draw once, in the current OpenGL context, with its primitives and its view kept
// instead of drawn. draw sets up its frame (view/view_frame.h) as seen by a camera at the
// origin looking down -z with +y up, whose view transform is exactly the identity, and
// then draws the model; the matrices kept are then the model's own, free of the rounding
// that taking a real view back out of them would add. viewTransform is the transform of the
// view's own camera, column by column; aspect its width over its height.
CapturedScene CaptureScene(const double viewTransform[16], double aspect,
                           const std::function<void()>& draw);
