// modeler-render's camera from the command line, and the turntable it turns around the
// figure, run as a person runs the command with no display. The scene files tell where the
// camera stood: every entry's transform holds the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

class RenderCamera : public testing::Test {
 protected:
  // Runs the command and expects it to succeed.
  void Render(const std::vector<std::string>& args) {
    const ProcessResult result = RunProgram(MODELER_RENDER, args, folder.path());
    EXPECT_EQ(result.status, 0) << result.err;
  }
  std::string Read(const std::string& name) { return ReadFile(folder.Path(name)); }

  TempFolder folder;
};

// --- --camera ---

struct CameraCase {
  const char* name;
  const char* pose;    // the pose given with --pose, or nullptr
  const char* camera;  // --camera's value
  const char* same;    // a pose file that gives the same view
};

// clang-format off
const CameraCase cameraCases[] = {
    {"InPlaceOfTheStart",    nullptr,
     "0.35,2.6,-42,0.5,1,0", "0.35 2.6 -42 0 0.5 1 0\n"},
    // The pose keeps its controls and Animation; a negative elevation gets a turn added as
    // in a file.
    {"InPlaceOfThePoses",    "0.2 1 -30 7 0 0 0\n0 0.3\n2 40\n",
     "-0.4,4,-25,0,2.5,0",   "-0.4 4 -25 7 0 2.5 0\n0 0.3\n2 40\n"},
    {"SignedDistanceBehind", "0.2 1 -30 0 0 0 0\n4 -45\n",
     "0.1,3.1416,35,0,0,0",  "0.1 3.1416 35 0 0 0 0\n4 -45\n"},
};
// clang-format on

void PrintTo(const CameraCase& test, std::ostream* out) {
  *out << test.name;
}

class CameraOption : public RenderCamera, public testing::WithParamInterface<CameraCase> {};

TEST_P(CameraOption, GivesTheViewOfAPositionFileWithThatCamera) {
  const CameraCase& test = GetParam();
  std::vector<std::string> args = {"--size", "160x120", "--camera", test.camera,
                                   "--png",  "a.png",   "--ray",    "a.ray"};
  if (test.pose) {
    WriteFile(folder.Path("pose.pos"), test.pose);
    args.insert(args.end(), {"--pose", "pose.pos"});
  }
  Render(args);
  WriteFile(folder.Path("same.pos"), test.same);
  Render({"--size", "160x120", "--pose", "same.pos", "--png", "b.png", "--ray", "b.ray"});

  EXPECT_EQ(Read("a.ray").rfind("KRV-raytracer 1.0\n", 0), 0u);
  EXPECT_TRUE(Read("a.ray") == Read("b.ray")) << "the scenes differ";
  EXPECT_TRUE(Read("a.png") == Read("b.png")) << "the pictures differ";
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraOption, testing::ValuesIn(cameraCases),
                         [](const testing::TestParamInfo<CameraCase>& info) {
                           return std::string(info.param.name);
                         });

// --- --turntable ---

// The camera's azimuth as the scene's first entry shows it. The rows of an entry's
// transform start with the view's: its first row is the camera's right-hand direction,
// (-cos azimuth, 0, sin azimuth) for an eye in front of the target (negative distance).
double SceneAzimuth(const std::string& scene) {
  const std::size_t at = scene.find("transform(");
  double right[3] = {0, 0, 0};
  if (at == std::string::npos || std::sscanf(scene.c_str() + at, "transform( (%lf,%lf,%lf",
                                             &right[0], &right[1], &right[2]) != 3) {
    ADD_FAILURE() << "no transform in the scene";
    return 0;
  }
  EXPECT_NEAR(right[1], 0, 1e-6) << "the camera is tilted";
  return std::atan2(right[2], -right[0]);
}

// The turn between two azimuths, in [0, 2 pi).
double Turn(double from, double to) {
  const double turn = std::fmod(to - from, 2 * M_PI);
  return turn < 0 ? turn + 2 * M_PI : turn;
}

// The height of the scene's neck cone (the third cone): 1.5 times Neck Height.
double NeckCone(const std::string& scene) {
  const std::string key = "cone { height=";
  std::size_t at = scene.find(key);
  for (int i = 0; i < 2 && at != std::string::npos; i++) at = scene.find(key, at + 1);
  return at == std::string::npos ? -1 : std::atof(scene.c_str() + at + key.size());
}

TEST_F(RenderCamera, TurntableTurnsTheCameraOnceAroundAndHoldsThePose) {
  // Animation at 0.25, where the cycle sets Neck Height to 3, and a raised arm the cycle
  // leaves alone.
  WriteFile(folder.Path("pose.pos"), "0.3 2.8 -40 0 0 1 0\n0 0.25\n4 -20\n");
  const int frames = 5;
  const ProcessResult result =
      RunProgram(MODELER_RENDER,
                 {"--pose", "pose.pos", "--size", "160x120", "--turntable", "--frames",
                  std::to_string(frames), "--ray", "t-%d.ray", "--png", "t-%d.png"},
                 folder.path());
  ASSERT_EQ(result.status, 0) << result.err;
  Render({"--pose", "pose.pos", "--size", "160x120", "--ray", "still.ray", "--png", "still.png"});

  // The first frame is the pose as it is.
  EXPECT_TRUE(Read("t-0.ray") == Read("still.ray")) << "frame 0 is not the pose's scene";
  EXPECT_TRUE(Read("t-0.png") == Read("still.png")) << "frame 0 is not the pose's picture";
  const double start = SceneAzimuth(Read("t-0.ray"));
  EXPECT_NEAR(Turn(2.8, start), 0, 1e-4);
  for (int i = 0; i < frames; i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::string scene = Read("t-" + std::to_string(i) + ".ray");
    const double turn = Turn(start, SceneAzimuth(scene));
    // Frame i is i/frames of a turn on, so the frames loop with no frame twice.
    EXPECT_NEAR(std::fmod(turn - 2 * M_PI * i / frames + 3 * M_PI, 2 * M_PI) - M_PI, 0, 1e-4);
    EXPECT_NEAR(NeckCone(scene), 1.5 * 3, 1e-5) << "the pose's Animation is not held";
    EXPECT_FALSE(i > 0 && Read("t-" + std::to_string(i) + ".png") == Read("t-0.png"));
  }
}

}  // namespace
