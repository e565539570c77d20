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

// COCO's visibility flags.
enum class JointVisibility : int {
  Outside = 0,  // not in the picture (COCO: not labelled, x and y still given here)
  Hidden = 1,   // in the picture, behind something drawn in front of it
  Visible = 2,
};

struct PictureJoint {
  JointPoint model;  // in the model's space, as the glTF and OBJ files place the figure
  // In the picture's pixels, x to the right and y down from the top left corner of the
  // top row, a pixel's centre at .5; the pixel holding it is (floor x, floor y).
  double x;
  double y;
  // Distance in front of the eye along the view's axis, in model units.
  double depth;
  JointVisibility visibility;
};

using PictureJoints = std::array<PictureJoint, FigureJointCount>;
