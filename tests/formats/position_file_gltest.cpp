// Position files written and read by the real application, with the figure's controls.
#include <FL/Fl.H>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <map>
#include <string>

#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

struct CameraValues {
  float elevation, azimuth, dolly, spare, x, y, z;
};

const CameraValues startCamera = {0.2f, 3.1415927f, -50, 0, 0, 0, 0};

void ExpectCamera(const OrbitCamera& camera, const CameraValues& expected) {
  EXPECT_FLOAT_EQ(camera.elevation, expected.elevation);
  EXPECT_FLOAT_EQ(camera.azimuth, expected.azimuth);
  EXPECT_FLOAT_EQ(camera.dolly, expected.dolly);
  EXPECT_FLOAT_EQ(camera.spare, expected.spare);
  EXPECT_FLOAT_EQ(camera.target.x, expected.x);
  EXPECT_FLOAT_EQ(camera.target.y, expected.y);
  EXPECT_FLOAT_EQ(camera.target.z, expected.z);
}

class PositionFile : public testing::Test {
 protected:
  void SetUp() override {
    app = StartTestApplication();
    windows = TestWindows();
    camera = windows->view->camera;
    DrawPending();
    ASSERT_EQ(windows->view->damage(), 0);
    path = folder.Path("pose.pos");
  }

  ModelerApplication* app;
  ModelerWindows* windows;
  OrbitCamera* camera;
  TempFolder folder;
  std::string path;
};

TEST_F(PositionFile, StartingStateIsFifteenLines) {
  ASSERT_TRUE(SavePosition(windows, path.c_str()));
  EXPECT_EQ(ReadFile(path),
            "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n"
            "0 0.000000\n1 1.000000\n2 0.000000\n3 0.000000\n4 0.000000\n5 0.000000\n"
            "6 0.000000\n7 0.000000\n8 0.000000\n9 0.000000\n10 0.000000\n11 0.000000\n"
            "12 0.000000\n13 0.000000\n");
}

TEST_F(PositionFile, SavedCameraAndControlsComeBackToSixDecimals) {
  const CameraValues saved = {1.5666667f, -2.5f, -33.3f, 7.25f, 1.5f, -2.25f, 1000000};
  camera->elevation = saved.elevation;
  camera->azimuth = saved.azimuth;
  camera->dolly = saved.dolly;
  camera->spare = saved.spare;
  camera->target = {saved.x, saved.y, saved.z};
  // Every control differs from its start, some lie outside their slider's range.
  double values[14];
  for (int i = 0; i < 14; i++) {
    values[i] = 7.1234567 * i - 40.5;
    app->SetValue(i, values[i]);
  }
  values[0] = 1.5666667;
  app->SetValue(0, values[0]);
  ASSERT_TRUE(SavePosition(windows, path.c_str()));

  const std::string text = ReadFile(path);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "1.566667 -2.500000 -33.299999 7.250000 1.500000 -2.250000 1000000.000000");
  EXPECT_NE(text.find("\n0 1.566667\n"), std::string::npos) << text;

  *camera = OrbitCamera();
  for (int i = 0; i < 14; i++) app->SetValue(i, 0.5);
  ASSERT_TRUE(LoadPosition(windows, path.c_str()));

  ExpectCamera(*camera, saved);
  EXPECT_TRUE(camera->dirty);
  // Six decimals in the file, then a float when read back.
  for (int i = 0; i < 14; i++) {
    EXPECT_NEAR(app->ControlValue(i), values[i], 5e-7 + std::fabs(values[i]) * 6e-8) << i;
  }
  EXPECT_NE(windows->view->damage(), 0) << "the view is redrawn";
}

// A crafted position file and what loading it leaves.
struct LoadCase {
  const char* name;
  const char* content;  // null: no file at all
  bool loads;           // false: rejected whole, the stderr line written
  CameraValues camera;
  std::map<int, double> controls;  // the controls that change, by index
};

#define CAMERA_LINE "0.3 1.25 -40 2 1 2 3\n"
const CameraValues fileCamera = {0.3f, 1.25f, -40, 2, 1, 2, 3};

