// Which file a name stands for, so that two spellings of one file are found out: "a" and
// "./a" or "d/../a", a symbolic or a hard link, or a name for an open descriptor.
#pragma once

#include <sys/types.h>

#include <string>

struct FileIdentity {
  // Why the name could not be looked up (ENOTDIR, ENAMETOOLONG, ELOOP, EACCES, ...); 0 when
  // it was, and when nothing has the name yet.
  int error = 0;
  // The absolute path without symbolic links, "." or "..": where the file is, or where
  // writing would make it. For a descriptor, what the system calls it.
  std::string path;
  bool exists = false;
  // Of the file itself when it exists, links followed.
  mode_t mode = 0;
  nlink_t links = 0;
  dev_t device = 0;
  ino_t inode = 0;
  // The name is itself a symbolic link, or a descriptor: path was found by following it.
  bool linked = false;
};

// Whether a and b are one file: the same device and inode where both exist, the same path
// where neither exists yet.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Looks names up. It remembers the last folder it resolved, as the names of a run of
// frames mostly share one.
class FileIdentifier {
 public:
  FileIdentity Identify(const std::string& name);
  // The file open as descriptor fd, such as standard output.
  static FileIdentity IdentifyDescriptor(int fd);
  // A folder as an absolute path without links; for one that does not exist, the path
  // tidied as text.
  std::string ResolveFolder(const std::string& folder);

 private:
  std::string lastFolder_;
  std::string lastResolved_;
};
