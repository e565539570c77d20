/*
 * Fills the caller's table with the range, step and starting value of each figure control. Records
 * are placed by enumerator, so the index that later reads a slider is also the index of its
 * record.
 */
#include "app/figure_control.h"

#include "app/control_spec.h"

// A control added to the enum needs its own assignment here; without one its slot keeps what the
// caller left in it.
void FillFigureControls(ControlSpec table[FigureControlCount]) {
  // StepDecimals gives 3 for this step, so the number box reads 0.000 to 1.000.
  table[Animation] = ControlSpec("Animation", 0, 1, 0.001f, 0);
  table[NeckHeight] = ControlSpec("Neck Height", 0.25f, 4, 0.1f, 1);
  table[NeckTwist] = ControlSpec("Neck Twist", -90, 90, 0.1f, 0);
  table[TorsoTwist] = ControlSpec("Torso Twist", -90, 90, 0.1f, 0);
  table[LeftUpperArmX] = ControlSpec("Left Upper Arm X-Rot", -90, 90, 0.1f, 0);
  table[LeftUpperArmY] = ControlSpec("Left Upper Arm Y-Rot", -90, 90, 0.1f, 0);
  table[LeftLowerArmX] = ControlSpec("Left Lower Arm X-Rot", 0, 90, 0.1f, 0);
  table[RightUpperArmX] = ControlSpec("Right Upper Arm X-Rot", -90, 90, 0.1f, 0);
  table[RightUpperArmY] = ControlSpec("Right Upper Arm Y-Rot", -90, 90, 0.1f, 0);
  table[RightLowerArmX] = ControlSpec("Right Lower Arm X-Rot", 0, 90, 0.1f, 0);
  table[LeftUpperLegX] = ControlSpec("Left Upper Leg X-Rot", -90, 90, 0.1f, 0);
  table[LeftLowerLegX] = ControlSpec("Left Lower Leg X-Rot", 0, 90, 0.1f, 0);
  table[RightUpperLegX] = ControlSpec("Right Upper Leg X-Rot", -90, 90, 0.1f, 0);
  table[RightLowerLegX] = ControlSpec("Right Lower Leg X-Rot", 0, 90, 0.1f, 0);
}