const LoadCase loadCases[] = {
    {"NegativeElevationGetsOneTurn",
     "-0.5 1.25 -40 2 1 2 3\n",
     true,
     {5.7831855f, 1.25f, -40, 2, 1, 2, 3},
     {}},
    {"ElevationBelowMinusTwoPiStaysNegative",
     "-7 1.25 -40 2 1 2 3\n",
     true,
     {-0.7168145f, 1.25f, -40, 2, 1, 2, 3},
     {}},
    {"SevenNumbersOnly", "0.3 1.25 -40 2 1 2 3", true, fileCamera, {}},
    {"IndexFourteenEndsReading", CAMERA_LINE "2 45\n14 1\n3 30\n", true, fileCamera, {{2, 45}}},
    {"NegativeIndexEndsReading", CAMERA_LINE "2 45\n-1 1\n3 30\n", true, fileCamera, {{2, 45}}},
    // Read as unsigned long, this one would wrap around to index 1.
    {"WrappingNegativeIndexEndsReading",
     CAMERA_LINE "2 45\n-18446744073709551615 7\n3 30\n",
     true,
     fileCamera,
     {{2, 45}}},
    {"NonNumberValueEndsReading", CAMERA_LINE "2 45\n3 abc\n4 10\n", true, fileCamera, {{2, 45}}},
    {"NanValueEndsReading", CAMERA_LINE "2 45\n3 nan\n4 10\n", true, fileCamera, {{2, 45}}},
    {"ValueBeyondFloatEndsReading",
     CAMERA_LINE "2 45\n3 1e39\n4 10\n",
     true,
     fileCamera,
     {{2, 45}}},
    {"RepeatedIndexTakesLaterValue", CAMERA_LINE "2 45\n2 -30\n", true, fileCamera, {{2, -30}}},
    {"PairsInAnyOrderAndAnyWhitespace",
     "0.3\n1.25 -40\t2 1\n2 3 13 5 0 0.25\n\n7 -12 ",
     true,
     fileCamera,
     {{13, 5}, {0, 0.25}, {7, -12}}},
    {"ValuesOutsideSliderRangeApplied",
     CAMERA_LINE "2 500\n6 -90\n",
     true,
     fileCamera,
     {{2, 500}, {6, -90}}},
    {"FewerThanSevenNumbers", "0.3 1.25 -40 2 1 2\n", false, startCamera, {}},
    {"CameraNumberNotANumber", "0.3 1.25 far 2 1 2 3\n2 45\n", false, startCamera, {}},
    {"InfiniteCameraNumber", "0.3 1.25 -inf 2 1 2 3\n2 45\n", false, startCamera, {}},
    {"EmptyFile", "", false, startCamera, {}},
    {"MissingFile", nullptr, false, startCamera, {}},
};

void PrintTo(const LoadCase& test, std::ostream* out) {
  *out << test.name;
}

class PositionFileLoad : public PositionFile, public testing::WithParamInterface<LoadCase> {};

TEST_P(PositionFileLoad, AppliesWhatCanBeRead) {
  const LoadCase& test = GetParam();
  if (test.content) WriteFile(path, test.content);
  double before[14];
  for (int i = 0; i < 14; i++) before[i] = app->ControlValue(i);

  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadPosition(windows, path.c_str()), test.loads);
  const std::string errors = testing::internal::GetCapturedStderr();

  ExpectCamera(*camera, test.camera);
  for (int i = 0; i < 14; i++) {
    const auto changed = test.controls.find(i);
    EXPECT_EQ(app->ControlValue(i), changed == test.controls.end() ? before[i] : changed->second)
        << "control " << i;
  }
  if (test.loads) {
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(camera->dirty);
    EXPECT_NE(windows->view->damage(), 0) << "the view is redrawn";
  } else {
    EXPECT_EQ(errors, "Error: couldn't read position file " + path + "\n");
    EXPECT_FALSE(camera->dirty);
    EXPECT_EQ(windows->view->damage(), 0) << "the view is left alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PositionFileLoad, testing::ValuesIn(loadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                           return std::string(info.param.name);
                         });

