// Writes a file so that its path holds either the old content or the complete new one,
// never a mix: the data goes to a temporary file in the same folder, which replaces the
// target only once every write, the flush and the close have succeeded.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  AtomicFile();
  // Abandons a file that is still open.
  ~AtomicFile();

  // Creates the temporary file beside path. False (and errno-style error()) on failure.
  bool Open(const char* path);
  bool IsOpen() const { return stream_ != nullptr; }
  // Where to write while open; binary and text mode are the same here.
  FILE* Stream() const { return stream_; }
  // Checks for write errors, flushes to disk, closes and renames over the target. A new
  // file gets the mode a plain fopen would give it; an existing one keeps its mode. On
  // failure the temporary file is removed and the target is left as it was.
  bool Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Abandon();
  // The errno of the last failure, 0 if none.
  int error() const { return error_; }

 private:
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  FILE* stream_;
  std::string path_;
  std::string tempPath_;
  int error_;
};
