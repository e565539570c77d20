// Real ways for a save to fail, for tests that run as root, where permissions stop
// nothing: a tmpfs of the test's own that is read-only or full, a file-size limit, and a
// pipe whose reader misbehaves.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// A small tmpfs at folder, mounted in a mount namespace of this process's own, so no
// other process sees it and it goes away with the process at the latest. Mounting needs
// CAP_SYS_ADMIN; without it mounted() is false and the test should skip.
class PrivateTmpfs {
 public:
  explicit PrivateTmpfs(const std::string& folder) : folder_(folder), mounted_(false) {
    mounted_ = unshare(CLONE_NEWNS) == 0 &&
               mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~PrivateTmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  bool MakeReadOnly() {
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  // Fills every free block with a file named "filler".
  void Fill() {
    FILE* filler = std::fopen((folder_ + "/filler").c_str(), "w");
    if (!filler) return;
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }

 private:
  std::string folder_;
  bool mounted_;
};

// Limits the size of the files this process writes, as a full quota would. A write past the
// limit raises SIGXFSZ, which here keeps its default action of ending the process: the
// program itself must make the write fail (EFBIG) and go on. For a child process. What the
// test program printed before is written out first: its output may be a log file already
// past the limit, as when a maintainer runs a whole test program into one.
inline void LimitFileSize(rlim_t bytes) {
  std::fflush(nullptr);
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
}

// The reading end of the pipe (FIFO) at path, open from construction on, so that a save may
// open the pipe without waiting; it reads on a thread of its own as a person's command at
// the other end would. A reader that leaves makes the next write raise SIGPIPE, which keeps
// its default action here, as in a child process the tests start.
class PipeReader {
 public:
  enum Behaviour { ReadsAll, LeavesAfter100Bytes, NeverReads };

  PipeReader(const std::string& path, Behaviour behaviour)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    std::signal(SIGPIPE, SIG_DFL);
    if (behaviour != NeverReads) thread_ = std::thread(&PipeReader::Read, this, behaviour);
  }
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool opened() const { return fd_ >= 0; }
  // What was read, once the writer has closed the pipe.
  std::string Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Read(Behaviour behaviour) {
    char buffer[4096];
    for (;;) {
      pollfd ready = {fd_, POLLIN, 0};
      if (poll(&ready, 1, 60000) <= 0) return;  // a writer a minute late never comes
      const std::size_t wanted = behaviour == LeavesAfter100Bytes ? 100 - received_.size() : 4096;
      const ssize_t got = read(fd_, buffer, wanted < sizeof buffer ? wanted : sizeof buffer);
      if (got <= 0) return;  // the writer closed the pipe
      received_.append(buffer, static_cast<std::size_t>(got));
      if (behaviour == LeavesAfter100Bytes && received_.size() >= 100) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }

  int fd_;
  std::thread thread_;
  std::string received_;
};
