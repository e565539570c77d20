#include "figure/figure_drawing.h"

#include <GL/gl.h>

#include "draw/draw_settings.h"
#include "draw/primitives.h"
#include "figure/pose.h"

// Matrix-stack contract: DrawTorso and DrawPelvis push nothing and leave their turns on
// the matrix. DrawNeckAndHead, DrawArm and DrawLeg each pop one matrix more than they
// push, so their last pop restores the matrix Draw() pushed just before calling them.
// A whole draw makes 31 pushes and 31 pops and ends on the camera frame.

namespace {

void Colour(float a1, float a2, float a3, float d1, float d2, float d3) {
  SetAmbient(a1, a2, a3);
  SetDiffuse(d1, d2, d3);
}

void PopTimes(int count) {
  for (int i = 0; i < count; i++) glPopMatrix();
}

class FigureDrawing {
 public:
  FigureDrawing(const Pose& pose, const FigureProportions& proportions)
      : pose_(pose), p_(proportions) {}

  void Draw() {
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
    glTranslated(-2, 0, p_.torsoLength - p_.shoulderDrop);
    glRotated(-90, 0, 1, 0);
    DrawArm(true);

    glPushMatrix();
    glTranslated(2, 0, p_.torsoLength - p_.shoulderDrop);
    glRotated(90, 0, 1, 0);
    DrawArm(false);

    glPushMatrix();
    DrawPelvis();

    glPushMatrix();
    glTranslated(-0.75 * p_.hipWidth, 0, 0.5 * p_.torsoLength);
    DrawLeg(true);

    glPushMatrix();
    glTranslated(0.75 * p_.hipWidth, 0, 0.5 * p_.torsoLength);
    DrawLeg(false);

    glPopMatrix();  // back to the torso frame
    glPopMatrix();  // back to the camera frame
  }

 private:
  double Value(FigureControl control) const { return pose_.controls[control]; }

  void DrawTorso() {
    glRotated(-90, 1, 0, 0);
    glRotated(Value(TorsoTwist), 0, 0, 1);
    EmitCone(p_.torsoLength, 1.2, 2.0);
  }

  void DrawNeckAndHead() {
    glTranslated(0, 0, p_.torsoLength);
    EmitCone(0.5, 2.0, 1.5);  // shoulder cap

    glPushMatrix();
    glTranslated(0, 0, 0.5);
    glRotated(Value(NeckTwist), 0, 0, 1);
    EmitCone(Value(NeckHeight) * p_.neckScale, 0.8, 0.5);

    glPushMatrix();
    glTranslated(0, 0, Value(NeckHeight) * p_.neckScale);  // the head frame, centred on the head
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

  void DrawArm(bool left) {
    EmitSphere(0.8);  // shoulder ball

    // Negating the right arm's Y and lower-arm turns mirrors it about the body's middle.
    glPushMatrix();
    glRotated(Value(left ? LeftUpperArmX : RightUpperArmX), 1, 0, 0);
    glRotated(left ? Value(LeftUpperArmY) : -Value(RightUpperArmY), 0, 1, 0);
    EmitCone(p_.upperArmLength, p_.upperArmRadius, p_.upperArmRadius);

    glPushMatrix();
    glTranslated(0, 0, p_.upperArmLength);
    EmitSphere(p_.elbowRadius);

    glPushMatrix();
    glRotated(left ? Value(LeftLowerArmX) : -Value(RightLowerArmX), 0, 1, 0);
    EmitCone(p_.lowerArmLength, p_.lowerArmRadius, p_.lowerArmRadius);

    glPushMatrix();
    glTranslated(-0.5 * p_.lowerArmRadius - 0.5 * p_.handThickness, -0.5 * p_.lowerArmRadius,
                 p_.lowerArmLength);
    EmitBox(2 * p_.handThickness, p_.handThickness, p_.handLength);  // palm

    glPushMatrix();
    glTranslated(p_.handThickness, 0.05, 0);
    glRotated(left ? 45 : -45, 0, 1, 0);
    EmitBox(0.15, 0.15, 0.8);  // thumb

    PopTimes(6);
  }

  void DrawPelvis() {
    // The half turn reverses the sense of the twist, cancelling the torso's: the pelvis
    // and legs keep facing forward whatever the torso does.
    glRotated(180, 1, 0, 0);
    glRotated(Value(TorsoTwist), 0, 0, 1);
    EmitCone(0.5 * p_.torsoLength, 1.2, 1.8);
  }

  void DrawLeg(bool left) {
    glRotated(-Value(left ? LeftUpperLegX : RightUpperLegX), 1, 0, 0);
    EmitCone(p_.upperLegLength, p_.upperLegRadius, p_.upperLegRadius);  // thigh

    // The knee lies across the leg and does not turn with the shin.
    glPushMatrix();
    glTranslated(0.5 * p_.kneeLength, 0, p_.upperLegLength);
    glRotated(-90, 0, 1, 0);
    EmitCone(p_.kneeLength, p_.kneeRadius, p_.kneeRadius);
    glPopMatrix();

    glPushMatrix();
    glTranslated(0, 0, p_.upperLegLength);
    glRotated(Value(left ? LeftLowerLegX : RightLowerLegX), 1, 0, 0);
    EmitCone(p_.lowerLegLength, p_.lowerLegRadius, p_.lowerLegRadius);  // shin

    glPushMatrix();
    glTranslated(-0.5 * p_.footWidth, -p_.lowerLegRadius, p_.lowerLegLength);
    EmitBox(p_.footWidth, p_.footLength, 0.5);  // foot

    PopTimes(3);
  }

  const Pose& pose_;
  const FigureProportions& p_;
};

}  // namespace

void DrawFigure(const Pose& pose, const FigureProportions& proportions) {
  FigureDrawing(pose, proportions).Draw();
}
