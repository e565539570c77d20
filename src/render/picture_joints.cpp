#include "render/picture_joints.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "draw/scene_sink.h"
#include "figure/figure_scene.h"

namespace {

// Column-major 4x4 times (x, y, z, w).
std::array<double, 4> Transform(const double m[16], const std::array<double, 4>& v) {
  std::array<double, 4> out{};
  for (int row = 0; row < 4; row++) {
    out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  }
  return out;
}

// The distance in front of the eye of a depth buffer value, through the view's lens.
double EyeDistance(double bufferDepth) {
  const double n = ViewNearPlane;
  const double f = ViewFarPlane;
  const double ndc = 2 * bufferDepth - 1;
  return 2 * f * n / ((f + n) - ndc * (f - n));
}

}  // namespace

PictureJoints JointsInPicture(FigureScene* scene) {
  // The capture runs the cycle as a draw would, so the joints are those of the picture.
  const CapturedScene captured = scene->Capture();
  const std::array<JointPoint, FigureJointCount> model = JointPositions(captured);
  scene->Draw();
  // After a draw the modelview matrix is the view transform again (figure_drawing.h).
  double view[16];
  double projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, view);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const int width = scene->width();
  const int height = scene->height();
  std::vector<float> depths(static_cast<std::size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());

  PictureJoints joints{};
  for (int j = 0; j < FigureJointCount; j++) {
    PictureJoint& joint = joints[j];
    joint.model = model[j];
    const std::array<double, 4> eye = Transform(view, {model[j][0], model[j][1], model[j][2], 1});
    const std::array<double, 4> clip = Transform(projection, eye);
    joint.depth = -eye[2];
    const double w = clip[3] != 0 ? clip[3] : 1e-300;
    joint.x = (clip[0] / w + 1) / 2 * width;
    // Window y counts up from the bottom row; the picture's rows go down from the top.
    joint.y = height - (clip[1] / w + 1) / 2 * height;
    const bool inside = joint.depth > ViewNearPlane && joint.depth < ViewFarPlane && joint.x >= 0 &&
                        joint.x < width && joint.y >= 0 && joint.y < height;
    if (!inside) {
      joint.visibility = JointVisibility::Outside;
      continue;
    }
    const int column = static_cast<int>(std::floor(joint.x));
    const int row = height - 1 - static_cast<int>(std::floor(joint.y));
    const double nearest = EyeDistance(depths[static_cast<std::size_t>(row) * width + column]);
    joint.visibility = nearest < joint.depth - FigureJoints[j].radius ? JointVisibility::Hidden
                                                                      : JointVisibility::Visible;
  }
  return joints;
}
