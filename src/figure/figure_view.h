// The jointed figure on its ground slab: the model this program shows.
#pragma once

#include "view/modeler_view.h"

class FigureView : public ModelerView {
 public:
  // Needs the application's controls to exist: it reads the Animation control.
  FigureView(int x, int y, int w, int h, const char* label);

  // Prepares the frame, runs the animation cycle, then draws the slab and the figure.
  void draw() override;

  // Proportions, in model units.
  double torsoLength;
  double hipWidth;
  double neckScale;  // neck length per unit of the Neck Height control
  double upperArmLength;
  double upperArmRadius;
  double lowerArmLength;
  double lowerArmRadius;
  double handThickness;
  double handLength;
  double upperLegLength;
  double upperLegRadius;
  double lowerLegLength;
  double lowerLegRadius;
  double footWidth;
  double footLength;
  double kneeLength;
  double kneeRadius;
  double shoulderDrop;
  double elbowRadius;
  // The Animation value seen at the last draw that ran the cycle.
  double lastAnimation;

 private:
  // When Animation has changed, rewrites the nine animated joints from it.
  void RunAnimationCycle();
  // Each of these leaves its own frame behind; see the matrix-stack notes in the .cpp.
  void DrawTorso();
  void DrawPelvis();
  void DrawNeckAndHead();
  void DrawArm(bool left);
  void DrawLeg(bool left);
};

// The figure's view factory.
ModelerView* MakeFigureView(int x, int y, int w, int h, const char* label);
