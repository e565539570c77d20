#include "figure/animation_cycle.h"

#include <algorithm>
#include <cmath>

#include "figure/pose.h"

namespace {

// The neck's frequencies are 4 pi and 6 pi built from pi rounded to single precision.
// These exact constants define the animated neck values; a double pi would shift them.
const double SinglePrecisionPi = 3.14159265358979f;
const double FourPi = 4 * SinglePrecisionPi;
const double SixPi = 6 * SinglePrecisionPi;

JointValue Joint(FigureControl control, double value) {
  return {control, std::max<double>(-PoseNumberLimit, std::min<double>(PoseNumberLimit, value))};
}

}  // namespace

AnimatedJoints AnimationCycle(double t) {
  // One joint a line, every comparison a strict less-than.
  // clang-format off
  return {
      Joint(RightLowerArmX, t < 0.25 ? 360 * t : t < 0.75 ? 90 : 90 - 360 * (t - 0.75)),
      Joint(RightUpperArmX, t < 0.25 ? 0 : t < 0.5 ? 360 * (t - 0.25) : 90),
      Joint(TorsoTwist,     -90 * t),
      Joint(LeftLowerArmX,  t < 0.5 ? 180 * t : 90),
      Joint(LeftUpperArmY,  t < 0.5 ? 0 : 90 * (t - 0.5)),
      Joint(LeftUpperLegX,  t < 0.5 ? 180 * t : 90),
      Joint(LeftLowerLegX,  t < 0.5 ? 0 : 90 * (t - 0.5)),
      Joint(NeckTwist,      90 * std::sin(FourPi * t)),
      Joint(NeckHeight,     3 - 2 * std::cos(SixPi * t)),
  };
  // clang-format on
}

bool AnimationChanged(double t, double* lastAnimation) {
  if (t == *lastAnimation) return false;
  *lastAnimation = t;
  return true;
}

void SetJoints(const AnimatedJoints& joints, Pose* pose) {
  for (const JointValue& joint : joints) pose->controls[joint.control] = joint.value;
}
