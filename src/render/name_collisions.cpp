#include "render/name_collisions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "render/frame_name.h"

namespace {

// A pattern's folder part before the part holding the frame's number, resolved, then the
// rest with its empty and "." parts left out. The names of frames are then spelt as
// FileIdentity spells them, unless a link or ".." lies after the number.
std::string ResolvePattern(const std::string& pattern, FileIdentifier* identifier) {
  const std::string::size_type slash = pattern.rfind('/', FieldStart(pattern));
  std::string resolved =
      identifier->ResolveFolder(slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                             : UnescapePercent(pattern.substr(0, slash)));
  resolved = EscapePercent(resolved);
  std::string::size_type at = slash == std::string::npos ? 0 : slash + 1;
  while (at <= pattern.size()) {
    std::string::size_type end = pattern.find('/', at);
    if (end == std::string::npos) end = pattern.size();
    const std::string part = pattern.substr(at, end - at);
    if (!part.empty() && part != ".") resolved += (resolved == "/" ? "" : "/") + part;
    at = end + 1;
  }
  return resolved;
}

}  // namespace

NameCollisions::NameCollisions(const std::vector<PlannedFile>& files, int first, int last,
                               FileIdentifier* identifier)
    : files_(files), first_(first), last_(last), identifier_(identifier) {
  for (std::size_t file = 0; file < files_.size(); file++) {
    resolved_.push_back(files_[file].perFrame ? ResolvePattern(files_[file].name, identifier_)
                                              : IdentifyName(file, 0).path);
  }
}

FileIdentity NameCollisions::IdentifyName(std::size_t file, int frame) {
  if (files_[file].IsStandardOutput()) return FileIdentifier::IdentifyDescriptor(STDOUT_FILENO);
  return identifier_->Identify(files_[file].NameIn(frame));
}

bool NameCollisions::FindPath(std::size_t file, const std::string& path, int* frame) const {
  if (!files_[file].perFrame) {
    // Checked once, in the run's first frame.
    *frame = first_;
    return !path.empty() && path == resolved_[file];
  }
  // Frames outside the run's range are not written, so they cannot clash.
  return FindFrame(resolved_[file], path, last_ + 1, frame) && *frame >= first_;
}

void NameCollisions::Describe(Place a, Place b, std::string* problem) const {
  const std::string nameA = ShownName(files_[a.file].NameIn(a.frame));
  const std::string nameB = ShownName(files_[b.file].NameIn(b.frame));
  if (nameA == nameB && a.file == b.file) {
    // A name without the frame's number, such as the library of --obj a.%d, which is a.mtl.
    *problem = "the name " + nameA + " is given for two frames, " +
               std::to_string(std::min(a.frame, b.frame)) + " and " +
               std::to_string(std::max(a.frame, b.frame));
  } else if (nameA == nameB) {
    *problem = "the name " + nameA + " is given for two outputs";
  } else {
    *problem = "the names " + nameB + " and " + nameA + " are one file, given for two " +
               (a.file == b.file ? "frames" : "outputs");
  }
}

bool NameCollisions::Check(std::size_t file, int frame, const FileIdentity& identity,
                           std::string* problem) {
  const Place here = {file, frame};
  // Names spelt alike once resolved: against every frame of every file, by reading the
  // frame's number back from the path.
  for (std::size_t other = 0; other < files_.size(); other++) {
    int otherFrame = 0;
    if (!FindPath(other, identity.path, &otherFrame)) continue;
    if (other == file && otherFrame == frame) continue;
    if (SameFile(identity, IdentifyName(other, otherFrame))) {
      Describe(here, {other, otherFrame}, problem);
      return false;
    }
  }
  // A name that is not where its pattern puts it, and a file with more than one name,
  // cannot be found that way from the other name: such names are remembered. They are
  // few, as each stands for a link or a file that exists.
  const bool moved =
      identity.linked || (files_[file].perFrame ? FrameName(resolved_[file], frame) != identity.path
                                                : identity.path != resolved_[file]);
  const bool linkedHard = identity.exists && identity.links > 1 && !S_ISDIR(identity.mode);
  if (!moved && !linkedHard) return true;
  const auto byPath = elsewhereByPath_.emplace(identity.path, here);
  if (!byPath.second) {
    Describe(here, byPath.first->second, problem);
    return false;
  }
  if (identity.exists) {
    const auto byInode =
        elsewhereByInode_.emplace(std::make_pair(identity.device, identity.inode), here);
    if (!byInode.second) {
      Describe(here, byInode.first->second, problem);
      return false;
    }
  }
  return true;
}

bool NameCollisions::Clashes(const PlannedFile& other) {
  const std::string resolved = other.perFrame ? ResolvePattern(other.name, identifier_)
                                              : identifier_->Identify(other.name).path;
  for (int frame = first_; frame <= last_; frame++) {
    const std::string path = other.perFrame ? FrameName(resolved, frame) : resolved;
    for (std::size_t file = 0; file < files_.size(); file++) {
      int fileFrame = 0;
      if (FindPath(file, path, &fileFrame)) return true;
    }
    if (!other.perFrame) break;
  }
  return false;
}
