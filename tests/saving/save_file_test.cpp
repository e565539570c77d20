// The one save of every format: a file, or files that belong together, made, written and put
// in place, or else every file at its path left as it was.
#include "saving/save_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

FileWriter Writing(const std::string& text) {
  return [text](FILE* out) {
    std::fputs(text.c_str(), out);
    return true;
  };
}

TEST(SaveFile, ContentTheWriterRefusesSavesNothing) {
  TempFolder folder;
  const std::string path = folder.Path("picture.png");
  WriteFile(path, "earlier\n");
  errno = 0;
  EXPECT_FALSE(SaveFile(path.c_str(), [](FILE* out) {
    std::fputs("half", out);
    errno = EINVAL;
    return false;
  }));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(ReadFile(path), "earlier\n");
  EXPECT_EQ(ListFolder(folder.path()), "picture.png\n");
}

TEST(SaveFiles, AFileThatCannotBeMadeLeavesEveryFileAsItWas) {
  TempFolder folder;
  const std::string library = folder.Path("walk.mtl");
  WriteFile(library, "earlier library\n");
  std::size_t failed = 9;
  EXPECT_FALSE(SaveFiles({{library, Writing("new library\n")},
                          {folder.Path("missing/walk.obj"), Writing("new meshes\n")}},
                         &failed));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(ReadFile(library), "earlier library\n");
  EXPECT_EQ(ListFolder(folder.path()), "walk.mtl\n");
}

TEST(SaveFiles, AWriteThatFailsLeavesEveryFileAsItWas) {
  TempFolder folder;
  const std::string library = folder.Path("walk.mtl");
  const std::string meshes = folder.Path("walk.obj");
  WriteFile(library, "earlier library\n");
  WriteFile(meshes, "earlier meshes\n");
  // The second file passes a limit on file sizes; the first, written in full, is not put in
  // place either.
  EXPECT_EXIT(
      {
        LimitFileSize(4096);
        std::size_t failed = 9;
        const bool saved = SaveFiles(
            {{library, Writing("new library\n")}, {meshes, Writing(std::string(10000, 'v'))}},
            &failed);
        std::exit(!saved && errno == EFBIG && failed == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(library), "earlier library\n");
  EXPECT_EQ(ReadFile(meshes), "earlier meshes\n");
  EXPECT_EQ(ListFolder(folder.path()), "walk.mtl\nwalk.obj\n");
}

}  // namespace
