// The figure's animation cycle: from a value of the Animation control, 0 to 1, the angles
// and the neck height of the nine joints it drives. A pure function; a draw runs it when
// Animation has changed since the last draw that ran it.
#pragma once

#include <array>

#include "figure/figure_control.h"

struct Pose;

struct JointValue {
  FigureControl control;
  double value;
};

const int AnimatedJointCount = 9;
using AnimatedJoints = std::array<JointValue, AnimatedJointCount>;

// The nine joints for Animation value t, in the order the cycle sets them: RightLowerArmX,
// RightUpperArmX, TorsoTwist, LeftLowerArmX, LeftUpperArmY, LeftUpperLegX, LeftLowerLegX,
// NeckTwist, NeckHeight. Not limited to the controls' ranges, but to PoseNumberLimit: an
// Animation value far out of its range (one a position file gave) gives angles 360 times as
// large, and they stop where a pose can still be saved and read back. Within
// [-2777, 2777] nothing is cut.
AnimatedJoints AnimationCycle(double t);

// Whether a draw runs the cycle: t, the Animation value it draws, differs from the value seen
// at the last draw that ran it, which then becomes t.
bool AnimationChanged(double t, double* lastAnimation);

// Sets the joints' values in pose.
void SetJoints(const AnimatedJoints& joints, Pose* pose);
