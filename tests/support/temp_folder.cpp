/*
 * Gives each TempFolder object a uniquely named folder and deletes it with the object, or at
 * exit() when the object is never unwound. The constructor records the folder with the process id
 * in a shared list and the destructor takes that entry out, so the exit handler meets only what is
 * left. The functions on files report no errors to their caller.
 */
#include "support/temp_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "support/remove_tree.h"

namespace {

// The folders of this process that are still there. A process that ends by exit() without
// unwinding, as a death test's child does, removes them then; a forked child's exit leaves
// its parent's alone.
std::vector<std::pair<pid_t, std::string>>& Living() {
  // Never freed, so the list is still there for the exit handler whatever statics are destroyed
  // before it.
  static auto* living = new std::vector<std::pair<pid_t, std::string>>;
  return *living;
}

void RemoveLiving() {
  for (const auto& folder : Living()) {
    if (folder.first == getpid()) RemoveTree(folder.second);
  }
}

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/modeler-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp overwrites the X's in place, hence the writable, zero-ended copy. On failure path_
  // stays empty, which the destructor takes as nothing to remove.
  if (!mkdtemp(buffer.data())) return;
  path_ = buffer.data();
  static const bool atExit = std::atexit(RemoveLiving) == 0;
  (void)atExit;
  Living().emplace_back(getpid(), path_);
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  RemoveTree(path_);
  auto& living = Living();
  living.erase(std::remove(living.begin(), living.end(), std::make_pair(getpid(), path_)),
               living.end());
}

std::string TempFolder::Path(const std::string& name) const {
  return path_ + "/" + name;
}

std::string TempFolder::LongestPath(const std::string& ending) const {
  std::string folder = path_;
  // Each round adds 200 bytes, a slash and 199 letters. With PATH_MAX 4096, a 30-byte path_ and a
  // 4-byte ending, 20 rounds reach 4030; the slash, 60 f's and the ending make 4095.
  while (folder.size() + 200 + ending.size() < PATH_MAX - 1) {
    folder += "/" + std::string(199, 'd');
    mkdir(folder.c_str(), 0755);
  }
  folder += "/";
  return folder + std::string(PATH_MAX - 1 - folder.size() - ending.size(), 'f') + ending;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += name + "\n";
  return list;
}
