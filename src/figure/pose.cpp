#include "figure/pose.h"

Pose StartingPose() {
  Pose pose;
  pose.camera = StartingPlacement;
  // The table's floats, widened as they are where they reach a slider.
  for (int i = 0; i < FigureControlCount; i++) pose.controls[i] = FigureControls[i].value;
  return pose;
}
