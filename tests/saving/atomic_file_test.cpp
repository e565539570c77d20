#include "saving/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "saving/process_start.h"
#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

// Writes text to path through AtomicFile; 0 on success, else the error it reports.
int Save(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path.c_str())) return file.error();
  std::fputs(text.c_str(), file.Stream());
  return file.Commit() ? 0 : file.error();
}

// As Save, with other calls between the writes that leave errno changed, as the drawing
// between the entries of a scene does.
int SaveInPieces(const std::string& path, const std::string& text) {
  AtomicFile file;
  if (!file.Open(path.c_str())) return file.error();
  std::fputs(text.c_str(), file.Stream());
  std::fflush(file.Stream());
  access("/no/such/path", F_OK);
  std::fputs(text.c_str(), file.Stream());
  access("/no/such/path", F_OK);
  return file.Commit() ? 0 : file.error();
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Permissions bind root only loosely, so a child process drops to an ordinary user.
void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::exit(100);
}

mode_t LinkModeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Empty when the two are equal, else where they part, so that a failure stays short.
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) at++;
  return "got " + std::to_string(got.size()) + " bytes, expected " +
         std::to_string(expected.size()) + ", first difference at byte " + std::to_string(at);
}

ino_t InodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Reads what arrives at fd on a thread of its own until every writer has gone, as the
// command at the other end of a pipe or the terminal would; a terminal's line ends lose the
// carriage return that the terminal adds.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_(&Drain::Read, this) {}
  ~Drain() { Received(); }
  // Waits, up to a minute, until size bytes have come. A terminal's master may answer the
  // closing of the last slave before it has handed over all that was written.
  void WaitFor(std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    grown_.wait_for(lock, std::chrono::seconds(60), [&] { return received_.size() >= size; });
  }
  std::string Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the end of a pipe, or EIO from a terminal's master
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t i = 0; i < got; i++) {
        if (buffer[i] != '\r') received_ += buffer[i];
      }
      grown_.notify_all();
    }
    close(fd_);
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable grown_;
  std::string received_;
  std::thread thread_;  // last: it starts reading as soon as it is made
};

}  // namespace

