// Real ways for a save to fail, for tests that run as root, where permissions stop
// nothing: a tmpfs of the test's own that is read-only or full, and a file-size limit.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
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
    if (mounted_)
      umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  bool MakeReadOnly() {
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  // Fills every free block with a file named "filler".
  void Fill() {
    FILE* filler = std::fopen((folder_ + "/filler").c_str(), "w");
    if (!filler)
      return;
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

// Limits the size of the files this process writes, as a full quota would, and ignores
// SIGXFSZ so that a write past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};
