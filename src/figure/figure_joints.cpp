#include "figure/figure_joints.h"

#include "figure/figure_drawing.h"

namespace {

const FigureProportions Proportions;
const double WristAlongLowerArm = Proportions.lowerArmLength;
const double AnkleAlongLowerLeg = Proportions.lowerLegLength;

}  // namespace

// The primitives are those of figure_drawing.cpp's walk: 3 the neck, 4 the head, 10 and 16
// the shoulder balls, 13 and 19 the lower arms (their origin the elbow, their end the
// wrist, where the palm starts), 22 the pelvis, 23 and 27 the thighs (their origin the hip),
// 25 and 29 the shins (their origin the knee, their end the ankle, where the foot sits).
// A radius reaches past what juts out of the part: the eyes, mouth and hat of the head, the
// torso's top and the shoulder cap round the shoulder balls.
// clang-format off
const FigureJoint FigureJoints[FigureJointCount] = {
    // name            primitive  point                          radius
    {"root",           22,        {0, 0, 0},                     1.8},
    {"neck",           3,         {0, 0, 0},                     0.8},
    {"head",           4,         {0, 0, 0},                     1.7},
    {"left_shoulder",  10,        {0, 0, 0},                     1.3},
    {"left_elbow",     13,        {0, 0, 0},                     0.55},
    {"left_wrist",     13,        {0, 0, WristAlongLowerArm},    0.45},
    {"right_shoulder", 16,        {0, 0, 0},                     1.3},
    {"right_elbow",    19,        {0, 0, 0},                     0.55},
    {"right_wrist",    19,        {0, 0, WristAlongLowerArm},    0.45},
    {"left_hip",       23,        {0, 0, 0},                     1.8},
    {"left_knee",      25,        {0, 0, 0},                     0.7},
    {"left_ankle",     25,        {0, 0, AnkleAlongLowerLeg},    0.55},
    {"right_hip",      27,        {0, 0, 0},                     1.8},
    {"right_knee",     29,        {0, 0, 0},                     0.7},
    {"right_ankle",    29,        {0, 0, AnkleAlongLowerLeg},    0.55},
};
// clang-format on

std::array<JointPoint, FigureJointCount> JointPositions(const CapturedScene& scene) {
  std::array<JointPoint, FigureJointCount> positions{};
  for (int j = 0; j < FigureJointCount; j++) {
    const FigureJoint& joint = FigureJoints[j];
    const double* m = scene.primitives[static_cast<std::size_t>(joint.primitive)].modelview;
    const double* p = joint.point;
    // Column-major, as OpenGL keeps its matrices.
    for (int row = 0; row < 3; row++) {
      positions[j][row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    }
  }
  return positions;
}
