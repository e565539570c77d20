/*
 * Runs one draw with a recording sink installed, so each primitive and the view are copied into a
 * CapturedScene that is returned by value.
 */
#include "draw/scene_capture.h"

#include "draw/scene_transform.h"

namespace {

class Recorder : public SceneSink {
 public:
  explicit Recorder(CapturedScene* scene) : scene_(scene) {}
  void TakeView(const SceneView& view) override { scene_->view = view; }
  void Take(const ScenePrimitive& primitive) override { scene_->primitives.push_back(primitive); }

 private:
  CapturedScene* scene_;
};

}  // namespace

CapturedScene CaptureScene(const double viewTransform[16], double aspect,
                           const std::function<void()>& draw) {
  CapturedScene scene = {};
  scene.aspect = aspect;
  if (!InvertMatrix(viewTransform, scene.camera)) {
    // InvertMatrix leaves the camera untouched on failure, so the identity stands in: indices 0,
    // 5, 10 and 15 are the diagonal.
    for (int k = 0; k < 16; k++) scene.camera[k] = k % 5 == 0 ? 1 : 0;
  }
  Recorder recorder(&scene);
  const SceneSinkScope scope(&recorder);
  draw();
  return scene;
}
