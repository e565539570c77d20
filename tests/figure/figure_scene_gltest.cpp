// The figure's drawing hierarchy, seen through real draws: the matrix stack it leaves, and
// the scene export, whose entries carry each part's modelview matrix, shape and colour.
#include <FL/Fl_Value_Slider.H>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "figure/figure_control.h"
#include "formats/ray_scene.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "view/modeler_view.h"

namespace {

struct Point {
  double x, y, z;
};

// One entry of an exported scene.
struct SceneEntry {
  std::string shape;  // "sphere", "box", "cone" or "pyramid"
  double size[3];     // the three numbers of its opening line
  double matrix[16];  // column by column, as OpenGL keeps it
  double diffuse[3];
};

std::vector<SceneEntry> ParseScene(const std::string& text) {
  std::vector<SceneEntry> entries;
  size_t at = 0;
  while ((at = text.find("transform(", at)) != std::string::npos) {
    const char* p = text.c_str() + at;
    at++;
    SceneEntry entry;
    double r[16];
    int used = 0;
    if (std::sscanf(p,
                    "transform( (%lf,%lf,%lf,%lf), (%lf,%lf,%lf,%lf), (%lf,%lf,%lf,%lf), "
                    "(%lf,%lf,%lf,%lf), %n",
                    &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &r[10],
                    &r[11], &r[12], &r[13], &r[14], &r[15], &used) != 16 ||
        used == 0) {
      ADD_FAILURE() << "unreadable transform block at " << at;
      break;
    }
    // The file lists the matrix row by row.
    for (int row = 0; row < 4; row++) {
      for (int column = 0; column < 4; column++)
        entry.matrix[column * 4 + row] = r[row * 4 + column];
    }
    p += used;
    const char* lineEnd = std::strchr(p, '\n');
    if (!lineEnd) {
      ADD_FAILURE() << "scene ends inside an entry";
      break;
    }
    const std::string opening(p, lineEnd);
    int numbers = 0;
    if (opening.rfind("cone {", 0) == 0) {
      entry.shape = "cone";
      numbers = std::sscanf(p, "cone { height=%lf; bottom_radius=%lf; top_radius=%lf;",
                            &entry.size[0], &entry.size[1], &entry.size[2]);
    } else {
      numbers =
          std::sscanf(p, "scale(%lf,%lf,%lf,", &entry.size[0], &entry.size[1], &entry.size[2]);
      if (opening.find("sphere {") != std::string::npos) entry.shape = "sphere";
      if (opening.find("box {") != std::string::npos) entry.shape = "box";
      if (opening.find("undecPyramid {") != std::string::npos) entry.shape = "pyramid";
    }
    const char* diffuse = std::strstr(p, "diffuse=(");
    if (numbers != 3 || entry.shape.empty() || !diffuse ||
        std::sscanf(diffuse, "diffuse=(%lf,%lf,%lf)", &entry.diffuse[0], &entry.diffuse[1],
                    &entry.diffuse[2]) != 3) {
      ADD_FAILURE() << "unreadable entry: " << opening;
      break;
    }
    entries.push_back(entry);
  }
  return entries;
}

// Saves the view's current pose as the Save Raytracer File command does and reads it back.
std::vector<SceneEntry> ExportScene() {
  TempFolder temp;
  const std::string path = temp.Path("figure.ray");
  EXPECT_TRUE(BeginRayScene(path.c_str()));
  ModelerView* view = TestWindows()->view;
  view->make_current();
  view->draw();
  EndRayScene();
  return ParseScene(ReadFile(path));
}

// The camera's view transform, as the view's own set-up leaves it on the modelview matrix.
std::vector<double> ViewTransform() {
  ModelerView* view = TestWindows()->view;
  view->make_current();
  view->ModelerView::draw();
  std::vector<double> matrix(16);
  glGetDoublev(GL_MODELVIEW_MATRIX, matrix.data());
  return matrix;
}

Point Apply(const double m[16], Point p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Where a point of an entry's own frame lies in the camera frame: the entry's matrix holds
// the view transform (a rotation and a translation) followed by the figure's own steps.
Point InCameraFrame(const SceneEntry& entry, const std::vector<double>& view, Point local) {
  const Point q = Apply(entry.matrix, local);
  const Point d = {q.x - view[12], q.y - view[13], q.z - view[14]};
  return {view[0] * d.x + view[1] * d.y + view[2] * d.z,
          view[4] * d.x + view[5] * d.y + view[6] * d.z,
          view[8] * d.x + view[9] * d.y + view[10] * d.z};
}

// Points that pin a part down: a sphere's centre, a cylinder's two end centres, a box's
// eight corners.
std::vector<Point> KeyPoints(const SceneEntry& entry, const std::vector<double>& view) {
  std::vector<Point> local;
  if (entry.shape == "sphere") local = {{0, 0, 0}};
  if (entry.shape == "cone") local = {{0, 0, 0}, {0, 0, entry.size[0]}};
  if (entry.shape == "box") {
    for (int corner = 0; corner < 8; corner++) {
      local.push_back({corner & 1 ? entry.size[0] : 0, corner & 2 ? entry.size[1] : 0,
                       corner & 4 ? entry.size[2] : 0});
    }
  }
  std::vector<Point> points;
  for (const Point& p : local) points.push_back(InCameraFrame(entry, view, p));
  return points;
}

bool Near(Point a, Point b) {
  return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 && std::fabs(a.z - b.z) < 1e-4;
}

double LargestDifference(const SceneEntry& a, const SceneEntry& b) {
  double largest = 0;
  for (int i = 0; i < 16; i++) largest = std::fmax(largest, std::fabs(a.matrix[i] - b.matrix[i]));
  return largest;
}

// Entry indices of the export, in drawing order.
enum Part {
  Slab = 0,
  Torso = 1,
  Head = 4,
  FirstEye = 7,
  Mouth = 9,
  LeftArm = 10,   // shoulder ball, upper arm, elbow, lower arm, palm, thumb
  RightArm = 16,  // the same six
  Pelvis = 22,
  LeftLeg = 23,   // thigh, knee, shin, foot
  RightLeg = 27,  // the same four
  PartCount = 31,
};

TEST(FigureScene, DrawLeavesTheMatrixAndStackDepthOfTheViewSetUp) {
  StartTestApplication();
  MoveSlider(Animation, 0.37);
  MoveSlider(RightUpperArmY, -40);
  ModelerView* view = TestWindows()->view;
  view->make_current();
  while (glGetError() != GL_NO_ERROR) {
  }

  view->ModelerView::draw();
  GLdouble setUp[16];
  GLint setUpDepth = 0;
  glGetDoublev(GL_MODELVIEW_MATRIX, setUp);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &setUpDepth);

  view->draw();
  GLdouble after[16];
  GLint afterDepth = 0;
  GLint mode = 0;
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &afterDepth);
  glGetIntegerv(GL_MATRIX_MODE, &mode);

