#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The mode a plain fopen would give a new file.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Saving through a symbolic link updates the file it points to, as writing in place
// would; the link itself stays.
std::string ResolvedTarget(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) return resolved;
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int LastError() { return errno ? errno : EIO; }

}  // namespace

AtomicFile::AtomicFile() : stream_(nullptr), error_(0) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const char* path) {
  Abandon();
  error_ = 0;
  if (!path || !*path) {
    error_ = ENOENT;
    return false;
  }
  path_ = ResolvedTarget(path);
  tempPath_.clear();

  struct stat existing;
  const bool exists = stat(path_.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device, pipe or folder cannot be replaced by renaming; write to it directly, as
    // a plain fopen would (and fail the same way for a folder).
    stream_ = std::fopen(path_.c_str(), "w");
    if (!stream_) error_ = LastError();
    return stream_ != nullptr;
  }

  const std::string::size_type slash = path_.rfind('/');
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string pattern = FolderOf(path_) + "/." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    error_ = LastError();
    return false;
  }
  tempPath_ = buffer.data();

  // mkstemp makes the file private; give it the mode the file would have had.
  if (exists) {
    fchmod(fd, existing.st_mode & 07777);
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Only root may give a file away; anyone else keeps their own ownership.
    }
  } else {
    fchmod(fd, NewFileMode());
  }

  stream_ = fdopen(fd, "w");
  if (!stream_) {
    error_ = LastError();
    close(fd);
    unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!stream_) return false;
  FILE* stream = stream_;
  stream_ = nullptr;

  // A failed buffered write leaves its errno behind; no call since has cleared it.
  bool ok = !std::ferror(stream) && std::fflush(stream) == 0;
  if (ok && !tempPath_.empty()) ok = fsync(fileno(stream)) == 0;
  if (!ok) error_ = LastError();
  errno = 0;
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    error_ = LastError();
  }
  if (tempPath_.empty()) return ok;

  if (ok && std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    ok = false;
    error_ = LastError();
  }
  if (ok) {
    SyncFolder(FolderOf(path_));
  } else {
    unlink(tempPath_.c_str());
  }
  tempPath_.clear();
  return ok;
}

void AtomicFile::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}
