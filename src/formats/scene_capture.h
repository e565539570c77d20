// One draw of a view through a scene sink that keeps every primitive, in the model's own
// space: what the mesh exporters (glTF, OBJ) write.
#pragma once

#include <vector>

#include "draw/scene_sink.h"

class ModelerView;

struct CapturedScene {
  // In drawing order, each modelview matrix the model's own transform alone: the slab and
  // the figure as the model places them, Y up, without the camera's view.
  std::vector<ScenePrimitive> primitives;
  // Where the view's camera stands in the model's space: the inverse of its view transform,
  // so the camera looks down its own -z with +y up, as OpenGL's eye does.
  double camera[16];
  double aspect;  // the view's width over its height
  // The view's directional lights as its draw set them, fixed in the model's space.
  struct Light {
    double toward[3];  // the direction the light comes from, at unit length
    float colour[3];   // its diffuse colour
  };
  std::vector<Light> lights;
};

// Runs the view's draw once, its OpenGL context current, with the primitives going to the
// capture instead of being drawn. The view's state (its camera, the figure's controls) is
// as it was afterwards; the animation cycle runs as in any draw.
CapturedScene CaptureScene(ModelerView* view);
