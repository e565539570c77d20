// Writes a file so that a save that cannot be finished (a full disk, a folder that refuses
// new files, a reader that went away) leaves whatever was at the path before exactly as it
// was, and ends neither the process nor the user's session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

// A regular file, new or existing, is written to a temporary file beside it, which only its
// owner may read while it is written; it gets the target's mode (or, for a new file, the mode
// a plain fopen would give) and is renamed over the target only once every write, the fsync
// and the close have succeeded. So a file is never rewritten in place, nobody else reads the
// new content before it is in place, and a folder that refuses new files refuses the save.
// A symbolic link to a file yet to be made is saved through in the same way, in the folder
// where the link leads.
//
// But for one case: a folder with the sticky bit lets only the folder's owner, the file's
// owner or root replace a file in it. A file there of another user's that we may write is
// then written in place, as a plain fopen would write it: the content still goes to the
// temporary file first, and only Commit copies it over the file and cuts the file to its
// length. Such a save is not atomic: a failure during that copy (a full disk, a signal)
// leaves the file part new, part old.
//
// A device or a pipe has nothing to lose and is written directly. It is opened without
// waiting: a pipe nobody reads fails at once. Once open, a save fails rather than wait when
// the reader takes nothing for `stallLimit`, or has not taken everything by `pipeLimit`, so
// that a window is never frozen by a reader; a program without one may wait instead (see
// WaitForReadersWithoutLimit).
//
// A name that stands for a descriptor the process has open (/dev/stdout, /dev/fd/N and the
// like) is written into that descriptor, through a copy of it: a log the shell opened for
// appending gets the content at its end, a pipe or a terminal gets the bytes, and nothing is
// reopened or replaced. Such a descriptor that is not open, or open only for reading, fails
// the save with EBADF. A pipe, terminal or socket there is shared with other processes and
// cannot be made non-blocking for this save alone, so the save waits for room before each
// write and writes no more than fits, under the same limits as a pipe opened by name.
//
// While the temporary file exists it is tracked (temporary_files.h), so that a program that
// calls RemoveTemporaryFilesOnSignals loses it, and only it, when a signal ends the program.
// The writer holds a lock on it, and a save removes the temporary files of the same name that
// nobody holds, which a writer killed outright left behind (stale_temporaries.h).
//
// No write ends the process: a reader that has gone (SIGPIPE) or the process's file size
// limit (SIGXFSZ) fails the write with EPIPE or EFBIG, whatever those signals' actions are.
class AtomicFile {
 public:
  // Far beyond what a reader that works takes, even on a loaded machine.
  static constexpr std::chrono::milliseconds stallLimit{10000};
  static constexpr std::chrono::milliseconds pipeLimit{60000};

  // From now on, for the whole process, a save into a pipe or a device waits as long as its
  // reader takes, as `cat` does, instead of failing after the limits above: for a program
  // with no window, such as a filter in a shell's pipeline whose reader pauses.
  static void WaitForReadersWithoutLimit();
  // For tests that show the limits without waiting them out: from now on, for the whole
  // process, a save into a pipe or a device fails after these instead of the limits above.
  static void SetReaderLimits(std::chrono::milliseconds stall, std::chrono::milliseconds whole);

  AtomicFile();
  // Abandons a file that is still open.
  ~AtomicFile();

  // Checks that path may be written and makes the temporary file. False, with error()
  // set, when it cannot; the target is then untouched.
  bool Open(const char* path);
  bool IsOpen() const { return stream_ != nullptr; }
  // Where to write while open; binary and text mode are the same here.
  FILE* Stream() const { return stream_; }
  // For a format that goes back over what it wrote, as a video's index is written last and
  // then moved to the front: the temporary file's descriptor, open for reading and writing,
  // or -1 when the target is written directly (a pipe or a device cannot go back). Flush
  // Stream() before moving the descriptor's offset or reading; keep writing through Stream(),
  // which records a failure and holds back the signals a failed write raises.
  int Descriptor() const { return tempName_.empty() ? -1 : fd_; }
  // The folder the file is saved in, links followed, where its temporary file lies; -1 when
  // the target is written directly.
  int Folder() const { return tempName_.empty() ? -1 : folder_; }
  // Puts what was written in place. A new file gets the mode a plain fopen would give it;
  // an existing one keeps its mode and, where allowed, its owner. False, with error() set,
  // on any failure; the temporary file is then removed and the target left as it was.
  bool Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Abandon();
  // The errno of the first failure, 0 if none.
  int error() const { return error_; }

 private:
  using Clock = std::chrono::steady_clock;

  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Records errno (or the given code) as the failure, unless one is recorded; false.
  bool Fail(int code = 0);
  // The stream's way to the file: records the error of a failed write where it happens,
  // since by the time the stream is closed errno may tell of something else.
  static ssize_t WriteToFile(void* self, const char* data, size_t size);
  // Writes into the open descriptor itself; false, with error() set, when it is not open
  // for writing.
  bool OpenDescriptor(int descriptor);
  // For an existing file at folder_/name_ that the folder forbids replacing, opens it to be
  // written in place into inPlace_; false, with error() set, when it cannot be written.
  bool OpenInPlaceIfNotReplaceable();
  // Copies the temporary file over the file opened in place.
  bool CopyInPlace();
  // Puts the stream over fd_, once the file or descriptor is open.
  bool OpenStream();
  // Waits until a pipe or device written directly takes more; false, with errno set to
  // ETIMEDOUT, when one of the limits above has passed.
  bool WaitForRoom();

  static constexpr std::size_t bufferSize = 1 << 16;

  FILE* stream_;
  std::unique_ptr<char[]> buffer_;  // the stream's, kept past its closing
  int fd_;                          // the temporary file, or the target when written directly
  bool shared_;                     // fd_ is a copy of a pipe, terminal or socket of the process
  int tempHandle_;                  // the temporary file's handle in temporary_files.h
  // The target's folder, open, and its name there, symbolic links resolved; the temporary
  // file is made and renamed within that folder, so a path as long as the system takes
  // can be saved though the temporary file's name is longer than the target's.
  int folder_;
  std::string name_;
  int inPlace_;           // the target, open for writing in place on Commit; -1 when it is replaced
  std::string tempName_;  // empty when written directly
  mode_t mode_;           // what the temporary file becomes on commit
  Clock::time_point opened_;
  Clock::time_point lastProgress_;
  int error_;
};
