// A pose: where the camera stands and the value of each of the figure's controls. A plain
// value that can be copied, compared, saved and drawn without any widget; the modeler keeps
// its values in its sliders and builds a pose from them when it needs one.
#pragma once

#include "figure/figure_control.h"
#include "view/camera_placement.h"

struct Pose {
  CameraPlacement camera;
  // Indexed by FigureControl: joint angles in degrees, the neck's height, and Animation.
  double controls[FigureControlCount];
};

// The pose at start: the camera's starting placement and every control's starting value.
Pose StartingPose();
