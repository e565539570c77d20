// Saves of one file by several processes, as the parts of a run on a farm make them: a writer
// that is alive keeps its temporary file whoever else saves, and one killed outright leaves a
// file that the next save of the same name removes.
#include "saving/stale_temporaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "saving/atomic_file.h"
#include "support/temp_folder.h"

namespace {

// A writer in a process of its own: it opens a save of path and writes text, says so on its
// pipe, and commits once told to (or is killed before).
class OtherWriter {
 public:
  OtherWriter(const std::string& path, const std::string& text) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      AtomicFile file;
      const bool open = file.Open(path.c_str());
      if (open) std::fputs(text.c_str(), file.Stream());
      char byte = open ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
      _exit(open && file.Commit() ? 0 : 1);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char byte = 0;
    opened_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~OtherWriter() {
    if (pid_ > 0) Kill();
  }
  bool opened() const { return opened_; }
  // Lets it commit; true when it did.
  bool Commit() {
    char byte = 'g';
    int status = -1;
    const bool told = write(go_, &byte, 1) == 1;
    close(go_);
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(go_);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool opened_ = false;
};

bool SaveText(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path.c_str())) return false;
  std::fputs(text.c_str(), file.Stream());
  return file.Commit();
}

TEST(StaleTemporaryFiles, ALiveWritersFileStaysAndBothSavesFinish) {
  TempFolder folder;
  const std::string path = folder.Path("frame-0001.png");
  // A dead writer's, as TemporaryNameOf names them, and files that only look like one.
  const std::string dead = TemporaryNameOf("frame-0001.png", 4194999, 3);
  WriteFile(folder.Path(dead), "cut off");
  WriteFile(folder.Path(".frame-0001.png.notes.tmp"), "someone's notes");
  WriteFile(folder.Path(TemporaryNameOf("frame-0002.png", 4194999, 4)), "another file's");
  OtherWriter other(path, "the other writer's\n");
  ASSERT_TRUE(other.opened());

  ASSERT_TRUE(SaveText(path, "this writer's\n"));
  const std::string names = ListFolder(folder.path());
  EXPECT_EQ(names.find(dead), std::string::npos) << names;
  EXPECT_NE(names.find(".frame-0001.png.notes.tmp"), std::string::npos) << names;
  EXPECT_NE(names.find(".frame-0002.png."), std::string::npos) << names;
  EXPECT_EQ(ReadFile(path), "this writer's\n");

  // The other writer's file was left alone: its save still finishes, and its content stands.
  ASSERT_TRUE(other.Commit());
  EXPECT_EQ(ReadFile(path), "the other writer's\n");
}

TEST(StaleTemporaryFiles, AWriterKilledOutrightLeavesAFileTheNextSaveRemoves) {
  TempFolder folder;
  const std::string path = folder.Path("walk.ray");
  WriteFile(path, "before\n");
  {
    OtherWriter killed(path, "never put in place\n");
    ASSERT_TRUE(killed.opened());
    killed.Kill();
  }
  ASSERT_NE(ListFolder(folder.path()), "walk.ray\n") << "SIGKILL leaves the temporary file";
  EXPECT_EQ(ReadFile(path), "before\n");

  ASSERT_TRUE(SaveText(path, "after\n"));
  EXPECT_EQ(ListFolder(folder.path()), "walk.ray\n");
  EXPECT_EQ(ReadFile(path), "after\n");
}

}  // namespace
