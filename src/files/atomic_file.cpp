#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a file of our own beside target. Mode 0666 lets the umask and any default ACL of
// the folder apply, exactly as they would to a file created by a plain fopen.
int CreateTemporary(const std::string& target, std::string* tempPath) {
  static unsigned serial = 0;
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // A prefix of the name keeps the temporary name within NAME_MAX.
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
  for (int attempt = 0; attempt < 100; attempt++) {
    *tempPath = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                std::to_string(serial++) + ".tmp";
    const int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicFile::AtomicFile() : stream_(nullptr), fd_(-1), error_(0) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(int code) {
  if (error_ == 0) error_ = code ? code : errno ? errno : EIO;
  return false;
}

ssize_t AtomicFile::WriteToFile(void* self, const char* data, size_t size) {
  AtomicFile* file = static_cast<AtomicFile*>(self);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = write(file->fd_, data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file->Fail(written == 0 ? EIO : 0);
      return -1;
    }
    done += static_cast<size_t>(written);
  }
  return static_cast<ssize_t>(size);
}

bool AtomicFile::Open(const char* path) {
  Abandon();
  error_ = 0;
  if (!path || !*path) return Fail(ENOENT);
  path_ = path;

  struct stat target;
  const bool exists = stat(path, &target) == 0;
  if (exists && S_ISREG(target.st_mode)) {
    // A file that a plain fopen could not write is not replaced either.
    if (access(path, W_OK) != 0) return Fail();
    // Saving through a symbolic link replaces the file it points to; the link stays.
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) path_ = resolved;
  }

  struct stat link;
  const bool absent = !exists && lstat(path, &link) != 0 && errno == ENOENT;
  if (absent || (exists && S_ISREG(target.st_mode))) {
    fd_ = CreateTemporary(path_, &tempPath_);
    if (fd_ < 0) {
      tempPath_.clear();
      return Fail();
    }
    if (exists) {
      if (fchown(fd_, target.st_uid, target.st_gid) != 0) {
        // Only root may give a file away; anyone else becomes its owner.
      }
      // After fchown, which clears the set-id bits.
      fchmod(fd_, target.st_mode & 07777);
    }
  } else {
    // A device, a pipe, a folder (which fails as it would for fopen) or a link to a file
    // yet to be made: nothing there can be lost by writing directly.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return Fail();
  }

  const cookie_io_functions_t io = {nullptr, WriteToFile, nullptr, nullptr};
  stream_ = fopencookie(this, "w", io);
  if (!stream_) {
    Fail();
    Abandon();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!stream_) return Fail(EBADF);
  const bool direct = tempPath_.empty();
  bool ok = (!std::ferror(stream_) && std::fflush(stream_) == 0) || Fail();
  std::fclose(stream_);
  stream_ = nullptr;
  if (ok && !direct) ok = fsync(fd_) == 0 || Fail();
  if (close(fd_) != 0 && ok) ok = Fail();
  fd_ = -1;

  if (ok && !direct) {
    ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0 || Fail();
    if (ok) {
      tempPath_.clear();
      SyncFolder(FolderOf(path_));
    }
  }
  // After a failure, removes the temporary file.
  Abandon();
  return ok;
}

void AtomicFile::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}
