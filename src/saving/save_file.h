// The one way every format saves its files: each is written through an AtomicFile, so that a
// save that cannot be finished leaves whatever was at the path before exactly as it was.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Writes a file's content into the stream it is handed. A failed write needs no answer (the
// stream keeps it, and the save then fails with its errno); false refuses the content, with
// errno set to why, and nothing is saved.
using FileWriter = std::function<bool(FILE* out)>;

// Saves path with what write puts into it. False, with errno set, when the file cannot be
// made, written or put in place, or write refused; any previous file at path is then kept.
bool SaveFile(const char* path, const FileWriter& write);

struct FileToSave {
  std::string path;
  FileWriter write;
};

// Saves files that belong together, such as an OBJ file and its material library: every one
// is made first, then all are written, then each is put in place in the order given, so a
// file is put in place only once those before it are. False, with errno set and *failed (when
// given) the index of the file that failed; that file and the ones after it keep what they
// held.
bool SaveFiles(const std::vector<FileToSave>& files, std::size_t* failed = nullptr);
