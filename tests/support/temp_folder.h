// A fresh folder for one test's files, below $TMPDIR (or /tmp), removed with everything in
// it when it goes, or when the process ends by exit() without unwinding (a death test's
// child).
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  // The path of name inside the folder.
  std::string Path(const std::string& name) const;
  const std::string& path() const { return path_; }
  // A path inside the folder as long as the system takes (PATH_MAX less its ending zero),
  // through folders of long names made for it, ending in ending.
  std::string LongestPath(const std::string& ending) const;

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes text to path, replacing what was there.
void WriteFile(const std::string& path, const std::string& text);
// Names of the entries in a folder, sorted, without "." and "..".
std::string ListFolder(const std::string& path);
