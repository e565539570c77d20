// Finds two of a run's files that are one file, across all frames, without keeping every
// frame's names: "f%d" and "f%02d" both give f10, "a%d" in frame 11 and "a1%d" in frame 1
// both give a11, "./o.out" is "o.out", and a link is the file it leads to.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/output_plan.h"
#include "saving/file_identity.h"

class NameCollisions {
 public:
  // first ... last: the numbers of the frames the run writes, 0 ... 0 for a run without
  // frames.
  NameCollisions(const std::vector<PlannedFile>& files, int first, int last,
                 FileIdentifier* identifier);

  // Checks the name of file number file in frame frame, whose identity is given, against
  // every name of every file of the run, earlier or later. False, with problem naming
  // both, when one of them is the same file.
  bool Check(std::size_t file, int frame, const FileIdentity& identity, std::string* problem);

  // Whether some name of other, a file the run does not write (a frame pattern when
  // perFrame), is once resolved a name of one of the run's files in a frame it writes.
  bool Clashes(const PlannedFile& other);

 private:
  struct Place {
    std::size_t file;
    int frame;
  };

  // Whether some frame's name of file file, spelt as a path without links or dots, is path.
  bool FindPath(std::size_t file, const std::string& path, int* frame) const;
  FileIdentity IdentifyName(std::size_t file, int frame);
  void Describe(Place a, Place b, std::string* problem) const;

  const std::vector<PlannedFile>& files_;
  int first_;
  int last_;
  FileIdentifier* identifier_;
  // For each file, its names as absolute paths without links or dots: the pattern with its
  // folder resolved, or the one name resolved. A name that lies elsewhere once resolved
  // (through a link, or a ".." after the frame's number) is kept in the two maps below.
  std::vector<std::string> resolved_;
  std::unordered_map<std::string, Place> elsewhereByPath_;
  std::map<std::pair<dev_t, ino_t>, Place> elsewhereByInode_;
};
