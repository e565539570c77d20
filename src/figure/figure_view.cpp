#include "figure/figure_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "app/figure_control.h"
#include "app/modeler_application.h"
#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "formats/position_reader.h"

// Matrix-stack contract: DrawTorso and DrawPelvis push nothing and leave their turns on
// the matrix. DrawNeckAndHead, DrawArm and DrawLeg each pop one matrix more than they
// push, so their last pop restores the matrix draw() pushed just before calling them.
// A whole draw makes 31 pushes and 31 pops and ends on the camera frame.

namespace {

double Value(FigureControl control) {
  return ModelerApplication::Get()->ControlValue(control);
}

// The cycle turns an "Animation" value far out of its range (one a position file gave) into
// joint angles 360 times as large; they stop at the pose limit, so that the pose can still be
// saved and read back. Within [-2777, 2777] nothing changes.
void SetJoint(FigureControl control, double value) {
  ModelerApplication::Get()->SetValue(
      control, std::max<double>(-PoseNumberLimit, std::min<double>(PoseNumberLimit, value)));
}

void Colour(float a1, float a2, float a3, float d1, float d2, float d3) {
  SetAmbient(a1, a2, a3);
  SetDiffuse(d1, d2, d3);
}

void PopTimes(int count) {
  for (int i = 0; i < count; i++) glPopMatrix();
}

// The neck's frequencies are 4 pi and 6 pi built from pi rounded to single precision.
// These exact constants define the animated neck values; a double pi would shift them.
const double SinglePrecisionPi = 3.14159265358979f;
const double FourPi = 4 * SinglePrecisionPi;
const double SixPi = 6 * SinglePrecisionPi;

}  // namespace

FigureView::FigureView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label),
      torsoLength(3.0),
      hipWidth(1.0),
      neckScale(1.5),
      upperArmLength(3.0),
      upperArmRadius(0.4),
      lowerArmLength(2.0),
      lowerArmRadius(0.3),
      handThickness(0.3),
      handLength(1.0),
      upperLegLength(3.0),
      upperLegRadius(0.5),
      lowerLegLength(2.0),
      lowerLegRadius(0.4),
      footWidth(1.0),
      footLength(2.0),
      kneeLength(1.0),
      kneeRadius(2.0 / 3.0),
      shoulderDrop(8.0 / 15.0),
      elbowRadius(8.0 / 15.0),
      lastAnimation(Value(Animation)) {}

ModelerView* MakeFigureView(int x, int y, int w, int h, const char* label) {
  return new FigureView(x, y, w, h, label);
}

void FigureView::draw() {
  ModelerView::draw();
  RunAnimationCycle();

  // Ground slab: x and z from -30 to 30, y from -7 to -6.9 of the camera frame.
  Colour(0.1f, 0.1f, 0.1f, 0, 1, 0.5f);
  glPushMatrix();
  glTranslated(-30, -7, -30);
  EmitBox(60, 0.1, 60);
  glPopMatrix();

  Colour(0.1f, 0.1f, 0.1f, 1, 1, 1);
  glPushMatrix();
  DrawTorso();

  glPushMatrix();
  DrawNeckAndHead();

  glPushMatrix();
  glTranslated(-2, 0, torsoLength - shoulderDrop);
  glRotated(-90, 0, 1, 0);
  DrawArm(true);

  glPushMatrix();
  glTranslated(2, 0, torsoLength - shoulderDrop);
  glRotated(90, 0, 1, 0);
  DrawArm(false);

  glPushMatrix();
  DrawPelvis();

  glPushMatrix();
  glTranslated(-0.75 * hipWidth, 0, 0.5 * torsoLength);
  DrawLeg(true);

  glPushMatrix();
  glTranslated(0.75 * hipWidth, 0, 0.5 * torsoLength);
  DrawLeg(false);

  glPopMatrix();  // back to the torso frame
  glPopMatrix();  // back to the camera frame
}

void FigureView::RunAnimationCycle() {
  const double t = Value(Animation);
  if (t == lastAnimation) return;
  lastAnimation = t;

  SetJoint(RightLowerArmX, t < 0.25 ? 360 * t : t < 0.75 ? 90 : 90 - 360 * (t - 0.75));
  SetJoint(RightUpperArmX, t < 0.25 ? 0 : t < 0.5 ? 360 * (t - 0.25) : 90);
  SetJoint(TorsoTwist, -90 * t);
  SetJoint(LeftLowerArmX, t < 0.5 ? 180 * t : 90);
  SetJoint(LeftUpperArmY, t < 0.5 ? 0 : 90 * (t - 0.5));
  SetJoint(LeftUpperLegX, t < 0.5 ? 180 * t : 90);
  SetJoint(LeftLowerLegX, t < 0.5 ? 0 : 90 * (t - 0.5));
  SetJoint(NeckTwist, 90 * std::sin(FourPi * t));
  SetJoint(NeckHeight, 3 - 2 * std::cos(SixPi * t));
}

