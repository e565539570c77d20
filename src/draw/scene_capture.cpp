#include "draw/scene_capture.h"

#include <GL/gl.h>

#include "draw/scene_transform.h"

namespace {

class Recorder : public SceneSink {
 public:
  explicit Recorder(std::vector<ScenePrimitive>* primitives) : primitives_(primitives) {}
  void Take(const ScenePrimitive& primitive) override { primitives_->push_back(primitive); }

 private:
  std::vector<ScenePrimitive>* primitives_;
};

}  // namespace

CapturedScene CaptureScene(const double viewTransform[16], double aspect,
                           const std::function<void()>& drawModel) {
  CapturedScene scene;
  scene.aspect = aspect;
  if (!InvertMatrix(viewTransform, scene.camera)) {
    for (int k = 0; k < 16; k++) scene.camera[k] = k % 5 == 0 ? 1 : 0;
  }

  // Drawn with a view transform of exactly the identity: the matrices the primitives hand
  // over are then the model's own, free of the rounding that taking the real view back out
  // of them would add.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  Recorder recorder(&scene.primitives);
  {
    const SceneSinkScope scope(&recorder);
    drawModel();
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(mode);
  return scene;
}
