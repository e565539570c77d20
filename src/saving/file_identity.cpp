#include "saving/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "saving/paths.h"

namespace {

std::string ReadLink(const std::string& path) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
  return length < 0 ? std::string() : std::string(target.data(), static_cast<std::size_t>(length));
}

void TakeStatus(const struct stat& status, FileIdentity* identity) {
  identity->exists = true;
  identity->mode = status.st_mode;
  identity->links = status.st_nlink;
  identity->device = status.st_dev;
  identity->inode = status.st_ino;
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists || b.exists) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  }
  return !a.path.empty() && a.path == b.path;
}

std::string FileIdentifier::ResolveFolder(const std::string& folder) {
  if (folder != lastFolder_ || lastResolved_.empty()) {
    char resolved[PATH_MAX];
    lastFolder_ = folder;
    lastResolved_ = realpath(folder.c_str(), resolved) ? resolved : TidyPath(folder);
  }
  return lastResolved_;
}

FileIdentity FileIdentifier::Identify(const std::string& name) {
  FileIdentity identity;
  // One look at the name itself, which is all a name that is no link needs.
  struct stat status;
  bool link = false;
  if (lstat(name.c_str(), &status) == 0) {
    link = S_ISLNK(status.st_mode);
    if (!link) TakeStatus(status, &identity);
  } else if (errno != ENOENT) {
    identity.error = errno;
    return identity;
  }
  const std::string last = LastPartOf(name);
  if (last.empty() || last == "." || last == "..") {
    // A name that can only be a folder.
    identity.path = ResolveFolder(name);
    return identity;
  }
  std::string folder = ResolveFolder(FolderOf(name));
  std::string path = JoinPath(folder, last);
  if (!link) {
    identity.path = path;
    return identity;
  }

  // A link: the file it leads to, if any, and the path found by following it while it
  // leads to another link. A link to a file yet to be made counts too: writing through it
  // makes that file.
  identity.linked = true;
  if (stat(name.c_str(), &status) == 0) {
    TakeStatus(status, &identity);
  } else if (errno != ENOENT) {
    identity.error = errno;
    return identity;
  }
  for (int hops = 0; hops < LinkLimit; hops++) {
    struct stat hop;
    if (lstat(path.c_str(), &hop) != 0 || !S_ISLNK(hop.st_mode)) {
      identity.path = path;
      return identity;
    }
    const std::string target = ReadLink(path);
    if (target.empty()) {
      identity.error = errno ? errno : EINVAL;
      return identity;
    }
    const std::string next = target[0] == '/' ? target : JoinPath(folder, target);
    folder = ResolveFolder(FolderOf(next));
    path = JoinPath(folder, LastPartOf(next));
  }
  identity.error = ELOOP;
  return identity;
}

FileIdentity FileIdentifier::IdentifyDescriptor(int fd) {
  FileIdentity identity;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    identity.error = errno;
    return identity;
  }
  TakeStatus(status, &identity);
  identity.linked = true;
  // "/home/a/out.png" for a file, "pipe:[1234]" for a pipe: either way no other name's
  // path unless it is the same file.
  identity.path = ReadLink("/proc/self/fd/" + std::to_string(fd));
  return identity;
}