TEST(AtomicFile, NewFileGetsTheModeAPlainCreateWouldGive) {
  struct Case {
    mode_t mask;
    mode_t mode;
  };
  const Case cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TempFolder folder;
    const std::string path = folder.Path("scene.ray");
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
  EXPECT_EQ(ListFolder(folder.Path("real")), "scene.ray\n");

  // A link to nothing yet is followed, as a plain fopen would, and stays a link.
  const std::string dangling = folder.Path("dangling.ray");
  ASSERT_EQ(symlink(folder.Path("real/later.ray").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(Save(dangling, "later"), 0);
  EXPECT_TRUE(S_ISLNK(LinkModeOf(dangling)));
  EXPECT_EQ(ReadFile(folder.Path("real/later.ray")), "later");
  EXPECT_EQ(ListFolder(folder.Path("real")), "later.ray\nscene.ray\n");
}

// Saved through a link to nothing yet, a file is made as any new file is: whole, or not at
// all. On a full disk nothing is left where the link leads.
TEST(AtomicFile, SavingThroughALinkToNothingYetOnAFullDiskLeavesNothing) {
  TempFolder folder;
  const std::string small = folder.Path("small");
  mkdir(small.c_str(), 0755);
  const std::string link = folder.Path("link.ray");
  ASSERT_EQ(symlink("small/big.ray", link.c_str()), 0);
  PrivateTmpfs tmpfs(small);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  // Of its 64 KiB, room for a quarter of the file.
  WriteFile(small + "/filler", std::string(48 * 1024, 'x'));
  EXPECT_EQ(Save(link, std::string(64 * 1024, 'y')), ENOSPC);
  EXPECT_EQ(ListFolder(small), "filler\n");
}

TEST(AtomicFile, DevicesAndPipesAreWrittenDirectlyAndNeverReplaced) {
  TempFolder folder;
  // Through links, so that nothing here could ever rename over a real device.
  const std::string null = folder.Path("null");
  const std::string full = folder.Path("full");
  ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);

  EXPECT_EQ(Save(null, "gone"), 0);
  EXPECT_EQ(Save(full, "no room"), ENOSPC);
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
  EXPECT_EQ(ListFolder(folder.path()), "full\nnull\n");

  const std::string pipe = folder.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Save(pipe, "through"), 0);
  char received[16] = {};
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
  const Case cases[] = {
      // No temporary file can be made there, and rewriting in place could lose the file.
      {"writable file, read-only folder", 0555, 0666, EACCES, "old"},
      {"new file, read-only folder", 0555, 0, EACCES, nullptr},
      {"write-protected file, writable folder", 0777, 0444, EACCES, "old"},
      {"writable file, writable folder", 0777, 0666, 0, "new"},
      // A folder shared by all, with the sticky bit: another user's file there may be
      // written but not replaced, so it is written in place; one that may not be written
      // is refused before anything is made.
      {"another's writable file, sticky folder", 01777, 0666, 0, "new"},
      {"another's write-protected file, sticky folder", 01777, 0644, EACCES, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("scene.ray");
    if (c.fileMode) {
      WriteFile(path, "old");
      chmod(path.c_str(), c.fileMode);
    }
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
      EXPECT_EQ(ModeOf(path), 0u);
    }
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
    std::fflush(file.Stream());
    // The one new name in the folder is the temporary file.
    std::string listing = ListFolder(folder.path());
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
// alarm ends if the save hangs. A reader that stops meets limits lowered for the test: the
// test below waits the modeler's own out.
TEST(AtomicFile, SaveIntoAPipeFinishesOrFailsWithoutWaitingForever) {
  struct Case {
    const char* name;
    bool reader;
    PipeReader::Behaviour behaviour;
    int error;
  };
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
          alarm(120);
          if (c.error == ETIMEDOUT) {
            AtomicFile::SetReaderLimits(std::chrono::milliseconds(100),
                                        std::chrono::milliseconds(100));
          }
          std::unique_ptr<PipeReader> reader;
          if (c.reader) reader = std::make_unique<PipeReader>(path, c.behaviour);
          const int error = Save(path, content);
          if (error != c.error) {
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
    EXPECT_EQ(ListFolder(folder.path()), "pipe\n");
  }
}

// As a shell starts a program with `>> log`, `| command` or on a terminal: the name of the
// descriptor reaches the very file, pipe or terminal the descriptor is open on, and the
// descriptor stays open for what the program writes next.
TEST(AtomicFile, NameOfAnOpenDescriptorIsWrittenIntoThatDescriptor) {
  enum Kind { AppendedLog, Pipe, Terminal };
  struct Case {
    const char* name;
    Kind kind;
    int number;        // the descriptor's number in the process that saves
    const char* path;  // "link" for a symbolic link to /proc/self/fd/<number>
  };
  // clang-format off
  const Case cases[] = {
      {"log, /dev/stdout",            AppendedLog, 1, "/dev/stdout"},
      {"log, /dev/fd/N",              AppendedLog, 9, "/dev/fd/9"},
      {"log, link to /proc/self/fd/N", AppendedLog, 9, "link"},
      {"pipe, /dev/stderr",           Pipe,        2, "/dev/stderr"},
      {"pipe, /proc/self/fd/N",       Pipe,        9, "/proc/self/fd/9"},
      {"terminal, /dev/stdout",       Terminal,    1, "/dev/stdout"},
  };
  // clang-format on
  // More than a pipe or a terminal holds, so the save must wait for the reader.
  std::string content;
  for (int line = 0; content.size() < 200000; line++) content += std::to_string(line) + "\n";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string log = folder.Path("log");
    std::string path = c.path;
    if (path == "link") {
      path = folder.Path("scene.ray");
      ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(c.number)).c_str(), path.c_str()), 0);
    }
    int fd = -1;
    int drained = -1;  // the end a reader drains, for a pipe or a terminal
    if (c.kind == AppendedLog) {
      WriteFile(log, "earlier\n");
      fd = open(log.c_str(), O_WRONLY | O_APPEND);
    } else if (c.kind == Pipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      drained = ends[0];
      fd = ends[1];
    } else {
      ASSERT_EQ(openpty(&drained, &fd, nullptr, nullptr, nullptr), 0);
    }
    ASSERT_GE(fd, 0);
    const ino_t inode = InodeOf(log);
    // Forked by hand before the reader's thread starts: a child forked while another thread
    // holds the allocator's lock would wait for it for ever.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(120);
      dup2(fd, c.number);
      const int error = Save(path, content);
      if (error != 0) {
        std::fprintf(stderr, "the save gave %s\n", std::strerror(error));
        _exit(1);
      }
      const bool after = write(c.number, "after\n", 6) == 6;
      _exit(after ? 0 : 2);
    }
    std::unique_ptr<Drain> drain;
    if (drained >= 0) drain = std::make_unique<Drain>(drained);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    if (drain) drain->WaitFor(content.size() + 6);
    close(fd);
    if (c.kind == AppendedLog) {
      EXPECT_EQ(Difference(ReadFile(log), "earlier\n" + content + "after\n"), "");
      EXPECT_EQ(InodeOf(log), inode);
    } else {
      EXPECT_EQ(Difference(drain->Received(), content + "after\n"), "");
    }
    EXPECT_EQ(ListFolder(folder.path()), std::string(c.kind == AppendedLog ? "log\n" : "") +
                                             (std::string(c.path) == "link" ? "scene.ray\n" : ""));
  }
}

