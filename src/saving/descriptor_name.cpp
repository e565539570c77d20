#include "saving/descriptor_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "saving/paths.h"

namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether folder is where the kernel lists this process's (or this thread's) descriptors.
bool IsDescriptorFolder(const std::string& folder) {
  // Known by name first, so that they count even where /proc is not mounted.
  if (folder == "/dev/fd" || folder == "/proc/self/fd" || folder == "/proc/thread-self/fd") {
    return true;
  }
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved)) return false;
  const std::string real = resolved;
  const std::string own = "/proc/" + std::to_string(getpid());
  if (real == own + "/fd") return true;
  // A thread's own list: /proc/PID/task/TID/fd.
  const std::string task = own + "/task/";
  if (real.compare(0, task.size(), task) != 0) return false;
  const std::string rest = real.substr(task.size());
  const std::string::size_type slash = rest.find('/');
  return slash != std::string::npos && AllDigits(rest.substr(0, slash)) &&
         rest.substr(slash) == "/fd";
}

int DescriptorNumber(const std::string& digits) {
  if (digits.size() > 9) return INT_MAX;
  return std::atoi(digits.c_str());
}

}  // namespace

int DescriptorNamed(const char* path) {
  if (!path || !*path) return -1;
  std::string current = path;
  // Follows the chain of symbolic links by hand (/dev/stdout leads to /proc/self/fd/1),
  // stopping before the last one, which leads to the open file itself.
  for (int hop = 0; hop < LinkLimit; hop++) {
    const std::string folder = FolderOf(current);
    const std::string name = LastPartOf(current);
    if (AllDigits(name) && IsDescriptorFolder(folder)) return DescriptorNumber(name);

    struct stat link;
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return -1;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
    if (length <= 0) return -1;
    target[length] = '\0';
    current = target[0] == '/' ? std::string(target) : JoinPath(folder, target);
  }
  return -1;
}
