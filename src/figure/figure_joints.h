// The figure's named joints, for a picture's keypoints: each a point of the frame one
// primitive of the drawing is drawn in, so it moves exactly as that part of the figure
// moves. The joints of the mesh formats' nodes will not do: there is no wrist, hip, ankle or
// root node among them, and the origins of the hand, knee and foot nodes are box corners.
#pragma once

#include <array>

#include "draw/scene_capture.h"

struct FigureJoint {
  const char* name;
  // The primitive, counted from 0 in drawing order (figure_nodes.cpp), whose frame holds it.
  int primitive;
  // The point in that frame.
  double point[3];
  // How far the part around the joint reaches from it: something drawn in front of the
  // joint hides it only when it is nearer the eye than that.
  double radius;
};

const int FigureJointCount = 15;
extern const FigureJoint FigureJoints[FigureJointCount];

using JointPoint = std::array<double, 3>;

// Where each joint of FigureJoints lies in the model's space in a captured draw of the
// figure (FigureScene::Capture).
std::array<JointPoint, FigureJointCount> JointPositions(const CapturedScene& scene);
