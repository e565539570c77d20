// Paths as text, split and joined as std::filesystem::path does: a name's folder and last
// part, the extension of its last part, and a folder's path tidied without asking the system.
#pragma once

#include <string>

// As many symbolic links as the system follows in one path before it gives up with ELOOP.
const int LinkLimit = 40;

// The folder part of a path, as the system reads it: "." for a name without one, "/" for a
// name in the root.
std::string FolderOf(const std::string& path);

// The last part of a path: all after its last "/", empty when it ends in one.
std::string LastPartOf(const std::string& path);

// The path without its extension: the last part's text from its last ".", unless that dot
// starts the last part (".obj" has no extension).
std::string WithoutExtension(const std::string& path);

// name in folder: folder and name with one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// The absolute path of path, taken from the working folder, with ".", ".." and empty parts
// taken out as text; the system may see a ".." after a link differently, so this only serves
// folders that do not exist.
std::string TidyPath(const std::string& path);
