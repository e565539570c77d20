/*
 * Saves files through AtomicFile and checks both the error that comes back and what the folder
 * holds afterwards. Most tests go through Save, which runs Open, a write to Stream and Commit in
 * that order and turns the outcome into 0 or an errno value. They then compare content, mode bits
 * and the folder listing, where a leftover temporary file would show up as an extra name. Cases
 * that need a file-size limit, an ordinary user or an alarm run inside EXPECT_EXIT, so the changed
 * process state ends with the child and the result returns as its exit code.
 */
#include "formats/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

// Writes text to path through AtomicFile; 0 on success, else the error it reports.
int Save(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path.c_str())) return file.error();
  // The result of fputs is not looked at: the text may still sit in the stdio buffer, so a failed
  // write has to come out of Commit.
  std::fputs(text.c_str(), file.Stream());
  return file.Commit() ? 0 : file.error();
}

// As Save, with other calls between the writes that leave errno changed, as the drawing
// between the entries of a scene does.
int SaveInPieces(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path.c_str())) return file.error();
  std::fputs(text.c_str(), file.Stream());
  // Flushing makes the first piece reach the file now, so under a size limit the write fails here,
  // before the calls that follow.
  std::fflush(file.Stream());
  // Fails and sets errno to ENOENT. A Commit that simply read errno at the end would then report
  // ENOENT instead of the write's own error.
  access("/no/such/path", F_OK);
  std::fputs(text.c_str(), file.Stream());
  access("/no/such/path", F_OK);
  return file.Commit() ? 0 : file.error();
}

// Follows symbolic links and returns the file type along with the permissions, so callers mask
// with 07777 to compare permissions alone. A result of 0 means that stat failed, as for a missing
// file.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Permissions bind root only loosely, so a child process drops to an ordinary user.
void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  // The groups go first and the user last, because after setuid the process no longer has the
  // privilege to change its groups. Exit code 100 differs from the 0 and EACCES that the calling
  // test expects, so a failed drop cannot pass as a result.
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::exit(100);
}

// Looks at the link itself where ModeOf looks at its target, which shows whether a save kept the
// link or replaced it.
mode_t LinkModeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

}  // namespace

TEST(AtomicFile, NewFileGetsTheModeAPlainCreateWouldGive) {
  struct Case {
    mode_t mask;
    mode_t mode;
  };
  // Each mode is 0666 with the bits of the mask removed: 0666 without 022 is 0644, and without 077
  // it is 0600.
  const Case cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TempFolder folder;
    const std::string path = folder.Path("scene.ray");
    // The mask belongs to the whole process, so it is put back right after the save, before the
    // expectations create or read anything else.
    const mode_t previous = umask(c.mask);
    const int error = Save(path, "new\n");
    umask(previous);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_EQ(ModeOf(path) & 07777, c.mode);
    EXPECT_EQ(ListFolder(folder.path()), "scene.ray\n");
  }
}

TEST(AtomicFile, ExistingFileIsReplacedWholeAndKeepsItsMode) {
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    const std::string path = folder.Path("pose.pos");
    // Longer than the new text, so writing over it without truncating would leave a tail that the
    // content check catches.
    WriteFile(path, "an older and much longer content\n");
    chmod(path.c_str(), mode);
    EXPECT_EQ(Save(path, "short\n"), 0);
    EXPECT_EQ(ReadFile(path), "short\n");
    EXPECT_EQ(ModeOf(path) & 07777, mode);
    EXPECT_EQ(ListFolder(folder.path()), "pose.pos\n");
  }
}

