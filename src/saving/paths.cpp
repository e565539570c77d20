/*
 * Splits and joins paths purely as text through std::filesystem::path; only TidyPath consults the
 * system, for the working folder.
 */
#include "saving/paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
  const fs::path whole(path);
  return whole.has_parent_path() ? whole.parent_path().string() : ".";
}

std::string LastPartOf(const std::string& path) {
  return fs::path(path).filename().string();
}

std::string WithoutExtension(const std::string& path) {
  const std::string last = LastPartOf(path);
  const std::string::size_type dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return path;
  // Cuts from the end, so dots in folders don't count: "d.x/out.png" loses 4 of 11 characters,
  // giving "d.x/out".
  return path.substr(0, path.size() - (last.size() - dot));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An absolute name replaces folder altogether.
  return (fs::path(folder) / name).string();
}

std::string TidyPath(const std::string& path) {
  std::error_code error;
  fs::path absolute(path);
  // With error passed, a failed lookup gives an empty path instead of throwing.
  if (absolute.is_relative()) absolute = fs::current_path(error) / absolute;
  // Below the root whatever the working folder, as a ".." there stays at the root.
  std::string tidy = (fs::path("/") / absolute.relative_path()).lexically_normal().string();
  // "/a/b/.." normalises to "/a/"; the size test spares the root's own slash.
  if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}
