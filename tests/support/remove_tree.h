// Removes a folder and everything in it, as `chmod -R u+rwx; rm -rf` would, without a shell.
#pragma once

#include <string>

// Removes path and all below it, never following a symbolic link; folders a test made
// read-only are made writable first. True when nothing is left.
bool RemoveTree(const std::string& path);
