// Paths as text: what the saves, the checks of names and the formats' names of files beside
// each other build on, so the spellings a person may type (doubled and trailing slashes,
// dots, names with no folder) are split as the system reads them.
#include "saving/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

TEST(Paths, SplitsANameIntoItsFolderAndLastPart) {
  struct Case {
    const char* path;
    const char* folder;
    const char* last;
  };
  const Case cases[] = {
      {"a.png", ".", "a.png"},
      {"/a.png", "/", "a.png"},
      {"/d/e/a.png", "/d/e", "a.png"},
      {"d//a.png", "d", "a.png"},
      {"d/", "d", ""},
      {"/", "/", ""},
      {"", ".", ""},
      {"d/..", "d", ".."},
      {"d.x/a", "d.x", "a"},
      {"\xc3\xa9/\xc3\xa9.png", "\xc3\xa9", "\xc3\xa9.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(LastPartOf(c.path), c.last) << c.path;
  }
  EXPECT_EQ(JoinPath("/", "a"), "/a");
  EXPECT_EQ(JoinPath("d/e", "a"), "d/e/a");
}

TEST(Paths, AnExtensionIsTheLastPartsFromItsLastDot) {
  struct Case {
    const char* path;
    const char* without;
  };
  const Case cases[] = {
      {"scene.pov", "scene"},   {"d/a.tar.gz", "d/a.tar"}, {"a.", "a"},
      {".obj", ".obj"},         {"d/.obj", "d/.obj"},      {"d.x/a", "d.x/a"},
      {"f-%02d.pov", "f-%02d"}, {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutExtension(c.path), c.without) << c.path;
}

TEST(Paths, TidiesAFolderThatDoesNotExistAsText) {
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string cwd = here;
  struct Case {
    std::string path;
    std::string tidy;
  };
  const Case cases[] = {
      {"/a/./b//c/", "/a/b/c"},
      {"/a/b/..", "/a"},
      {"/..", "/"},
      {"/../x", "/x"},
      {"/", "/"},
      {"missing", cwd + "/missing"},
      {".", cwd},
      {"missing/../other/", cwd + "/other"},
  };
  for (const Case& c : cases) EXPECT_EQ(TidyPath(c.path), c.tidy) << c.path;
}

}  // namespace
