// The orbit camera's arithmetic, from mouse steps to the angles, target and derived frame.
#include "view/orbit_camera.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "formats/position_reader.h"

namespace {

struct Step {
  DragMode mode;
  int dx, dy;
};

struct CameraCase {
  const char* name;
  float startElevation;
  Step steps[2];
  int stepCount;
  // After the steps:
  float elevation, azimuth, dolly;
  CameraVector target;
  bool dirty;
  // After the next UpdateFrame:
  float upY;
  bool checkEye;
  CameraVector eye;
};

const float Pi = 3.1415927f;

// Every step starts at (100, 100) and drags once by (dx, dy).
const CameraCase Cases[] = {
    {"construction", 0.2f, {}, 0, 0.2f, Pi, -50, {0, 0, 0}, false, 1, true, {0, 9.933f, 49.003f}},
    {"orbit down 123 stays upright",
     0.2f,
     {{Orbit, 0, 123}},
     1,
     1.5666667f,
     Pi,
     -50,
     {0, 0, 0},
     true,
     1,
     false,
     {}},
    {"orbit down 124 passes overhead",
     0.2f,
     {{Orbit, 0, 124}},
     1,
     1.5777778f,
     Pi,
     -50,
     {0, 0, 0},
     true,
     -1,
     false,
     {}},
    {"orbit right 90 turns one radian",
     0.2f,
     {{Orbit, 90, 0}},
     1,
     0.2f,
     Pi - 1,
     -50,
     {0, 0, 0},
     true,
     1,
     false,
     {}},
    {"orbit below zero wraps once",
     0.2f,
     {{Orbit, 0, -27}},
     1,
     6.1831856f,
     Pi,
     -50,
     {0, 0, 0},
     true,
     1,
     false,
     {}},
    // -9.2777 + 2pi = -2.9946: still negative, and fmod keeps the sign, so up stays (0, 1, 0)
    // where a wrapped 3.2886 would flip it.
    {"orbit below -2pi stays negative",
     0.2f,
     {{Orbit, 0, -853}},
     1,
     -2.9945922f,
     Pi,
     -50,
     {0, 0, 0},
     true,
     1,
     false,
     {}},
    {"elevation on the lower bound",
     1.5707964f,
     {},
     0,
     1.5707964f,
     Pi,
     -50,
     {0, 0, 0},
     false,
     1,
     false,
     {}},
    {"elevation on the upper bound",
     4.712389f,
     {},
     0,
     4.712389f,
     Pi,
     -50,
     {0, 0, 0},
     false,
     1,
     false,
     {}},
    {"dolly up 625 reaches the target",
     0.2f,
     {{Dolly, 30, -625}},
     1,
     0.2f,
     Pi,
     0,
     {0, 0, 0},
     true,
     1,
     true,
     {0, 0, 0}},
    {"dolly past the target looks back",
     0.2f,
     {{Dolly, 0, -650}},
     1,
     0.2f,
     Pi,
     2,
     {0, 0, 0},
     true,
     1,
     true,
     {0, -0.39734f, -1.96013f}},
    // After the orbit, screen right is (cos 1, 0, sin 1), not the x axis of the start frame.
    {"pan right after orbit uses the new axes",
     0.2f,
     {{Orbit, 90, 0}, {Pan, 10, 0}},
     2,
     0.2f,
     Pi - 1,
     -50,
     {-0.3f * 0.5403023f, 0, -0.3f * 0.8414710f},
     true,
     1,
     false,
     {}},
    // Screen up at elevation 0.2 is (0, cos 0.2, -sin 0.2); dragging down raises the target,
    // so the model follows the mouse down.
    {"pan down",
     0.2f,
     {{Pan, 0, 10}},
     1,
     0.2f,
     Pi,
     -50,
     {0, 0.3f * 0.9800666f, -0.3f * 0.1986693f},
     true,
     1,
     false,
     {}},
    // No view plane with the eye on the target: the pan leaves the target alone rather than
    // making it NaN for good.
    {"pan with the eye on the target",
     0.2f,
     {{Dolly, 0, -625}, {Pan, 10, 10}},
     2,
     0.2f,
     Pi,
     0,
     {0, 0, 0},
     false,
     1,
     true,
     {0, 0, 0}},
    {"drag while idle only moves the mouse",
     0.2f,
     {{Idle, 30, 40}},
     1,
     0.2f,
     Pi,
     -50,
     {0, 0, 0},
     false,
     1,
     true,
     {0, 9.933f, 49.003f}},
};

void PrintTo(const CameraCase& c, std::ostream* out) {
  *out << c.name;
}

class OrbitCameraCases : public testing::TestWithParam<CameraCase> {};

TEST_P(OrbitCameraCases, StepsGiveTheseFigures) {
  const CameraCase& c = GetParam();
  OrbitCamera camera;
  if (c.startElevation != camera.elevation) {
    camera.elevation = c.startElevation;
    camera.UpdateFrame();
  }
  const CameraVector eyeBefore = camera.eye;

  for (int i = 0; i < c.stepCount; i++) {
    const Step& step = c.steps[i];
    camera.BeginDrag(step.mode, 100, 100);
    EXPECT_EQ(camera.dragMode, step.mode);
    camera.Drag(100 + step.dx, 100 + step.dy);
    camera.EndDrag(-5, -5);
    EXPECT_EQ(camera.dragMode, Idle);
  }
  if (c.stepCount > 0) {
    // EndDrag ignores its position; lastMouse is where the last drag step ended.
    EXPECT_EQ(camera.lastMouse.x, 100.0f + c.steps[c.stepCount - 1].dx);
    EXPECT_EQ(camera.lastMouse.y, 100.0f + c.steps[c.stepCount - 1].dy);
  }

  EXPECT_FLOAT_EQ(camera.elevation, c.elevation);
  EXPECT_FLOAT_EQ(camera.azimuth, c.azimuth);
  EXPECT_NEAR(camera.dolly, c.dolly, 1e-6);
  EXPECT_NEAR(camera.target.x, c.target.x, 1e-5);
  EXPECT_NEAR(camera.target.y, c.target.y, 1e-5);
  EXPECT_NEAR(camera.target.z, c.target.z, 1e-5);
  EXPECT_EQ(camera.dirty, c.dirty);
  if (camera.dirty && c.steps[c.stepCount - 1].mode != Pan) {
    // Orbit and dolly steps leave the frame to be derived at the next ApplyView.
    EXPECT_EQ(camera.eye.x, eyeBefore.x);
    EXPECT_EQ(camera.eye.y, eyeBefore.y);
    EXPECT_EQ(camera.eye.z, eyeBefore.z);
  }

  const CameraVector eyeAfterSteps = camera.eye;
  camera.UpdateFrame();
  EXPECT_FALSE(camera.dirty);
  if (!c.dirty) {
    // A clean camera already holds the frame that UpdateFrame derives.
    EXPECT_EQ(camera.eye.x, eyeAfterSteps.x);
    EXPECT_EQ(camera.eye.y, eyeAfterSteps.y);
    EXPECT_EQ(camera.eye.z, eyeAfterSteps.z);
  }
  EXPECT_EQ(camera.up.x, 0.0f);
  EXPECT_EQ(camera.up.y, c.upY);
  EXPECT_EQ(camera.up.z, 0.0f);
  const float distance = std::hypot(camera.eye.x - camera.target.x, camera.eye.y - camera.target.y,
                                    camera.eye.z - camera.target.z);
  EXPECT_NEAR(distance, std::fabs(camera.dolly), 1e-4);
  if (c.checkEye) {
    EXPECT_NEAR(camera.eye.x, c.eye.x, 1e-3);
    EXPECT_NEAR(camera.eye.y, c.eye.y, 1e-3);
    EXPECT_NEAR(camera.eye.z, c.eye.z, 1e-3);
  }
}

std::string CaseName(const testing::TestParamInfo<CameraCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; p++) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(OrbitCamera, OrbitCameraCases, testing::ValuesIn(Cases), CaseName);

}  // namespace

