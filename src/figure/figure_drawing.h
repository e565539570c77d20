// The jointed figure on its ground slab, drawn in a pose: a hierarchy of OpenGL matrix
// operations and the primitives of draw/, which draw or, while a scene is being written,
// hand themselves to it. The camera is not drawn: the frame is set up before.
#pragma once

struct Pose;

// The figure's proportions, in model units. They never change: every size of the figure not
// listed here is a fixed number of its drawing steps.
struct FigureProportions {
  double torsoLength = 3.0;
  double hipWidth = 1.0;
  double neckScale = 1.5;  // neck length per unit of the Neck Height control
  double upperArmLength = 3.0;
  double upperArmRadius = 0.4;
  double lowerArmLength = 2.0;
  double lowerArmRadius = 0.3;
  double handThickness = 0.3;
  double handLength = 1.0;
  double upperLegLength = 3.0;
  double upperLegRadius = 0.5;
  double lowerLegLength = 2.0;
  double lowerLegRadius = 0.4;
  double footWidth = 1.0;
  double footLength = 2.0;
  double kneeLength = 1.0;
  double kneeRadius = 2.0 / 3.0;
  double shoulderDrop = 8.0 / 15.0;
  double elbowRadius = 8.0 / 15.0;
};

// Draws the slab and the figure with the pose's control values as they are (the animation
// cycle is the caller's), from the current modelview matrix, the camera frame: 31
// primitives, 31 pushes and 31 pops, and the modelview matrix is left as it was found.
void DrawFigure(const Pose& pose, const FigureProportions& proportions);
