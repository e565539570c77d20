#include "formats/scene_capture.h"

#include <GL/gl.h>

#include "draw/draw_settings.h"
#include "formats/scene_transform.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

class Recorder : public SceneSink {
 public:
  explicit Recorder(std::vector<ScenePrimitive>* primitives) : primitives_(primitives) {}
  void Take(const ScenePrimitive& primitive) override { primitives_->push_back(primitive); }

 private:
  std::vector<ScenePrimitive>* primitives_;
};

// The view transform the camera multiplies onto the identity, as the view's draw does.
void ViewTransform(OrbitCamera* camera, double out[16]) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  camera->ApplyView();
  glGetDoublev(GL_MODELVIEW_MATRIX, out);
  glPopMatrix();
}

}  // namespace

CapturedScene CaptureScene(ModelerView* view) {
  CapturedScene scene;
  scene.aspect = view->w() > 0 && view->h() > 0 ? static_cast<double>(view->w()) / view->h() : 1;
  double viewTransform[16];
  ViewTransform(view->camera, viewTransform);
  if (!InvertMatrix(viewTransform, scene.camera)) {
    for (int k = 0; k < 16; k++) scene.camera[k] = k % 5 == 0 ? 1 : 0;
  }

  // Drawn from a camera at the origin looking down -z with +y up, whose view transform is
  // exactly the identity: the matrices the primitives hand over are then the model's own,
  // free of the rounding that taking the real view back out of them would add.
  OrbitCamera neutral;
  neutral.elevation = 0;
  neutral.azimuth = 0;
  neutral.dolly = 1;
  neutral.target = {0, 0, -1};
  neutral.UpdateFrame();
  OrbitCamera* camera = view->camera;
  view->camera = &neutral;
  Recorder recorder(&scene.primitives);
  DrawSettings* settings = DrawSettings::Get();
  SceneSink* previous = settings->sceneSink;
  settings->sceneSink = &recorder;
  view->draw();
  settings->sceneSink = previous;
  view->camera = camera;
  return scene;
}
