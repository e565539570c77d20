// Position files as values: a pose written, and what a file holds applied over a pose; no
// window. The modeler's own saves and loads are position_file_gltest's.
#include "formats/position_file.h"

#include <gtest/gtest.h>

#include "figure/pose.h"
#include "support/temp_folder.h"

namespace {

TEST(PositionFile, TheStartingPoseIsTheFileOfAFreshStart) {
  TempFolder folder;
  const std::string path = folder.Path("start.pos");
  ASSERT_TRUE(WritePositionFile(path.c_str(), StartingPose()));
  EXPECT_EQ(ReadFile(path),
            "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n"
            "0 0.000000\n1 1.000000\n2 0.000000\n3 0.000000\n4 0.000000\n5 0.000000\n"
            "6 0.000000\n7 0.000000\n8 0.000000\n9 0.000000\n10 0.000000\n11 0.000000\n"
            "12 0.000000\n13 0.000000\n");
}

TEST(PositionFile, AFileIsAppliedOverThePoseAndKeepsTheControlsItDoesNotName) {
  // clang-format off
  const struct { float elevation; float stored; } elevations[] = {
      {0.5f,  0.5f},
      {-0.5f, 5.7831855f},   // one turn added
      {-7,    -0.7168145f},  // once only: it stays negative
  };
  // clang-format on
  for (const auto& test : elevations) {
    SCOPED_TRACE(test.elevation);
    Pose pose = StartingPose();
    for (double& value : pose.controls) value = 7;
    PositionRecord record = {{test.elevation, 2, -30, 4, 1, 2, 3}, {{12, -5.5f}, {3, 10}}};
    ApplyPositionRecord(record, &pose);
    EXPECT_FLOAT_EQ(pose.camera.elevation, test.stored);
    EXPECT_EQ(pose.camera.azimuth, 2);
    EXPECT_EQ(pose.camera.dolly, -30);
    EXPECT_EQ(pose.camera.spare, 4);
    EXPECT_EQ(pose.camera.target.z, 3);
    for (int i = 0; i < FigureControlCount; i++) {
      EXPECT_EQ(pose.controls[i], i == 12 ? -5.5 : i == 3 ? 10 : 7) << i;
    }
  }
}

}  // namespace