void FigureView::DrawTorso() {
  glRotated(-90, 1, 0, 0);
  glRotated(Value(TorsoTwist), 0, 0, 1);
  EmitCone(torsoLength, 1.2, 2.0);
}

void FigureView::DrawNeckAndHead() {
  glTranslated(0, 0, torsoLength);
  EmitCone(0.5, 2.0, 1.5);  // shoulder cap

  glPushMatrix();
  glTranslated(0, 0, 0.5);
  glRotated(Value(NeckTwist), 0, 0, 1);
  EmitCone(Value(NeckHeight) * neckScale, 0.8, 0.5);

  glPushMatrix();
  glTranslated(0, 0, Value(NeckHeight) * neckScale);  // the head frame, centred on the head
  EmitSphere(1.2);

  glPushMatrix();
  glTranslated(0, 0, 1.2);
  EmitCone(0.3, 0.2, 0.2);  // post on top of the head
  Colour(1, 1, 1, 1, 0, 0.5f);
  glPushMatrix();
  glTranslated(0, 0, -0.5);
  glRotated(90, 1, 0, 0);
  EmitPyramid(0.8, 2.0);  // hat, apex up the head frame's +z
  PopTimes(2);            // back to the head frame

  Colour(0.5f, 0, 0, 1, 0, 0);
  glPushMatrix();
  glRotated(20, 0, 0, -1);
  glRotated(10, -1, 0, 0);
  glTranslated(0, -1.2, 0);
  EmitSphere(0.25);
  glPopMatrix();

  glPushMatrix();
  glRotated(20, 0, 0, 1);
  glRotated(10, -1, 0, 0);
  glTranslated(0, -1.2, 0);
  EmitSphere(0.25);
  glPopMatrix();

  // The body colour again; it stays for the arms, pelvis and legs.
  Colour(0.1f, 0.1f, 0.1f, 1, 1, 1);
  glPushMatrix();
  glRotated(20, 1, 0, 0);
  glTranslated(-0.4, -1.3, -0.125);
  EmitBox(0.8, 0.1, 0.25);  // mouth

  PopTimes(4);
}

void FigureView::DrawArm(bool left) {
  EmitSphere(0.8);  // shoulder ball

  // Negating the right arm's Y and lower-arm turns mirrors it about the body's middle.
  glPushMatrix();
  glRotated(Value(left ? LeftUpperArmX : RightUpperArmX), 1, 0, 0);
  glRotated(left ? Value(LeftUpperArmY) : -Value(RightUpperArmY), 0, 1, 0);
  EmitCone(upperArmLength, upperArmRadius, upperArmRadius);

  glPushMatrix();
  glTranslated(0, 0, upperArmLength);
  EmitSphere(elbowRadius);

  glPushMatrix();
  glRotated(left ? Value(LeftLowerArmX) : -Value(RightLowerArmX), 0, 1, 0);
  EmitCone(lowerArmLength, lowerArmRadius, lowerArmRadius);

  glPushMatrix();
  glTranslated(-0.5 * lowerArmRadius - 0.5 * handThickness, -0.5 * lowerArmRadius, lowerArmLength);
  EmitBox(2 * handThickness, handThickness, handLength);  // palm

  glPushMatrix();
  glTranslated(handThickness, 0.05, 0);
  glRotated(left ? 45 : -45, 0, 1, 0);
  EmitBox(0.15, 0.15, 0.8);  // thumb

  PopTimes(6);
}

void FigureView::DrawPelvis() {
  // The half turn reverses the sense of the twist, cancelling the torso's: the pelvis
  // and legs keep facing forward whatever the torso does.
  glRotated(180, 1, 0, 0);
  glRotated(Value(TorsoTwist), 0, 0, 1);
  EmitCone(0.5 * torsoLength, 1.2, 1.8);
}

void FigureView::DrawLeg(bool left) {
  glRotated(-Value(left ? LeftUpperLegX : RightUpperLegX), 1, 0, 0);
  EmitCone(upperLegLength, upperLegRadius, upperLegRadius);  // thigh

  // The knee lies across the leg and does not turn with the shin.
  glPushMatrix();
  glTranslated(0.5 * kneeLength, 0, upperLegLength);
  glRotated(-90, 0, 1, 0);
  EmitCone(kneeLength, kneeRadius, kneeRadius);
  glPopMatrix();

  glPushMatrix();
  glTranslated(0, 0, upperLegLength);
  glRotated(Value(left ? LeftLowerLegX : RightLowerLegX), 1, 0, 0);
  EmitCone(lowerLegLength, lowerLegRadius, lowerLegRadius);  // shin

  glPushMatrix();
  glTranslated(-0.5 * footWidth, -lowerLegRadius, lowerLegLength);
  EmitBox(footWidth, footLength, 0.5);  // foot

  PopTimes(3);
}