// A pose as large as a position file may hold, or larger: what is read draws with finite
// matrices, so the scene holds no "nan" or "inf", and the pose saved then reads back whole
// to the same camera and controls. The animation cycle runs on a far-out "Animation" value.
TEST_F(PositionFile, HugeNumbersGiveFiniteScenesAndSavesThatReadBack) {
  // clang-format off
  const char* const poses[] = {
      "1e6 1e6 1e6 1e6 1e6 1e6 1e6\n"
      "0 1e6\n1 1e6\n2 1e6\n3 1e6\n4 1e6\n5 1e6\n6 1e6\n7 1e6\n8 1e6\n9 1e6\n10 1e6\n11 1e6\n12 1e6\n13 1e6\n",
      // A negative elevation gets a turn added at every load, so this one is positive.
      "0.5 -1e6 -1e6 -1e6 -1e6 -1e6 -1e6\n"
      "0 -1e6\n1 -1e6\n2 -1e6\n3 -1e6\n4 -1e6\n5 -1e6\n6 -1e6\n7 -1e6\n8 -1e6\n9 -1e6\n10 -1e6\n11 -1e6\n12 -1e6\n13 -1e6\n",
      "0.2 3.141593 -50 0 0 0 0\n4 20\n0 1e38\n",
      "0.2 3.141593 -50 0 0 0 0\n4 20\n1 3.4e38\n",
      "0.2 3.141593 -50 0 0 0 0\n0 2777.5\n",
  };
  // clang-format on
  for (const char* pose : poses) {
    SCOPED_TRACE(pose);
    WriteFile(path, pose);
    ASSERT_TRUE(LoadPosition(windows, path.c_str()));
    DrawPending();
    const std::string scene = folder.Path("scene.ray");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ExportRayScene(windows, scene.c_str()));
    testing::internal::GetCapturedStderr();
    const std::string text = ReadFile(scene);
    for (const char* word : {"nan", "inf", "NAN", "INF"}) {
      EXPECT_EQ(text.find(word), std::string::npos) << word;
    }

    const std::string saved = folder.Path("saved.pos");
    ASSERT_TRUE(SavePosition(windows, saved.c_str()));
    const OrbitCamera before = *camera;
    double values[14];
    for (int i = 0; i < 14; i++) values[i] = app->ControlValue(i);
    *camera = OrbitCamera();
    for (int i = 0; i < 14; i++) app->SetValue(i, 0.5);
    ASSERT_TRUE(LoadPosition(windows, saved.c_str()));
    DrawPending();
    ExpectCamera(*camera, {before.elevation, before.azimuth, before.dolly, before.spare,
                           before.target.x, before.target.y, before.target.z});
    for (int i = 0; i < 14; i++) {
      EXPECT_NEAR(app->ControlValue(i), values[i], 5e-7 + std::fabs(values[i]) * 6e-8) << i;
    }
  }
}

// A gigabyte that starts as a pose (the rest a hole, so the test writes almost nothing) is
// refused as unreadable before it is read, as any file past a mebibyte is.
TEST_F(PositionFile, FilePastAMebibyteIsUnreadable) {
  WriteFile(path, CAMERA_LINE "2 45\n");
  ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadPosition(windows, path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: couldn't read position file " + path + "\n");
  ExpectCamera(*camera, startCamera);
  EXPECT_EQ(app->ControlValue(2), 0);
  EXPECT_EQ(windows->view->damage(), 0) << "the view is left alone";
}

// A name cannot forge a line of its own, nor drive the terminal: its control characters are
// shown escaped, as modeler-render shows them, and every other byte as it is, so that an
// ordinary name, in any encoding, reads as the user typed it.
TEST_F(PositionFile, UnreadableNameShowsItsControlCharactersEscaped) {
  const struct {
    std::string name;
    std::string shown;
  } names[] = {
      {"x.pos\nError: \x1b[31mall lost\x1b[0m.pos", "x.pos\\nError: \\x1b[31mall lost\\x1b[0m.pos"},
      {"c1\xc2\x9b"
       "31m\x7f.pos",
       "c1\\xc2\\x9b"
       "31m\\x7f.pos"},
      {"walk\xe2\x82\xac, caf\xe9.pos", "walk\xe2\x82\xac, caf\xe9.pos"},
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name.shown);
    const std::string missing = folder.Path(name.name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadPosition(windows, missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: couldn't read position file " + folder.Path(name.shown) + "\n");
  }
}

// Not a file at all: a pipe with no writer or with one that never stops, a device that
// never ends, a folder. Each is unreadable at once, as a missing file is; an alarm ends the
// test if opening or reading waits.
TEST_F(PositionFile, WhatIsNotARegularFileIsUnreadableAtOnce) {
  const std::string pipe = folder.Path("pipe.pos");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string endless = folder.Path("endless.pos");
  ASSERT_EQ(mkfifo(endless.c_str(), 0600), 0);
  const int reader = open(endless.c_str(), O_RDONLY | O_NONBLOCK);
  // Digits without end, from a process of its own, as `yes 1 | tr -d '\\n'` would give.
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(endless.c_str(), O_WRONLY);
    const std::string digits(4096, '1');
    while (write(fd, digits.data(), digits.size()) > 0) {
    }
    _exit(0);
  }
  const std::string device = folder.Path("zero.pos");
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);

  alarm(120);
  for (const std::string& path : {pipe, endless, device, folder.path()}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadPosition(windows, path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: couldn't read position file " + path + "\n");
    ExpectCamera(*camera, startCamera);
    EXPECT_FALSE(camera->dirty);
    EXPECT_EQ(windows->view->damage(), 0) << "the view is left alone";
  }
  alarm(0);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  close(reader);
}

}  // namespace
