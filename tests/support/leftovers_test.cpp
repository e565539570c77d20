// Nothing a test makes outlives it: not the folder of a death test's child, which ends by
// exit() without unwinding, nor the folder of a test killed with everything below its
// launcher, as a CTest timeout kills it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace {

bool Empty(const std::string& folder) {
  return ListFolder(folder).empty();
}

// Empty now or within a minute: the folder goes once the janitor has seen the test end.
bool EmptySoon(const std::string& folder) {
  for (int i = 0; i < 1200 && !Empty(folder); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Empty(folder);
}

}  // namespace

TEST(Leftovers, ADeathTestChildRemovesItsFolders) {
  TempFolder parent;
  // Given back at the end, for the tests that follow in the same process.
  const std::string scratch = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", parent.path().c_str(), 1);
  // The child runs this test again from its start, in a process of its own, with the same
  // TMPDIR: its folders are made below parent's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempFolder folder;
        WriteFile(folder.Path("made"), "by the child\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Empty(parent.path())) << ListFolder(parent.path());
  if (scratch.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", scratch.c_str(), 1);
  }
}

TEST(Leftovers, AKilledTestLeavesNoFolder) {
  TempFolder base;
  const pid_t launcher = fork();
  if (launcher == 0) {
    // A group of its own, so that it can be killed whole, as CTest kills a test's tree.
    setpgid(0, 0);
    setenv("TMPDIR", base.path().c_str(), 1);
    execl(MODELER_SCRATCH_FOLDER, MODELER_SCRATCH_FOLDER, "/bin/sh", "-c",
          "mkdir \"$TMPDIR/made\" && touch \"$TMPDIR/made/file\" && exec sleep 60",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(launcher, 0);
  // Once the test has made its files (within a minute), kill everything at once.
  bool made = false;
  for (int i = 0; i < 3000 && !made; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string scratch = ListFolder(base.path());
    if (!scratch.empty()) scratch.pop_back();
    made = !scratch.empty() && ListFolder(base.Path(scratch + "/made")) == "file\n";
  }
  EXPECT_TRUE(made);
  kill(-launcher, SIGKILL);
  waitpid(launcher, nullptr, 0);
  EXPECT_TRUE(EmptySoon(base.path())) << ListFolder(base.path());
}