TEST(AtomicFile, AbandonedOrUncommittedFileLeavesTargetAndNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.Path("shot.bmp");
  WriteFile(path, "old");
  {
    AtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::fputs("half", file.Stream());
    // The temporary file is there to be seen while the file is open.
    EXPECT_NE(ListFolder(folder.path()), "shot.bmp\n");
    file.Abandon();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
  }
  {
    // No Abandon and no Commit here: leaving the scope must discard the temporary file by itself.
    AtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::fputs("half", file.Stream());
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(ListFolder(folder.path()), "shot.bmp\n");
}

TEST(AtomicFile, PathThatCannotBeCreatedFailsWithItsReasonAndCreatesNothing) {
  TempFolder folder;
  WriteFile(folder.Path("plain"), "x");
  mkdir(folder.Path("sub").c_str(), 0755);
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"missing folder", folder.Path("missing/scene.ray"), ENOENT},
      {"parent is a file", folder.Path("plain/scene.ray"), ENOTDIR},
      {"path is a folder", folder.Path("sub"), EISDIR},
      {"empty path", "", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AtomicFile file;
    EXPECT_FALSE(file.Open(c.path.c_str()));
    EXPECT_EQ(file.error(), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
  // For a null path only the refusal is checked, not which error is reported.
  AtomicFile file;
  EXPECT_FALSE(file.Open(nullptr));
  EXPECT_EQ(ListFolder(folder.path()), "plain\nsub\n");
  EXPECT_EQ(ListFolder(folder.Path("sub")), "");
}

TEST(AtomicFile, SavingThroughASymbolicLinkReplacesTheFileItPointsTo) {
  TempFolder folder;
  mkdir(folder.Path("real").c_str(), 0755);
  const std::string target = folder.Path("real/scene.ray");
  const std::string link = folder.Path("link.ray");
  WriteFile(target, "old");
  chmod(target.c_str(), 0640);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  EXPECT_EQ(Save(link, "new"), 0);
  EXPECT_TRUE(S_ISLNK(LinkModeOf(link)));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ModeOf(target) & 07777, 0640u);
  // The listing is of the target's folder, so it also shows that no temporary file stayed beside
  // the target.
  EXPECT_EQ(ListFolder(folder.Path("real")), "scene.ray\n");

  // A link to nothing yet is followed, as a plain fopen would, and stays a link.
  const std::string dangling = folder.Path("dangling.ray");
  ASSERT_EQ(symlink(folder.Path("real/later.ray").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(Save(dangling, "later"), 0);
  EXPECT_TRUE(S_ISLNK(LinkModeOf(dangling)));
  EXPECT_EQ(ReadFile(folder.Path("real/later.ray")), "later");
}

TEST(AtomicFile, DevicesAndPipesAreWrittenDirectlyAndNeverReplaced) {
  TempFolder folder;
  // Through links, so that nothing here could ever rename over a real device.
  const std::string null = folder.Path("null");
  const std::string full = folder.Path("full");
  ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);

  EXPECT_EQ(Save(null, "gone"), 0);
  // Writing to /dev/full fails with ENOSPC. The text is short enough to wait in the stdio buffer,
  // so the error may first appear when Commit flushes it.
  EXPECT_EQ(Save(full, "no room"), ENOSPC);
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
  EXPECT_EQ(ListFolder(folder.path()), "full\nnull\n");

  const std::string pipe = folder.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A non-blocking open for reading returns without waiting for a writer, and having a reader lets
  // the save open the other end in this same thread.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Save(pipe, "through"), 0);
  char received[16] = {};
  // "through" is 7 bytes, and the zeroed array ends the string after them for the next check.
  EXPECT_EQ(read(reader, received, sizeof received), 7);
  EXPECT_STREQ(received, "through");
  close(reader);
  EXPECT_TRUE(S_ISFIFO(LinkModeOf(pipe)));
}

TEST(AtomicFile, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string existing = folder.Path("kept.ray");
  const std::string fresh = folder.Path("fresh.ray");
  WriteFile(existing, "old content\n");
  // 10000 bytes go well past the limit of 4096 set in the child, so each save fails partway
  // through its content.
  const std::string big(10000, 'x');
  EXPECT_EXIT(
      {
        LimitFileSize(4096);
        const int first = Save(existing, big);
        const int second = Save(fresh, big);
        const int third = SaveInPieces(existing, big);
        std::exit(first == EFBIG && second == EFBIG && third == EFBIG ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(existing), "old content\n");
  EXPECT_EQ(ListFolder(folder.path()), "kept.ray\n");
}

TEST(AtomicFile, FolderThatRefusesNewFilesRefusesTheSaveAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;  // 0: no file there before
    int error;
    const char* content;  // afterwards; null: no file
  };
  // The third case matters because a rename needs write permission on the folder only: it could
  // replace a 0444 file, yet the save must refuse. The last case shows that the ordinary user can
  // save when both modes allow it.
  const Case cases[] = {
      // No temporary file can be made there, and rewriting in place could lose the file.
      {"writable file, read-only folder", 0555, 0666, EACCES, "old"},
      {"new file, read-only folder", 0555, 0, EACCES, nullptr},
      {"write-protected file, writable folder", 0777, 0444, EACCES, "old"},
      {"writable file, writable folder", 0777, 0666, 0, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("scene.ray");
    if (c.fileMode) {
      WriteFile(path, "old");
      chmod(path.c_str(), c.fileMode);
    }
    // Comes after the file is written, since an owner other than root could not create it in a
    // 0555 folder.
    chmod(folder.path().c_str(), c.folderMode);
    EXPECT_EXIT(
        {
          BecomeOrdinaryUser();
          std::exit(Save(path, "new"));
        },
        testing::ExitedWithCode(c.error), "");
    if (c.content) {
      EXPECT_EQ(ReadFile(path), c.content);
      EXPECT_EQ(ModeOf(path) & 07777, c.fileMode);
    } else {
      // A mode of 0 means stat found nothing, so the refused save created no file.
      EXPECT_EQ(ModeOf(path), 0u);
    }
    // Gives the owner write permission again, which anyone but root needs to remove entries from
    // the folder.
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(ListFolder(folder.path()), c.content ? "scene.ray\n" : "");
  }
}

TEST(AtomicFile, NewContentIsItsOwnersAloneUntilItIsInPlace) {
  struct Case {
    const char* name;
    mode_t before;  // 0: no file there before
    mode_t after;
  };
  const Case cases[] = {
      {"new file", 0, 0644}, {"shared file", 0644, 0644}, {"anyone's file", 0666, 0666}};
  // A fixed mask makes the expected modes certain: a new file gets 0666 without 022, that is 0644,
  // while the existing 0666 file must keep its mode in spite of the mask.
  const mode_t previousMask = umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("pose.pos");
    if (c.before) {
      WriteFile(path, "old");
      chmod(path.c_str(), c.before);
    }
    AtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::fputs("secret", file.Stream());
    // Moves the text out of the stdio buffer, so the mode is checked while the file really holds
    // the new content.
    std::fflush(file.Stream());
    // The one new name in the folder is the temporary file.
    std::string listing = ListFolder(folder.path());
    // Removes the 9 characters of the old file's entry, newline included, which leaves the
    // temporary name alone in the listing.
    if (c.before) listing.erase(listing.find("pose.pos\n"), 9);
    ASSERT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1) << listing;
    EXPECT_EQ(ModeOf(folder.Path(listing.substr(0, listing.size() - 1))) & 07777, 0600u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(path) & 07777, c.after);
    EXPECT_EQ(ReadFile(path), "secret");
  }
  umask(previousMask);
}

// Each case runs in a child process that keeps the default action of SIGPIPE, and that an
// alarm ends if the save hangs.
TEST(AtomicFile, SaveIntoAPipeFinishesOrFailsWithoutWaitingForever) {
  struct Case {
    const char* name;
    // When false, no PipeReader is made and the behaviour beside it is not used.
    bool reader;
    PipeReader::Behaviour behaviour;
    int error;
  };
  // EPIPE has to come back as an error although SIGPIPE would by default end the child, and
  // ETIMEDOUT has to come before the 10-second alarm does.
  const Case cases[] = {
      {"nobody reads", false, PipeReader::ReadsAll, ENXIO},
      {"reader takes everything", true, PipeReader::ReadsAll, 0},
      {"reader leaves", true, PipeReader::LeavesAfter100Bytes, EPIPE},
      {"reader stops taking", true, PipeReader::NeverReads, ETIMEDOUT},
  };
  // Much more than a pipe holds.
  const std::string content(1 << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
          alarm(10);
          std::unique_ptr<PipeReader> reader;
          if (c.reader) reader = std::make_unique<PipeReader>(path, c.behaviour);
          const int error = Save(path, content);
          if (error != c.error) {
            // Exit codes 1 and 2 tell a wrong error from wrong content, and the text on stderr
            // gives the detail.
            std::fprintf(stderr, "the save gave %s\n", std::strerror(error));
            std::exit(1);
          }
          if (c.error == 0 && reader->Received() != content) {
            std::fprintf(stderr, "the reader got %zu bytes\n", reader->Received().size());
            std::exit(2);
          }
          std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The pipe must still be there under its name, with no temporary file beside it, whether the
    // save succeeded or failed.
    EXPECT_EQ(ListFolder(folder.path()), "pipe\n");
  }
}
