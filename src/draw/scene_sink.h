// The one place where a primitive is either drawn or written out. While a scene is being
// written, every primitive hands itself to a sink instead of drawing: the .ray writer is one
// sink, and each exporter of another format is another, all fed by the same walk of the
// model that draws the view. A sink writes only from what it is handed, and makes no OpenGL
// call of its own.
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

// One of the view's two lights, as OpenGL holds it once the view has given it.
struct SceneLight {
  bool enabled;
  // In eye coordinates, carried there by the modelview matrix of the moment it was given;
  // w = 0 for a light that shines from a direction.
  float position[4];
  float diffuse[4];  // red, green, blue, alpha
};

// The view a draw is seen through: what a sink is handed at the start of each draw.
struct SceneView {
  int viewport[4];        // x, y, width, height in pixels
  double projection[16];  // column by column
  SceneLight lights[2];   // GL_LIGHT0 and GL_LIGHT1
  float ambient[4];       // the light model's ambient light, which reaches every part
};

// The view's lens, which its projection is made with: a vertical field of view and the
// distances of the near and far planes, in model units. Every format that keeps a camera
// writes these.
const double ViewFieldOfViewDegrees = 30;
const double ViewNearPlane = 1;
const double ViewFarPlane = 100;

class SceneSink {
 public:
  virtual ~SceneSink() = default;
  // Called at the start of each draw, once the view has set up its frame; a sink that keeps
  // no view ignores it.
  virtual void TakeView(const SceneView& view);
  // Called once per primitive, in drawing order.
  virtual void Take(const ScenePrimitive& primitive) = 0;
};

// Makes the primitives go to sink, instead of OpenGL, for as long as it lives, and then
// puts back whatever sink was there before it. The one way to set a sink; the open ray
// scene is not a sink that is set but the state the primitives see (draw_settings.h).
class SceneSinkScope {
 public:
  explicit SceneSinkScope(SceneSink* sink);
  ~SceneSinkScope();

 private:
  SceneSinkScope(const SceneSinkScope&) = delete;
  SceneSinkScope& operator=(const SceneSinkScope&) = delete;

  SceneSink* previous_;
};

// The sink the primitives go to now: the open ray scene's, else the one a scope set, else
// null, and they draw.
SceneSink* CurrentSceneSink();

// Starts a draw: hands the sink, when there is one, the view as OpenGL now holds it. The
// view calls this once its frame is set up, before the model draws.
void StartSceneDraw();
