// The video module is looked for relative to the object this code is linked into, so that
// the build tree and an install both find their own: MODELER_VIDEO_MODULE is its path from
// the folder of the programs (bin/ when installed, any one folder below the build tree),
// MODELER_VIDEO_MODULE_FROM_PYTHON from the Python module's folder. Inside Python the
// running program is the interpreter, so /proc/self/exe would lead nowhere.
#include "formats/video_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "saving/paths.h"
#include "video/video_encoder.h"

namespace {

struct Loaded {
  const VideoEncoderFunctions* functions = nullptr;
  std::string problem;
};

// Whether the file at path holds all that loading it maps: an ELF header of this machine's
// kind, and its program headers, every segment they load and the section headers within the
// file. The loader
// maps a cut file as if it were whole, and touching a page past its end kills the process
// with SIGBUS, before dlopen can say anything; so the file's size is checked first.
bool IsWholeModule(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened is for dlopen to explain.
  if (fd < 0) return true;
  struct stat file;
  ElfW(Ehdr) header;
  bool whole = fstat(fd, &file) == 0 && pread(fd, &header, sizeof header, 0) == sizeof header &&
               std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
               header.e_phentsize == sizeof(ElfW(Phdr));
  const off_t size = file.st_size;
  std::vector<ElfW(Phdr)> segments;
  if (whole) {
    const off_t tableEnd = static_cast<off_t>(header.e_phoff) +
                           static_cast<off_t>(header.e_phnum) * header.e_phentsize;
    segments.resize(header.e_phnum);
    const ssize_t tableSize = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
    // The section headers come last: a file cut anywhere loses them.
    const off_t sectionsEnd = static_cast<off_t>(header.e_shoff) +
                              static_cast<off_t>(header.e_shnum) * header.e_shentsize;
    whole = tableEnd <= size && sectionsEnd <= size &&
            pread(fd, segments.data(), tableSize, static_cast<off_t>(header.e_phoff)) == tableSize;
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (!whole) break;
    whole = segment.p_type != PT_LOAD || (segment.p_offset <= static_cast<ElfW(Off)>(size) &&
                                          segment.p_filesz <= size - segment.p_offset);
  }
  close(fd);
  if (!whole) {
    *why = "the video module " + path + " is damaged: it is shorter than it says (" +
           std::to_string(size) + " bytes), or not a module at all";
  }
  return whole;
}

// The real path of a file, or empty when it has none.
std::string RealPath(const char* path) {
  char real[PATH_MAX];
  return path && realpath(path, real) ? std::string(real) : std::string();
}

// The path of the video module from the program, or from the shared object (the Python
// module) this code is part of; empty when neither can be told.
std::string ModulePath() {
  // The program's own headers lie in the program, so the object that holds them is the
  // program; any other object holding this code is a shared object that links it.
  Dl_info own;
  Dl_info program;
  const void* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
  const bool inObject = dladdr(reinterpret_cast<void*>(&RealPath), &own) &&
                        dladdr(headers, &program) && own.dli_fbase != program.dli_fbase;
  const std::string self = inObject ? RealPath(own.dli_fname) : RealPath("/proc/self/exe");
  if (self.empty()) return self;
  return JoinPath(FolderOf(self),
                  inObject ? MODELER_VIDEO_MODULE_FROM_PYTHON : MODELER_VIDEO_MODULE);
}

Loaded Load() {
  Loaded loaded;
  const std::string path = ModulePath();
  if (path.empty()) {
    loaded.problem = "the video module cannot be found: the program's own path is unknown";
    return loaded;
  }
  if (!IsWholeModule(path, &loaded.problem)) return loaded;
  // Kept loaded for the rest of the process, its symbols to itself.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    loaded.problem = "the video module cannot be loaded: " + std::string(why ? why : path);
    return loaded;
  }
  using Entry = const VideoEncoderFunctions* (*)();
  const Entry entry = reinterpret_cast<Entry>(dlsym(module, MODELER_VIDEO_ENTRY));
  const VideoEncoderFunctions* functions = entry ? entry() : nullptr;
  if (!functions || functions->version != VideoEncoderVersion) {
    loaded.problem = "the video module " + path + " is not this program's";
    return loaded;
  }
  loaded.functions = functions;
  return loaded;
}

}  // namespace

const VideoEncoderFunctions* VideoEncoderModule(std::string* problem) {
  static const Loaded loaded = Load();
  if (!loaded.functions) *problem = loaded.problem;
  return loaded.functions;
}