  for (int i = 0; i < 16; i++) EXPECT_EQ(after[i], setUp[i]) << "element " << i;
  EXPECT_EQ(afterDepth, setUpDepth);
  EXPECT_EQ(mode, GL_MODELVIEW);
  // A stack overflow or underflow on the way would have left an error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FigureScene, DefaultPoseExportsThe31PartsInDrawingOrder) {
  StartTestApplication();
  const double ground[3] = {0, 1, 0.5};
  const double body[3] = {1, 1, 1};
  const double hat[3] = {1, 0, 0.5};
  const double eye[3] = {1, 0, 0};
  const struct {
    const char* part;
    const char* shape;
    double size[3];
    const double* colour;
  } expected[PartCount] = {
      {"ground slab", "box", {60, 0.1, 60}, ground},
      {"torso", "cone", {3, 1.2, 2}, body},
      {"shoulder cap", "cone", {0.5, 2, 1.5}, body},
      {"neck", "cone", {1.5, 0.8, 0.5}, body},
      {"head", "sphere", {1.2, 1.2, 1.2}, body},
      {"post", "cone", {0.3, 0.2, 0.2}, body},
      {"hat", "pyramid", {2, 2, 2}, hat},
      {"first eye", "sphere", {0.25, 0.25, 0.25}, eye},
      {"second eye", "sphere", {0.25, 0.25, 0.25}, eye},
      {"mouth", "box", {0.8, 0.1, 0.25}, body},
      {"left shoulder", "sphere", {0.8, 0.8, 0.8}, body},
      {"left upper arm", "cone", {3, 0.4, 0.4}, body},
      {"left elbow", "sphere", {8.0 / 15, 8.0 / 15, 8.0 / 15}, body},
      {"left lower arm", "cone", {2, 0.3, 0.3}, body},
      {"left palm", "box", {0.6, 0.3, 1}, body},
      {"left thumb", "box", {0.15, 0.15, 0.8}, body},
      {"right shoulder", "sphere", {0.8, 0.8, 0.8}, body},
      {"right upper arm", "cone", {3, 0.4, 0.4}, body},
      {"right elbow", "sphere", {8.0 / 15, 8.0 / 15, 8.0 / 15}, body},
      {"right lower arm", "cone", {2, 0.3, 0.3}, body},
      {"right palm", "box", {0.6, 0.3, 1}, body},
      {"right thumb", "box", {0.15, 0.15, 0.8}, body},
      {"pelvis", "cone", {1.5, 1.2, 1.8}, body},
      {"left thigh", "cone", {3, 0.5, 0.5}, body},
      {"left knee", "cone", {1, 2.0 / 3, 2.0 / 3}, body},
      {"left shin", "cone", {2, 0.4, 0.4}, body},
      {"left foot", "box", {1, 2, 0.5}, body},
      {"right thigh", "cone", {3, 0.5, 0.5}, body},
      {"right knee", "cone", {1, 2.0 / 3, 2.0 / 3}, body},
      {"right shin", "cone", {2, 0.4, 0.4}, body},
      {"right foot", "box", {1, 2, 0.5}, body},
  };

