#include "saving/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A prefix of the name keeps the temporary name within NAME_MAX.
const std::size_t NameKept = 200;
const char Suffix[] = ".tmp";

// The part of every temporary name of a save of name before its process and serial.
std::string StemOf(const std::string& name) {
  return "." + name.substr(0, NameKept) + ".";
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The stem of a temporary name, as TemporaryNameOf makes them ("." NAME "." PID "-" SERIAL
// ".tmp"), or empty for any other name.
std::string StemOfTemporary(const std::string& entry) {
  const std::size_t suffixLength = sizeof Suffix - 1;
  if (entry.size() < 1 + suffixLength || entry[0] != '.' ||
      entry.compare(entry.size() - suffixLength, suffixLength, Suffix) != 0) {
    return "";
  }
  const std::string body = entry.substr(0, entry.size() - suffixLength);
  const std::size_t dash = body.rfind('-');
  if (dash == std::string::npos) return "";
  const std::size_t dot = body.rfind('.', dash);
  if (dot == std::string::npos || dot == 0 || !AllDigits(body.substr(dot + 1, dash - dot - 1)) ||
      !AllDigits(body.substr(dash + 1))) {
    return "";
  }
  return body.substr(0, dot + 1);
}

// A folder by its device, inode and birth time: a folder removed and made again may get the
// same inode, and is then another folder, to be read anew. Where the file system keeps no
// birth time (NFS) the time is zero, and the inode alone tells.
using FolderKey = std::tuple<dev_t, ino_t, long long, unsigned>;

bool KeyOf(int folder, FolderKey* key) {
  struct statx status;
  if (statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0) return false;
  const bool born = (status.stx_mask & STATX_BTIME) != 0;
  *key = FolderKey(makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino,
                   born ? status.stx_btime.tv_sec : 0, born ? status.stx_btime.tv_nsec : 0);
  return true;
}

// The temporary names each folder held when this process first saved there, by stem.
std::map<FolderKey, std::multimap<std::string, std::string>>& FoldersRead() {
  static std::map<FolderKey, std::multimap<std::string, std::string>> folders;
  return folders;
}

std::multimap<std::string, std::string> ReadTemporaryNames(int folder) {
  std::multimap<std::string, std::string> names;
  const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string stem = StemOfTemporary(entry->d_name);
    if (!stem.empty()) names.emplace(stem, entry->d_name);
  }
  closedir(listing);
  return names;
}

// Removes the file entry of folder when it is a regular file that nobody holds locked; the
// lock is taken before the removal, so a writer that locks it later finds it gone.
void RemoveIfUnheld(int folder, const std::string& entry) {
  const int fd =
      openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  struct stat named;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    unlinkat(folder, entry.c_str(), 0);
  }
  close(fd);
}

}  // namespace

std::string TemporaryNameOf(const std::string& name, long pid, unsigned serial) {
  return StemOf(name) + std::to_string(pid) + "-" + std::to_string(serial) + Suffix;
}

bool HoldTemporaryFile(int fd) {
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  struct stat file;
  // A file system without locks leaves the file unguarded, as before locks were taken.
  if (fstat(fd, &file) != 0) return true;
  return file.st_nlink > 0;
}

void RemoveStaleTemporaryFiles(int folder, const std::string& name) {
  const int error = errno;
  FolderKey key;
  if (!KeyOf(folder, &key)) {
    errno = error;
    return;
  }
  auto& folders = FoldersRead();
  auto found = folders.find(key);
  if (found == folders.end()) found = folders.emplace(key, ReadTemporaryNames(folder)).first;
  auto range = found->second.equal_range(StemOf(name));
  for (auto entry = range.first; entry != range.second; ++entry) {
    RemoveIfUnheld(folder, entry->second);
  }
  found->second.erase(range.first, range.second);
  errno = error;
}
