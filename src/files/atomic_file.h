// Writes a file so that a save that cannot be finished (a full disk, a folder that refuses
// new files) leaves whatever was at the path before exactly as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// What is written to Stream() is kept in memory; Commit puts it on disk. For a new or a
// regular file the data goes to a temporary file beside the target, which is renamed over
// it once every write, fsync and the close have succeeded. A device, a pipe or a dangling
// symbolic link is written in place, as is an existing file whose folder refuses the
// temporary file while the file itself may be written: there no rename is possible, and
// a failure while writing can leave that file partly written.
class AtomicFile {
 public:
  AtomicFile();
  // Abandons a file that is still open.
  ~AtomicFile();

  // Checks that path can be written and makes the temporary file. False, with error()
  // set, when it cannot; the target is then untouched.
  bool Open(const char* path);
  bool IsOpen() const { return stream_ != nullptr; }
  // Where to write while open; binary and text mode are the same here.
  FILE* Stream() const { return stream_; }
  // Writes everything to disk and puts it in place. A new file gets the mode a plain
  // fopen would give it; an existing one keeps its mode and, where allowed, its owner.
  // False, with error() set, on any failure; the temporary file is then removed and the
  // target left as it was.
  bool Commit();
  // Drops what was written and removes the temporary file; the target is untouched.
  void Abandon();
  // The errno of the first failure, 0 if none.
  int error() const { return error_; }

 private:
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Records errno (or the given code) as the failure, unless one is recorded; false.
  bool Fail(int code = 0);

  FILE* stream_;  // in-memory stream over buffer_
  char* buffer_;  // what was written, once stream_ is closed
  std::size_t size_;
  int fd_;                // the temporary file, or the target when written in place
  std::string path_;      // the target, symbolic links resolved
  std::string tempPath_;  // empty when written in place
  int error_;
};