  const std::vector<SceneEntry> entries = ExportScene();
  ASSERT_EQ(entries.size(), static_cast<size_t>(PartCount));
  for (int i = 0; i < PartCount; i++) {
    SCOPED_TRACE(expected[i].part);
    EXPECT_EQ(entries[i].shape, expected[i].shape);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(entries[i].size[k], expected[i].size[k], 1e-6);
      EXPECT_NEAR(entries[i].diffuse[k], expected[i].colour[k], 1e-6);
    }
  }
}

TEST(FigureScene, ExportDrawsTheJointsTheCycleWritesInTheSameDraw) {
  ModelerApplication* app = StartTestApplication();
  // No draw runs between this change and the export's own draw.
  app->SetValue(Animation, 0.5);
  const std::vector<SceneEntry> entries = ExportScene();
  ASSERT_EQ(entries.size(), static_cast<size_t>(PartCount));
  // Neck Height 5, above its slider's maximum, makes a neck 7.5 long.
  EXPECT_NEAR(entries[Head - 1].size[0], 7.5, 1e-6);
  EXPECT_NEAR(app->sliders[NeckHeight]->value(), 5, 1e-9);
}

TEST(FigureScene, DefaultPoseStandsOnTheSlabFacingTheCamerasPlusZ) {
  StartTestApplication();
  const std::vector<double> view = ViewTransform();
  const std::vector<SceneEntry> entries = ExportScene();
  ASSERT_EQ(entries.size(), static_cast<size_t>(PartCount));

  for (int foot : {LeftLeg + 3, RightLeg + 3}) {
    const SceneEntry& entry = entries[foot];
    // The foot box's far face, z = its height, is the sole.
    for (Point corner : {Point{0, 0, 0.5}, Point{1, 0, 0.5}, Point{0, 2, 0.5}, Point{1, 2, 0.5}}) {
      EXPECT_NEAR(InCameraFrame(entry, view, corner).y, -7.0, 1e-4) << "foot " << foot;
    }
    // The foot reaches forward, to the side the face looks to.
    EXPECT_GT(InCameraFrame(entry, view, {0, 2, 0}).z, InCameraFrame(entry, view, {0, 0, 0}).z);
  }
  const Point head = InCameraFrame(entries[Head], view, {0, 0, 0});
  EXPECT_GT(InCameraFrame(entries[FirstEye], view, {0, 0, 0}).z, head.z + 1);
  // The arms reach straight out: the left one toward -x, the right one toward +x.
  const Point leftHand = InCameraFrame(entries[LeftArm + 4], view, {0, 0, 0});
  const Point rightHand = InCameraFrame(entries[RightArm + 4], view, {0, 0, 0});
  EXPECT_LT(leftHand.x, -6);
  EXPECT_GT(rightHand.x, 6);
}

TEST(FigureScene, TorsoTwistTurnsTheUpperBodyAndLeavesPelvisAndLegs) {
  StartTestApplication();
  const std::vector<SceneEntry> straight = ExportScene();
  MoveSlider(TorsoTwist, 90);
  const std::vector<SceneEntry> twisted = ExportScene();
  ASSERT_EQ(straight.size(), static_cast<size_t>(PartCount));
  ASSERT_EQ(twisted.size(), static_cast<size_t>(PartCount));

  for (int i = 0; i < PartCount; i++) {
    SCOPED_TRACE(i);
    if (i == Slab || i >= Pelvis) {
      EXPECT_LT(LargestDifference(straight[i], twisted[i]), 2e-6);
    } else {
      EXPECT_GT(LargestDifference(straight[i], twisted[i]), 0.1);
    }
  }
}

