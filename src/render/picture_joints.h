// Where the figure's joints (figure/figure_joints.h) are in a picture of it: for each, its
// place in the model's space, its pixel and depth in the picture that the same scene draws,
// and whether the picture shows it, as COCO's keypoints flag it.
#pragma once

#include <array>

#include "figure/figure_joints.h"

class FigureScene;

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

// Draws the scene once in the current OpenGL context, its buffer at least the scene's size,
// and tells where each joint is in that picture. The scene's pose is as after any draw: the
// cycle may have set its nine joints.
PictureJoints JointsInPicture(FigureScene* scene);
