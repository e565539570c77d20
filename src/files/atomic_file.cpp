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
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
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
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A file written in place is emptied only now, so an abandoned save leaves it whole.
// Devices and pipes cannot be truncated and need not be.
bool TruncateIfRegular(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0)
    return false;
  return !S_ISREG(status.st_mode) || ftruncate(fd, 0) == 0;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicFile::AtomicFile() : stream_(nullptr), buffer_(nullptr), size_(0), fd_(-1), error_(0) {}

AtomicFile::~AtomicFile() {
  Abandon();
}

bool AtomicFile::Fail(int code) {
  if (error_ == 0)
    error_ = code ? code : errno ? errno : EIO;
  return false;
}

bool AtomicFile::Open(const char* path) {
  Abandon();
  error_ = 0;
  if (!path || !*path)
    return Fail(ENOENT);
  path_ = path;

  struct stat target;
  const bool regular = stat(path, &target) == 0 && S_ISREG(target.st_mode);
  struct stat link;
  const bool absent = !regular && lstat(path, &link) != 0 && errno == ENOENT;
  if (regular) {
    // A file that a plain fopen could not write is not replaced either.
    if (access(path, W_OK) != 0)
      return Fail();
    // Saving through a symbolic link replaces the file it points to; the link stays.
    char resolved[PATH_MAX];
    if (realpath(path, resolved))
      path_ = resolved;
  }
  if (regular || absent) {
    fd_ = CreateTemporary(path_, &tempPath_);
    if (fd_ < 0) {
      const int error = errno;
      tempPath_.clear();
      // A folder can refuse new entries and still hold a file we may rewrite.
      if (!regular || (error != EACCES && error != EPERM))
        return Fail(error);
    } else if (regular) {
      if (fchown(fd_, target.st_uid, target.st_gid) != 0) {
        // Only root may give a file away; anyone else becomes its owner.
      }
      // After fchown, which clears the set-id bits.
      fchmod(fd_, target.st_mode & 07777);
    }
  }
  if (fd_ < 0) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
      return Fail();
  }

  stream_ = open_memstream(&buffer_, &size_);
  if (!stream_) {
    Fail();
    Abandon();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!stream_)
    return Fail(EBADF);
  // Writing to memory fails only when memory runs out.
  const bool buffered = !std::ferror(stream_);
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  bool ok = (buffered && closed) || Fail(ENOMEM);

  const bool inPlace = tempPath_.empty();
  if (ok && inPlace)
    ok = TruncateIfRegular(fd_) || Fail();
  if (ok)
    ok = WriteAll(fd_, buffer_, size_) || Fail();
  if (ok && !inPlace)
    ok = fsync(fd_) == 0 || Fail();
  if (close(fd_) != 0 && ok)
    ok = Fail();
  fd_ = -1;

  if (ok && !inPlace) {
    ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0 || Fail();
    if (ok) {
      tempPath_.clear();
      SyncFolder(FolderOf(path_));
    }
  }
  // Frees the buffer and, after a failure, removes the temporary file.
  Abandon();
  return ok;
}

void AtomicFile::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  std::free(buffer_);
  buffer_ = nullptr;
  size_ = 0;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}
