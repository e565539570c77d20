// Opening, closing and failing scene files; no drawing, so no display is needed.
#include "formats/ray_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw/draw_settings.h"
#include "saving/atomic_file.h"
#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

// The exact text expected at the start of each exported file. The tests compare whole files with
// it, so a changed space or number in the exporter's header must be repeated here.
const char* const SceneHeader =
    "KRV-raytracer 1.0\n\n"
    "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
    "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n";

// Expected once for each BeginRayScene call, whether it opens a scene, gets a null path or fails.
const char* const Warning = "Ray file format output is buggy (vrim)\n";

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// Stands in for the entries a draw would write.
void WriteIntoScene(const char* text) {
  // Needs an open scene, since fputs must not be given a null stream.
  std::fputs(text, DrawSettings::Get()->rayFile);
}

// Exits with 0 when the export of path fails at the end with the given error.
void ExportExpectingFailure(const std::string& path, int error) {
  if (!BeginRayScene(path.c_str())) std::exit(1);
  WriteIntoScene("entry\n");
  // Cleared so that an error left over from opening or writing cannot pass for the one EndRayScene
  // reports.
  errno = 0;
  if (EndRayScene()) std::exit(2);
  std::exit(errno == error ? 0 : 3);
}

}  // namespace

TEST(RayScene, SceneWithNothingDrawnHoldsTheHeaderAlone) {
  TempFolder folder;
  const std::string path = folder.Path("empty.ray");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(BeginRayScene(path.c_str()));
  EXPECT_TRUE(EndRayScene());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Warning);
  EXPECT_EQ(ReadFile(path), SceneHeader);
  EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
  // With nothing open, closing again changes nothing.
  EXPECT_TRUE(EndRayScene());
  EXPECT_EQ(ReadFile(path), SceneHeader);
}

TEST(RayScene, NullPathWarnsAndLeavesAnOpenSceneOpen) {
  TempFolder folder;
  const std::string path = folder.Path("open.ray");
  // One capture spans all three BeginRayScene calls below, null, path and null, hence the count of
  // 3.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BeginRayScene(nullptr));
  EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
  ASSERT_TRUE(BeginRayScene(path.c_str()));
  WriteIntoScene("before\n");
  EXPECT_FALSE(BeginRayScene(nullptr));
  // Asserted, not just expected: the next write would otherwise go to a null stream.
  ASSERT_NE(DrawSettings::Get()->rayFile, nullptr);
  WriteIntoScene("after\n");
  EXPECT_TRUE(EndRayScene());
  EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), Warning), 3);
  EXPECT_EQ(ReadFile(path), std::string(SceneHeader) + "before\nafter\n");
}

TEST(RayScene, BeginningASecondSceneFinishesTheFirst) {
  TempFolder folder;
  const std::string first = folder.Path("first.ray");
  const std::string second = folder.Path("second.ray");
  ASSERT_TRUE(BeginRayScene(first.c_str()));
  WriteIntoScene("one entry\n");
  ASSERT_TRUE(BeginRayScene(second.c_str()));
  // Read before EndRayScene is called, so beginning the second scene must itself have put the
  // first one's complete text in place.
  EXPECT_EQ(ReadFile(first), std::string(SceneHeader) + "one entry\n");
  WriteIntoScene("another\n");
  EXPECT_TRUE(EndRayScene());
  EXPECT_EQ(ReadFile(second), std::string(SceneHeader) + "another\n");
  EXPECT_EQ(ListFolder(folder.path()), "first.ray\nsecond.ray\n");
}

TEST(RayScene, ExportingAgainReplacesTheWholeFile) {
  TempFolder folder;
  const std::string path = folder.Path("scene.ray");
  // Longer than either export, and the second export is shorter than the first, so any tail
  // surviving from earlier contents would break the comparisons.
  WriteFile(path, std::string(5000, 'x'));
  for (const char* entries : {"a long first export\nwith two entries\n", "short\n"}) {
    ASSERT_TRUE(BeginRayScene(path.c_str()));
    WriteIntoScene(entries);
    EXPECT_TRUE(EndRayScene());
    EXPECT_EQ(ReadFile(path), std::string(SceneHeader) + entries);
  }
  EXPECT_EQ(ListFolder(folder.path()), "scene.ray\n");
}

TEST(RayScene, FileThatCannotBeCreatedIsReportedAndLeavesNothingOpen) {
  TempFolder folder;
  WriteFile(folder.Path("plain"), "x");
  struct Case {
    std::string path;
    int error;
  };
  // In turn: a parent folder that does not exist, a parent that is a plain file, and a target that
  // is itself a folder.
  const Case cases[] = {
      {folder.Path("missing/scene.ray"), ENOENT},
      {folder.Path("plain/scene.ray"), ENOTDIR},
      {folder.path(), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    // Reset on each round, so the previous case's error cannot satisfy this one.
    errno = 0;
    EXPECT_FALSE(BeginRayScene(c.path.c_str()));
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Warning);
    EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
  }
  EXPECT_EQ(ListFolder(folder.path()), "plain\n");
}

// EXPECT_EXIT runs its statement in a child, so the size limit never touches the test process,
// which then inspects the folder both share.
TEST(RayScene, ExportThatRunsOutOfSpaceFailsAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder.Path("scene.ray");
  WriteFile(path, "the previous scene\n");
  // The header alone is larger than this limit.
  EXPECT_EXIT(
      {
        LimitFileSize(100);
        ExportExpectingFailure(path, EFBIG);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path), "the previous scene\n");
  EXPECT_EQ(ListFolder(folder.path()), "scene.ray\n");

  const std::string full = folder.Path("full.ray");
  // /dev/full opens normally but fails every write with ENOSPC, giving a full disk without filling
  // one.
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  EXPECT_EXIT(ExportExpectingFailure(full, ENOSPC), testing::ExitedWithCode(0), "");
}

TEST(RaySceneDeathTest, WriterWithNoSceneOpenEndsTheProcess) {
  // exit(-1) reaches the parent as status 255.
  for (void (*writer)() : {WriteTransform, WriteMaterial}) {
    // The Eq matcher demands that this message be the child's entire stderr; a bare string would
    // be taken as a regular expression and could match just part of it.
    EXPECT_EXIT(writer(), testing::ExitedWithCode(255),
                testing::Eq(std::string("No .ray file opened for writing, bailing out.\n")));
  }
}
