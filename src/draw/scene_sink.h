// The one place where a primitive is either drawn or written out. While a sink is set in
// DrawSettings, every primitive hands itself to the sink instead of drawing: the .ray writer
// is one sink, and each exporter of another format is another, all fed by the same walk of
// the model that draws the view.
#pragma once

enum class Shape { Sphere, Box, Cone, Pyramid };

// One primitive as the view would draw it.
struct ScenePrimitive {
  Shape shape;
  // The primitive's own sizes, as passed to it: sphere {r, r, r}; box {sx, sy, sz};
  // cone {h, r1, r2}; pyramid {h, r, r}.
  double size[3];
  // The modelview matrix it would be drawn with, column by column as OpenGL keeps it: the
  // camera's view transform followed by the model's own transforms for this part.
  double modelview[16];
  // The colours it would be drawn in (red, green, blue), from the last SetAmbient and
  // SetDiffuse.
  float ambient[3];
  float diffuse[3];
};

class SceneSink {
 public:
  virtual ~SceneSink() = default;
  // Called once per primitive, in drawing order, inside the view's draw with its OpenGL
  // context current.
  virtual void Take(const ScenePrimitive& primitive) = 0;
};
