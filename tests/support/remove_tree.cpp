#include "support/remove_tree.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int MakeWritable(const char* path, const struct stat* status, int type, FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, (status->st_mode & 07777) | S_IRWXU);
  return 0;
}

int Remove(const char* path, const struct stat*, int, FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  // A folder that cannot be read or entered is listed only once it is made writable, so the
  // first walk goes from the top down, the second from the bottom up; a folder shut inside
  // one that was shut too takes another round.
  struct stat status;
  for (int round = 0; round < 8 && lstat(path.c_str(), &status) == 0; round++) {
    nftw(path.c_str(), MakeWritable, 16, FTW_PHYS);
    nftw(path.c_str(), Remove, 16, FTW_PHYS | FTW_DEPTH);
  }
  return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}
