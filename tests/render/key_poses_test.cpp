// The poses of a run of keys, from key files as the modeler saves them: a key's frame is its
// file's pose exactly, a linear tween's midpoint the mean pose, and a smooth one stays
// between its keys.
#include "render/key_poses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "figure/pose.h"
#include "formats/position_file.h"
#include "support/key_files.h"
#include "support/temp_folder.h"

namespace {

const int KeyFrames[] = {0, 6, 10};

PositionRecord ReadKey(int k) {
  TempFolder folder;
  const std::string path = folder.Path("key.pos");
  WriteFile(path, KeyFileTexts[k]);
  PositionRecord record;
  EXPECT_TRUE(ReadPositionFile(path.c_str(), FigureControlCount, &record));
  return record;
}

std::vector<TweenKey> Keys(const float* camera = nullptr) {
  std::vector<TweenKey> keys;
  for (int k = 0; k < 3; k++) keys.push_back({KeyFrames[k], KeyNumbers(ReadKey(k), camera)});
  return keys;
}

// The pose --pose draws from a key file, with --camera's numbers when given.
Pose PoseOfFile(int k, const float* camera = nullptr) {
  Pose pose = StartingPose();
  ApplyPositionRecord(ReadKey(k), &pose);
  if (camera) {
    PositionRecord record;
    const float numbers[7] = {camera[0], camera[1], camera[2], pose.camera.spare,
                              camera[3], camera[4], camera[5]};
    std::copy(numbers, numbers + 7, record.camera);
    ApplyPositionRecord(record, &pose);
  }
  return pose;
}

void ExpectSamePose(const Pose& a, const Pose& b) {
  EXPECT_EQ(a.camera.elevation, b.camera.elevation);
  EXPECT_EQ(a.camera.azimuth, b.camera.azimuth);
  EXPECT_EQ(a.camera.dolly, b.camera.dolly);
  EXPECT_EQ(a.camera.spare, b.camera.spare);
  EXPECT_EQ(a.camera.target.x, b.camera.target.x);
  EXPECT_EQ(a.camera.target.y, b.camera.target.y);
  EXPECT_EQ(a.camera.target.z, b.camera.target.z);
  for (int i = 0; i < FigureControlCount; i++) EXPECT_EQ(a.controls[i], b.controls[i]) << i;
}

TEST(KeyPoses, AKeysFrameIsItsFilesPoseExactly) {
  const float camera[6] = {-0.1f, 1.5f, -60, 1, 2, 3};
  for (const float* given : {static_cast<const float*>(nullptr), camera}) {
    for (Interpolation interpolation : {Interpolation::Smooth, Interpolation::Linear}) {
      for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        ExpectSamePose(KeyedPose(Keys(given), interpolation, KeyFrames[k]), PoseOfFile(k, given));
      }
    }
  }
  // Before the first key and after the last, the ends hold.
  ExpectSamePose(KeyedPose(Keys(), Interpolation::Smooth, 20), PoseOfFile(2));
}

TEST(KeyPoses, LinearHalfwayIsTheMeanPose) {
  const std::vector<TweenKey> keys = Keys();
  // Frames 3 and 8 are halfway through gaps of six and four frames.
  const int halfway[2] = {3, 8};
  for (int gap = 0; gap < 2; gap++) {
    SCOPED_TRACE(halfway[gap]);
    const std::vector<double>& a = keys[gap].values;
    const std::vector<double>& b = keys[gap + 1].values;
    const std::vector<double> tween = TweenAt(keys, Interpolation::Linear, halfway[gap]);
    for (int i = 0; i < KeyNumberCount; i++) EXPECT_NEAR(tween[i], (a[i] + b[i]) / 2, 1e-9) << i;
    // The pose drawn: the controls in double, the camera as single precision holds it, and
    // the negative elevation of the mean, as a position file of it would have it, one turn up.
    const Pose pose = KeyedPose(keys, Interpolation::Linear, halfway[gap]);
    for (int i = 0; i < FigureControlCount; i++) {
      EXPECT_NEAR(pose.controls[i], (a[7 + i] + b[7 + i]) / 2, 1e-9) << i;
    }
    const double elevation = (a[0] + b[0]) / 2;
    EXPECT_EQ(pose.camera.elevation, elevation < 0 ? static_cast<float>(elevation) + 6.2831855f
                                                   : static_cast<float>(elevation));
    EXPECT_EQ(pose.camera.azimuth, static_cast<float>((a[1] + b[1]) / 2));
    EXPECT_EQ(pose.camera.target.z, static_cast<float>((a[6] + b[6]) / 2));
  }
}

TEST(KeyPoses, SmoothNeverLeavesTheRangeOfItsTwoKeys) {
  const std::vector<TweenKey> keys = Keys();
  for (int frame = 0; frame <= KeyFrames[2]; frame++) {
    const int gap = frame < KeyFrames[1] ? 0 : 1;
    const std::vector<double> tween = TweenAt(keys, Interpolation::Smooth, frame);
    for (int i = 0; i < KeyNumberCount; i++) {
      const double a = keys[gap].values[i];
      const double b = keys[gap + 1].values[i];
      EXPECT_GE(tween[i], std::min(a, b)) << "frame " << frame << ", number " << i;
      EXPECT_LE(tween[i], std::max(a, b)) << "frame " << frame << ", number " << i;
    }
  }
}

}  // namespace
