// The pose the modeler shows, whose values live in the widgets: the camera of the model
// window's view and the application's sliders. Built from them when a pose is needed, and
// given back to them; the application keeps no copy.
#pragma once

#include "figure/pose.h"

class ModelerView;

// The view's camera placement and the value of every slider.
Pose ShownPose(const ModelerView& view);

// Shows pose: the view's camera takes its placement (eye and up follow at the next draw) and
// each slider that holds another value takes the pose's through SetValue. Asks for no
// redraw.
void ShowPose(const Pose& pose, ModelerView* view);
