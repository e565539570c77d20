#include "formats/scene_capture.h"

#include <GL/gl.h>

#include <cmath>

#include "draw/draw_settings.h"
#include "formats/scene_transform.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

class Recorder : public SceneSink {
 public:
  explicit Recorder(CapturedScene* scene) : scene_(scene) {}
  void Take(const ScenePrimitive& primitive) override {
    if (scene_->primitives.empty()) TakeLights();
    scene_->primitives.push_back(primitive);
  }

 private:
  // OpenGL keeps each light's position carried into eye coordinates by the modelview matrix
  // it was given with: here the neutral camera's, so they are the model's own coordinates.
  void TakeLights() {
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
      float position[4], diffuse[4];
      glGetLightfv(light, GL_POSITION, position);
      glGetLightfv(light, GL_DIFFUSE, diffuse);
      const double length = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                      position[2] * position[2]);
      if (!glIsEnabled(light) || position[3] != 0 || !(length > 0)) continue;
      CapturedScene::Light entry;
      for (int k = 0; k < 3; k++) {
        entry.toward[k] = position[k] / length;
        entry.colour[k] = diffuse[k];
      }
      scene_->lights.push_back(entry);
    }
  }

  CapturedScene* scene_;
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
  Recorder recorder(&scene);
  DrawSettings* settings = DrawSettings::Get();
  SceneSink* previous = settings->sceneSink;
  settings->sceneSink = &recorder;
  view->draw();
  settings->sceneSink = previous;
  view->camera = camera;
  return scene;
}
