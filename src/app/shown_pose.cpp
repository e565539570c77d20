/*
 * Moves a pose between the widgets and a Pose value, pairing slider i with controls[i] in both
 * directions.
 */
#include "app/shown_pose.h"

#include "app/modeler_application.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

Pose ShownPose(const ModelerView& view) {
  Pose pose;
  pose.camera = view.camera->Placement();
  ModelerApplication* app = ModelerApplication::Get();
  for (int i = 0; i < FigureControlCount; i++) pose.controls[i] = app->ControlValue(i);
  return pose;
}

void ShowPose(const Pose& pose, ModelerView* view) {
  view->camera->Place(pose.camera);
  ModelerApplication* app = ModelerApplication::Get();
  for (int i = 0; i < FigureControlCount; i++) {
    // The comparison is exact, so sliders already at the pose's value get no SetValue call.
    if (pose.controls[i] != app->ControlValue(i)) app->SetValue(i, pose.controls[i]);
  }
}
