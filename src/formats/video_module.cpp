// The video module is looked for relative to the object this code is linked into, so that
// the build tree and an install both find their own: MODELER_VIDEO_MODULE is its path from
// the folder of the programs (bin/ when installed, any one folder below the build tree),
// MODELER_VIDEO_MODULE_FROM_PYTHON from the Python module's folder. Inside Python the
// running program is the interpreter, so /proc/self/exe would lead nowhere.
#include "formats/video_module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "formats/video_encoder.h"

namespace {

struct Loaded {
  const VideoEncoderFunctions* functions = nullptr;
  std::string problem;
};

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
  return self.substr(0, self.rfind('/') + 1) +
         (inObject ? MODELER_VIDEO_MODULE_FROM_PYTHON : MODELER_VIDEO_MODULE);
}

Loaded Load() {
  Loaded loaded;
  const std::string path = ModulePath();
  if (path.empty()) {
    loaded.problem = "the video module cannot be found: the program's own path is unknown";
    return loaded;
  }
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
