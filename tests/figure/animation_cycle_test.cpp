// The animation cycle as a pure function of the Animation value, and when a draw runs it;
// no window and no OpenGL. What the modeler's sliders show of it is animation_cycle_gltest's.
#include "figure/animation_cycle.h"

#include <gtest/gtest.h>

#include "figure/pose.h"

namespace {

TEST(AnimationCycle, GivesTheNineJointsInTheirOrderFromAnimationAlone) {
  const AnimatedJoints joints = AnimationCycle(0.1);
  const FigureControl order[AnimatedJointCount] = {RightLowerArmX, RightUpperArmX, TorsoTwist,
                                                   LeftLowerArmX,  LeftUpperArmY,  LeftUpperLegX,
                                                   LeftLowerLegX,  NeckTwist,      NeckHeight};
  const double values[AnimatedJointCount] = {36, 0, -9, 18, 0, 18, 0, 85.59508744, 3.618034089};
  for (int i = 0; i < AnimatedJointCount; i++) {
    EXPECT_EQ(joints[i].control, order[i]);
    EXPECT_NEAR(joints[i].value, values[i], 1e-7) << order[i];
  }
  const AnimatedJoints again = AnimationCycle(0.1);
  for (int i = 0; i < AnimatedJointCount; i++) EXPECT_EQ(again[i].value, joints[i].value);
}

TEST(AnimationCycle, AnAnimationFarOutOfRangeStopsAtThePoseLimit) {
  // 360 t passes a million, 90 t does not yet; the neck's sine and cosine never do.
  const AnimatedJoints joints = AnimationCycle(5000);
  EXPECT_EQ(joints[0].value, -PoseNumberLimit);  // 90 - 360 (t - 0.75)
  EXPECT_EQ(joints[2].value, -450000);           // -90 t
  EXPECT_EQ(joints[4].value, 449955);            // 90 (t - 0.5)
  EXPECT_LE(std::abs(joints[7].value), 90);
}

TEST(AnimationCycle, ADrawRunsItOnlyWhenAnimationHasChanged) {
  Pose pose = StartingPose();
  double lastAnimation = pose.controls[Animation];
  EXPECT_FALSE(AnimationChanged(pose.controls[Animation], &lastAnimation));
  pose.controls[NeckHeight] = 2.5;
  pose.controls[Animation] = 0.5;
  ASSERT_TRUE(AnimationChanged(pose.controls[Animation], &lastAnimation));
  EXPECT_EQ(lastAnimation, 0.5);
  SetJoints(AnimationCycle(0.5), &pose);
  EXPECT_NEAR(pose.controls[NeckHeight], 5, 1e-6);
  EXPECT_FALSE(AnimationChanged(pose.controls[Animation], &lastAnimation));
}

}  // namespace
