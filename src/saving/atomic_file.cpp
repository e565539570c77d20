#include "saving/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "saving/descriptor_name.h"
#include "saving/paths.h"
#include "saving/stale_temporaries.h"
#include "saving/temporary_files.h"

namespace {

// Opens the folder part of path (the working folder when it has none) to work in; -1, with
// errno set, when it cannot.
int OpenFolderOf(int base, const std::string& path) {
  return openat(base, FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Where the file at path is: its folder, opened into *folder, and its name there, following
// symbolic links one by one, each from the folder that holds it, so that no path longer
// than the one given is ever spelt out. False, with errno set, when it cannot be reached.
bool FindPlace(const std::string& path, int* folder, std::string* name) {
  *folder = OpenFolderOf(AT_FDCWD, path);
  if (*folder < 0) return false;
  *name = LastPartOf(path);
  for (int hop = 0; hop < LinkLimit; hop++) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(*folder, name->c_str(), target, sizeof target - 1);
    // Not a link (EINVAL), or a file that is not there yet: this is the place.
    if (length < 0) return errno == EINVAL || errno == ENOENT;
    target[length] = '\0';
    const int next = OpenFolderOf(*folder, target);
    const int error = errno;
    close(*folder);
    *folder = next;
    errno = error;
    if (next < 0) return false;
    *name = LastPartOf(target);
  }
  errno = ELOOP;
  return false;
}

// Makes a file of our own in folder beside name, which no one else may open while it is
// written, and tracks it for removal should a signal end the process; *handle is for
// forgetting it. Open for reading too, for the formats that read back what they wrote
// (Descriptor()).
int CreateTemporary(int folder, const std::string& name, std::string* tempName, int* handle) {
  static unsigned serial = 0;
  RemoveStaleTemporaryFiles(folder, name);
  for (int attempt = 0; attempt < 100; attempt++) {
    *tempName = TemporaryNameOf(name, getpid(), serial++);
    // Tracked before it exists, so that a signal finds it from its first moment.
    *handle = TrackTemporaryFile(folder, tempName->c_str());
    int fd = openat(folder, tempName->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 && HoldTemporaryFile(fd)) return fd;
    const int error = fd >= 0 ? EEXIST : errno;
    if (fd >= 0) close(fd);
    ForgetTemporaryFile(*handle);
    *handle = -1;
    errno = error;
    if (error != EEXIST) return -1;
  }
  return -1;
}

// The process's umask, read without changing it where the system tells it.
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(int folder) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A write that a reader gone away or the file size limit can only fail, never end the
// process with: the two signals the kernel raises for them are held back during the write
// and taken back afterwards, unless one of them was already waiting for another reason.
ssize_t WriteWithoutSignals(int fd, const char* data, size_t size) {
  sigset_t quiet, previous, pendingBefore, pendingAfter;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGPIPE);
  sigaddset(&quiet, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &quiet, &previous);
  sigpending(&pendingBefore);
  const ssize_t written = write(fd, data, size);
  const int error = errno;
  sigpending(&pendingAfter);
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    if (sigismember(&pendingAfter, signal) && !sigismember(&pendingBefore, signal)) {
      sigset_t raised;
      sigemptyset(&raised);
      sigaddset(&raised, signal);
      const timespec now = {0, 0};
      sigtimedwait(&raised, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

// Set once at the start of a program that has no window to keep alive.
std::atomic<bool> waitsWithoutLimit{false};
// The limits in force, in milliseconds: the modeler's, unless a test set its own.
std::atomic<long long> stallMilliseconds{AtomicFile::stallLimit.count()};
std::atomic<long long> pipeMilliseconds{AtomicFile::pipeLimit.count()};

}  // namespace

AtomicFile::AtomicFile()
    : stream_(nullptr),
      fd_(-1),
      shared_(false),
      tempHandle_(-1),
      folder_(-1),
      inPlace_(-1),
      mode_(0600),
      error_(0) {}

AtomicFile::~AtomicFile() {
  Abandon();
}

bool AtomicFile::Fail(int code) {
  if (error_ == 0) error_ = code ? code : errno ? errno : EIO;
  return false;
}

void AtomicFile::WaitForReadersWithoutLimit() {
  waitsWithoutLimit = true;
}

void AtomicFile::SetReaderLimits(std::chrono::milliseconds stall, std::chrono::milliseconds whole) {
  stallMilliseconds = stall.count();
  pipeMilliseconds = whole.count();
}

bool AtomicFile::WaitForRoom() {
  const Clock::time_point deadline =
      std::min(lastProgress_ + std::chrono::milliseconds(stallMilliseconds.load()),
               opened_ + std::chrono::milliseconds(pipeMilliseconds.load()));
  for (;;) {
    int timeout = -1;
    if (!waitsWithoutLimit) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      timeout = static_cast<int>(left);
    }
    pollfd room = {fd_, POLLOUT, 0};
    const int ready = poll(&room, 1, timeout);
    // A reader that left shows as POLLERR; the next write then fails with EPIPE.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  errno = ETIMEDOUT;
  return false;
}

ssize_t AtomicFile::WriteToFile(void* self, const char* data, size_t size) {
  AtomicFile* file = static_cast<AtomicFile*>(self);
  size_t done = 0;
  while (done < size) {
    std::size_t piece = size - done;
    if (file->shared_) {
      // Once the descriptor is ready, a piece of PIPE_BUF bytes fits without blocking.
      if (!file->WaitForRoom()) {
        file->Fail();
        return static_cast<ssize_t>(done);
      }
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    const ssize_t written = WriteWithoutSignals(file->fd_, data + done, piece);
    if (written > 0) {
      done += static_cast<size_t>(written);
      file->lastProgress_ = Clock::now();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Only a pipe or a device, opened without waiting, can be full for now.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && file->WaitForRoom()) {
      continue;
    }
    file->Fail(written == 0 ? EIO : 0);
    // What was written, short of size: the stream marks the error. A negative count, which
    // the stream's arithmetic does not expect, can make it copy past the caller's data.
    return static_cast<ssize_t>(done);
  }
  return static_cast<ssize_t>(size);
}

bool AtomicFile::OpenDescriptor(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return Fail(EBADF);
  struct stat file;
  if (fstat(descriptor, &file) != 0) return Fail();
  // What the program printed there itself comes first.
  if (descriptor == STDOUT_FILENO) std::fflush(stdout);
  fd_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return Fail();
  shared_ = !S_ISREG(file.st_mode);
  return true;
}

bool AtomicFile::Open(const char* path) {
  Abandon();
  error_ = 0;
  shared_ = false;
  if (!path || !*path) return Fail(ENOENT);

  const int descriptor = DescriptorNamed(path);
  if (descriptor >= 0) return OpenDescriptor(descriptor) && OpenStream();

  struct stat target;
  const bool exists = stat(path, &target) == 0;
  const int lookup = exists ? 0 : errno;
  // A file that a plain fopen could not write is not replaced either.
  if (exists && S_ISREG(target.st_mode) && access(path, W_OK) != 0) return Fail();

  // Nothing at the path yet, or a symbolic link to a file yet to be made: a new file, made
  // atomically where the link leads, as if that place had been named.
  const bool absent = !exists && lookup == ENOENT;
  if (absent || (exists && S_ISREG(target.st_mode))) {
    // Saving through a symbolic link replaces the file it points to; the link stays.
    if (!FindPlace(path, &folder_, &name_)) return Fail();
    if (exists && !OpenInPlaceIfNotReplaceable()) return false;
    fd_ = CreateTemporary(folder_, name_, &tempName_, &tempHandle_);
    if (fd_ < 0) {
      tempName_.clear();
      return Fail();
    }
    if (exists) {
      if (fchown(fd_, target.st_uid, target.st_gid) != 0) {
        // Only root may give a file away; anyone else becomes its owner.
      }
      mode_ = target.st_mode & 07777;
    } else {
      mode_ = 0666 & ~CurrentUmask();
    }
  } else {
    // A device, a pipe or a folder (which fails as it would for fopen): nothing there can be
    // lost by writing directly. A pipe with no reader fails here at once instead of waiting
    // for one.
    fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return Fail();
  }
  return OpenStream();
}

bool AtomicFile::OpenInPlaceIfNotReplaceable() {
  // A folder with the sticky bit (as /tmp, or a shared folder of mode 1777) lets only the
  // folder's owner, the file's owner or root replace a file in it, even where the file itself
  // may be written by all.
  struct stat folder, file;
  if (fstat(folder_, &folder) != 0 || fstatat(folder_, name_.c_str(), &file, 0) != 0) {
    return Fail();
  }
  const uid_t user = geteuid();
  if (!(folder.st_mode & S_ISVTX) || user == 0 || user == folder.st_uid || user == file.st_uid) {
    return true;
  }
  // The file is then written in place, as a plain fopen would, but only once the whole
  // content is in the temporary file: opened now, without O_CREAT (which the kernel's
  // protected_regular rule refuses there) and without truncating it, so that a check before
  // drawing finds out whether it can be, and nothing is lost until Commit.
  // The file's owner may swap the name for a pipe or a device meanwhile: only the regular
  // file looked at is written, and opening never waits.
  inPlace_ =
      openat(folder_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (inPlace_ < 0) return Fail();
  struct stat opened;
  if (fstat(inPlace_, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != file.st_dev ||
      opened.st_ino != file.st_ino) {
    close(inPlace_);
    inPlace_ = -1;
    return Fail(EPERM);
  }
  return true;
}

// Copies the whole of the temporary file over the target, then cuts the target to its
// length: not atomic, the one way to save a file that may be written but not replaced.
bool AtomicFile::CopyInPlace() {
  const off_t length = lseek(fd_, 0, SEEK_END);
  if (length < 0 || lseek(fd_, 0, SEEK_SET) != 0) return Fail();
  static constexpr std::size_t pieceSize = 1 << 16;
  std::unique_ptr<char[]> piece(new char[pieceSize]);
  for (off_t done = 0; done < length;) {
    const ssize_t got = read(fd_, piece.get(), pieceSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Fail(got == 0 ? EIO : 0);
    for (ssize_t put = 0; put < got;) {
      const ssize_t written = WriteWithoutSignals(inPlace_, piece.get() + put, got - put);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return Fail(written == 0 ? EIO : 0);
      put += written;
    }
    done += got;
  }
  return (ftruncate(inPlace_, length) == 0 && fsync(inPlace_) == 0) || Fail();
}

bool AtomicFile::OpenStream() {
  opened_ = lastProgress_ = Clock::now();

  const cookie_io_functions_t io = {nullptr, WriteToFile, nullptr, nullptr};
  stream_ = fopencookie(this, "w", io);
  if (!stream_) {
    Fail();
    Abandon();
    return false;
  }
  // Fewer, larger writes: each one holds the signals back, a few system calls more.
  if (!buffer_) buffer_.reset(new char[bufferSize]);
  std::setvbuf(stream_, buffer_.get(), _IOFBF, bufferSize);
  return true;
}

bool AtomicFile::Commit() {
  if (!stream_) return Fail(EBADF);
  const bool direct = tempName_.empty();
  const bool copied = inPlace_ >= 0;
  bool ok = (!std::ferror(stream_) && std::fflush(stream_) == 0) || Fail();
  std::fclose(stream_);
  stream_ = nullptr;
  if (ok && !direct) {
    // The content is complete: only now may others read it as the target's mode allows.
    // After fchown, which clears the set-id bits; a file of our own always takes a mode.
    fchmod(fd_, mode_);
    ok = fsync(fd_) == 0 || Fail();
  }
  if (ok && inPlace_ >= 0) {
    // Once copied, the temporary file has served its turn: Abandon below removes it.
    ok = CopyInPlace();
  }
  // The lock that tells others this temporary file is alive goes with its last descriptor:
  // a copy keeps it until the file has its own name.
  const int held = ok && !direct && !copied ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (close(fd_) != 0 && ok) ok = Fail();
  fd_ = -1;
  if (inPlace_ >= 0 && close(inPlace_) != 0 && ok) ok = Fail();
  inPlace_ = -1;

  if (ok && !direct && !copied) {
    ok = renameat(folder_, tempName_.c_str(), folder_, name_.c_str()) == 0 || Fail();
    if (ok) {
      ForgetTemporaryFile(tempHandle_);
      tempHandle_ = -1;
      tempName_.clear();
      SyncFolder(folder_);
    }
  }
  // After a failure, removes the temporary file.
  Abandon();
  if (held >= 0) close(held);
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
  if (inPlace_ >= 0) {
    close(inPlace_);
    inPlace_ = -1;
  }
  if (!tempName_.empty()) {
    unlinkat(folder_, tempName_.c_str(), 0);
    ForgetTemporaryFile(tempHandle_);
    tempHandle_ = -1;
    tempName_.clear();
  }
  // Only once the file is forgotten: a signal's handler may still use the descriptor.
  if (folder_ >= 0) {
    close(folder_);
    folder_ = -1;
  }
}
