#include "saving/save_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "saving/atomic_file.h"

bool SaveFile(const char* path, const FileWriter& write) {
  return SaveFiles({{path, write}});
}

bool SaveFiles(const std::vector<FileToSave>& files, std::size_t* failed) {
  std::vector<std::unique_ptr<AtomicFile>> saves;
  std::size_t index = 0;
  // The ones not yet put in place are abandoned with the vector.
  auto fail = [&](int error) {
    if (failed) *failed = index;
    saves.clear();
    errno = error ? error : EIO;
    return false;
  };
  for (index = 0; index < files.size(); index++) {
    saves.emplace_back(new AtomicFile());
    if (!saves.back()->Open(files[index].path.c_str())) return fail(saves.back()->error());
  }
  for (index = 0; index < files.size(); index++) {
    errno = 0;
    if (!files[index].write(saves[index]->Stream())) {
      const int error = errno ? errno : EINVAL;
      return fail(error);
    }
  }
  // A write that failed shows by now, before any file is put in place.
  for (index = 0; index < files.size(); index++) {
    FILE* out = saves[index]->Stream();
    if (std::fflush(out) != 0 || std::ferror(out)) return fail(saves[index]->error());
  }
  for (index = 0; index < files.size(); index++) {
    if (!saves[index]->Commit()) return fail(saves[index]->error());
  }
  return true;
}