// However far a person drags, with the wheel too, every camera number stays within what a
// position file may hold, so the camera can always be saved and read back: the angles go
// round, the distances stop at the limit.
TEST(OrbitCamera, NoDragTakesTheCameraPastWhatAPositionFileHolds) {
  // clang-format off
  const struct { DragMode mode; int dx, dy; } drags[] = {
      {Orbit,  10000, 0},  {Orbit, -10000, 0},  {Orbit, 0, 10000},  {Orbit, 0, -10000},
      {Pan,    10000, 0},  {Pan,    0, -10000},
      {Dolly,  0,  10000}, {Dolly,  0, -10000},
  };
  // clang-format on
  for (const auto& drag : drags) {
    SCOPED_TRACE(testing::Message() << drag.mode << " by " << drag.dx << ", " << drag.dy);
    OrbitCamera camera;
    for (int i = 0; i < 5000; i++) {
      camera.BeginDrag(drag.mode, 0, 0);
      camera.Drag(drag.dx, drag.dy);
      camera.EndDrag(drag.dx, drag.dy);
      camera.DollyBy(drag.dy > 0 ? 25 : -25);  // a wheel step the same way
    }
    const float numbers[7] = {camera.elevation, camera.azimuth,  camera.dolly,   camera.spare,
                              camera.target.x,  camera.target.y, camera.target.z};
    char text[512];
    std::snprintf(text, sizeof text, "%f %f %f %f %f %f %f\n", numbers[0], numbers[1], numbers[2],
                  numbers[3], numbers[4], numbers[5], numbers[6]);
    SCOPED_TRACE(text);
    FILE* in = fmemopen(text, std::strlen(text), "r");
    PositionRecord record;
    ASSERT_TRUE(ReadPositionStream(in, 14, &record));
    std::fclose(in);
    for (int i = 0; i < 7; i++)
      EXPECT_NEAR(record.camera[i], numbers[i], 1e-6 * std::fabs(numbers[i]) + 1e-6);
    camera.UpdateFrame();
    EXPECT_TRUE(std::isfinite(camera.eye.x) && std::isfinite(camera.eye.y) &&
                std::isfinite(camera.eye.z));
  }
}
