// Where the figure's joints (figure/figure_joints.h) are in a picture of it: for each, its
// place in the model's space, its pixel and depth in the picture that the same scene draws,
// and whether the picture shows it, as COCO's keypoints flag it.
#pragma once

#include "figure/figure_joints.h"

class FigureScene;

// Draws the scene once in the current OpenGL context, its buffer at least the scene's size,
// and tells where each joint is in that picture. The scene's pose is as after any draw: the
// cycle may have set its nine joints.
PictureJoints JointsInPicture(FigureScene* scene);