TEST(AtomicFile, NameOfADescriptorNotOpenForWritingFailsAndTouchesNothing) {
  TempFolder folder;
  const std::string log = folder.Path("log");
  WriteFile(log, "earlier\n");
  const int readOnly = open(log.c_str(), O_RDONLY);
  ASSERT_GE(readOnly, 0);
  const std::string paths[] = {
      "/dev/fd/" + std::to_string(readOnly),
      "/proc/self/fd/999",  // not open
      "/dev/fd/99999999999",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    AtomicFile file;
    EXPECT_FALSE(file.Open(path.c_str()));
    EXPECT_EQ(file.error(), EBADF);
  }
  close(readOnly);
  EXPECT_EQ(ReadFile(log), "earlier\n");
  EXPECT_EQ(ListFolder(folder.path()), "log\n");
}

// A pipe the program was started with is shared with its reader, so the save cannot make it
// non-blocking; still it must not wait forever for a reader that stopped or went away. The
// one test that waits out the modeler's real limit: a reader that stops is given up on no
// sooner than that.
TEST(AtomicFile, NameOfAPipeWhoseReaderStopsOrLeavesFailsInsteadOfWaiting) {
  struct Case {
    const char* name;
    bool readerStays;
    int error;
  };
  const Case cases[] = {{"reader stops taking", true, ETIMEDOUT}, {"reader left", false, EPIPE}};
  const std::string content(1 << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    if (!c.readerStays) close(ends[0]);
    EXPECT_EXIT(
        {
          alarm(120);
          std::signal(SIGPIPE, SIG_DFL);
          const auto start = std::chrono::steady_clock::now();
          if (Save("/dev/fd/" + std::to_string(ends[1]), content) != c.error) std::exit(1);
          const bool waited = std::chrono::steady_clock::now() - start >= AtomicFile::stallLimit;
          std::exit(c.error != ETIMEDOUT || waited ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    close(ends[1]);
    if (c.readerStays) close(ends[0]);
  }
}

// Any path that the system can make a file at can be saved, though the temporary file's
// name beside it is longer than the file's own.
TEST(AtomicFile, SavesAtAPathAsLongAsTheSystemTakes) {
  TempFolder folder;
  const std::string path = folder.LongestPath(".ray");
  ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
  EXPECT_EQ(Save(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  chmod(path.c_str(), 0640);
  EXPECT_EQ(Save(path, "newer"), 0);
  EXPECT_EQ(ReadFile(path), "newer");
  EXPECT_EQ(ModeOf(path) & 07777, 0640u);
  // Through a link to it, which stays a link.
  const std::string link = folder.Path("link.ray");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(Save(link, "newest"), 0);
  EXPECT_EQ(ReadFile(path), "newest");
  EXPECT_TRUE(S_ISLNK(LinkModeOf(link)));
  const std::string folderOfFile = path.substr(0, path.rfind('/'));
  EXPECT_EQ(ListFolder(folderOfFile), path.substr(path.rfind('/') + 1) + "\n");
}

// Names that only look like those of descriptors are files like any other.
TEST(AtomicFile, FilesNamedLikeDescriptorsAreSavedAsFiles) {
  TempFolder folder;
  mkdir(folder.Path("fd").c_str(), 0755);
  for (const char* name : {"fd/1", "stdout"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    WriteFile(path, "old");
    EXPECT_EQ(Save(path, "new"), 0);
    EXPECT_EQ(ReadFile(path), "new");
  }
  EXPECT_EQ(ListFolder(folder.Path("fd")), "1\n");
}

// A program ended by a signal while it saves, as by Ctrl+C, `kill`, a closed terminal or a
// batch scheduler's warning before it kills (SIGUSR1, SIGXCPU): the save's temporary file
// goes, the file at the path keeps its earlier content, a file saved before stays, and the
// program's parent sees it ended by that signal. A signal the program was started ignoring,
// as under nohup, lets the save finish.
TEST(AtomicFile, SignalDuringASaveRemovesItsTemporaryFileAndEndsTheProgram) {
  struct Case {
    int signal;
    bool ignoredAtStart;
  };
  // clang-format off
  const Case cases[] = {
      {SIGINT,  false}, {SIGTERM, false}, {SIGHUP,    false}, {SIGQUIT, false},
      {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM,   false}, {SIGXCPU, false},
      {SIGPIPE, false}, {SIGABRT, false}, {SIGVTALRM, false},
      {SIGHUP,  true},  {SIGUSR1, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal) + std::string(c.ignoredAtStart ? ", ignored" : ""));
    TempFolder folder;
    const std::string earlier = folder.Path("pose.pos");
    const std::string finished = folder.Path("shot.bmp");
    WriteFile(earlier, "earlier\n");
    const auto save = [&] {
      alarm(120);
      // No core file from the signals whose default action dumps one.
      const rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      std::signal(c.signal, c.ignoredAtStart ? SIG_IGN : SIG_DFL);
      PrepareProcess();
      if (Save(finished, "finished\n") != 0) std::exit(1);
      AtomicFile file;
      if (!file.Open(earlier.c_str())) std::exit(2);
      std::fputs("half of the new", file.Stream());
      std::fflush(file.Stream());
      // From another thread, as a signal from outside may land on any of the program's.
      std::thread([&] { kill(getpid(), c.signal); }).join();
      std::fputs(" content\n", file.Stream());
      std::exit(file.Commit() ? 0 : 3);
    };
    if (c.ignoredAtStart) {
      EXPECT_EXIT(save(), testing::ExitedWithCode(0), "");
      EXPECT_EQ(ReadFile(earlier), "half of the new content\n");
    } else {
      EXPECT_EXIT(save(), testing::KilledBySignal(c.signal), "");
      EXPECT_EQ(ReadFile(earlier), "earlier\n");
    }
    EXPECT_EQ(ReadFile(finished), "finished\n");
    EXPECT_EQ(ListFolder(folder.path()), "pose.pos\nshot.bmp\n");
  }
}
