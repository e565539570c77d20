/*
 * Drawing and capturing both place the camera from the pose and end in DrawModel, so either one
 * can rewrite the pose's animated joints.
 */
#include "figure/figure_scene.h"

#include "figure/animation_cycle.h"
#include "view/view_frame.h"

// pose must stay declared before lastAnimation, which is initialised from it; the first draw
// therefore leaves the joints alone unless Animation was changed.
FigureScene::FigureScene(int width, int height)
    : pose(StartingPose()),
      lastAnimation(pose.controls[Animation]),
      width_(width),
      height_(height) {}

void FigureScene::Draw(const ViewTile* tile) {
  camera_.Place(pose.camera);
  SetUpViewFrame(width_, height_, true, tile, &camera_);
  DrawModel();
}

CapturedScene FigureScene::Capture() {
  camera_.Place(pose.camera);
  double viewTransform[16];
  ViewTransform(&camera_, viewTransform);
  // The cast keeps the fraction: 640 x 480 gives 1.333, not 1.
  const double aspect = width_ > 0 && height_ > 0 ? static_cast<double>(width_) / height_ : 1.0;
  // At the origin looking down -z with +y up: its view transform is exactly the identity.
  OrbitCamera neutral;
  neutral.Place({0, 0, 1, 0, {0, 0, -1}});
  return CaptureScene(viewTransform, aspect, [&] {
    // With the identity view, the captured matrices hold model placement only.
    SetUpViewFrame(width_, height_, true, nullptr, &neutral);
    DrawModel();
  });
}

void FigureScene::DrawModel() {
  if (AnimationChanged(pose.controls[Animation], &lastAnimation)) {
    SetJoints(AnimationCycle(pose.controls[Animation]), &pose);
  }
  DrawFigure(pose, proportions_);
}