TEST(FigureScene, EqualLeftAndRightValuesMirrorTheLimbs) {
  StartTestApplication();
  MoveSlider(LeftUpperArmX, 30);
  MoveSlider(RightUpperArmX, 30);
  MoveSlider(LeftUpperArmY, 25);
  MoveSlider(RightUpperArmY, 25);
  MoveSlider(LeftLowerArmX, 40);
  MoveSlider(RightLowerArmX, 40);
  MoveSlider(LeftUpperLegX, 35);
  MoveSlider(RightUpperLegX, 35);
  MoveSlider(LeftLowerLegX, 50);
  MoveSlider(RightLowerLegX, 50);
  const std::vector<double> view = ViewTransform();
  const std::vector<SceneEntry> entries = ExportScene();
  ASSERT_EQ(entries.size(), static_cast<size_t>(PartCount));

  // With no torso twist the body's middle plane is the camera frame's x = 0.
  std::vector<std::pair<int, int>> pairs;
  // The thumbs are left out: each sits toward its own arm frame's +x, which the two arms'
  // quarter turns point one up and one down, so the thumbs do not mirror each other.
  for (int k = 0; k < 5; k++) pairs.push_back({LeftArm + k, RightArm + k});
  for (int k = 0; k < 4; k++) pairs.push_back({LeftLeg + k, RightLeg + k});
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << "entries " << pair.first << " and " << pair.second);
    const std::vector<Point> left = KeyPoints(entries[pair.first], view);
    const std::vector<Point> right = KeyPoints(entries[pair.second], view);
    ASSERT_EQ(left.size(), right.size());
    for (const Point& p : left) {
      const Point mirrored = {-p.x, p.y, p.z};
      bool found = false;
      for (const Point& q : right) found = found || Near(mirrored, q);
      EXPECT_TRUE(found) << "(" << p.x << ", " << p.y << ", " << p.z << ") has no mirror image";
    }
  }
}

TEST(FigureScene, JointsTurnAboutTheirOwnAxesInTheirOwnOrder) {
  StartTestApplication();
  const std::vector<double> view = ViewTransform();
  const struct {
    const char* what;
    std::vector<std::pair<FigureControl, double>> pose;
    int entry;
    Point from, to;  // in the entry's own frame
    Point expected;  // to minus from, in the camera frame
  } rows[] = {
      {"upper arm turns about x, then about the y that leaves",
       {{LeftUpperArmX, 90}, {LeftUpperArmY, 90}},
       LeftArm + 1,
       {0, 0, 0},
       {0, 0, 3},
       {0, 3, 0}},
      {"right upper arm likewise",
       {{RightUpperArmX, 90}, {RightUpperArmY, 90}},
       RightArm + 1,
       {0, 0, 0},
       {0, 0, 3},
       {0, 3, 0}},
      {"lower arm turns about the arm's y",
       {{RightLowerArmX, 90}},
       RightArm + 3,
       {0, 0, 0},
       {0, 0, 2},
       {0, 2, 0}},
      {"thigh lifts forward",
       {{LeftUpperLegX, 90}, {LeftLowerLegX, 90}},
       LeftLeg,
       {0, 0, 0},
       {0, 0, 3},
       {0, 0, 3}},
      {"shin hangs from the lifted knee",
       {{LeftUpperLegX, 90}, {LeftLowerLegX, 90}},
       LeftLeg + 2,
       {0, 0, 0},
       {0, 0, 2},
       {0, -2, 0}},
      {"torso twist turns the left arm toward the camera",
       {{TorsoTwist, 90}},
       LeftArm + 1,
       {0, 0, 0},
       {0, 0, 3},
       {0, 0, 3}},
      {"neck twist turns the mouth away from the camera's x",
       {{NeckTwist, 90}},
       Mouth,
       {0, 0, 0},
       {0.8, 0, 0},
       {0, 0, -0.8}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& joint : row.pose) MoveSlider(joint.first, joint.second);
    const std::vector<SceneEntry> entries = ExportScene();
    for (const auto& joint : row.pose) MoveSlider(joint.first, 0);
    ASSERT_EQ(entries.size(), static_cast<size_t>(PartCount));

    const Point from = InCameraFrame(entries[row.entry], view, row.from);
    const Point to = InCameraFrame(entries[row.entry], view, row.to);
    const Point along = {to.x - from.x, to.y - from.y, to.z - from.z};
    EXPECT_TRUE(Near(along, row.expected))
        << "(" << along.x << ", " << along.y << ", " << along.z << ")";
  }
}

}  // namespace
