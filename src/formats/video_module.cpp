// The video module is looked for relative to the running program itself, so that the build
// tree and an install both find their own: MODELER_VIDEO_MODULE is its path from the folder
// of the programs (bin/ when installed, any one folder below the build tree) to the module.
#include "formats/video_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "saving/paths.h"
#include "video/video_encoder.h"

namespace {

struct Loaded {
  const VideoEncoderFunctions* functions = nullptr;
  std::string problem;
};

Loaded Load() {
  Loaded loaded;
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    loaded.problem = "the video module cannot be found: the program's own path is unknown";
    return loaded;
  }
  const std::string self(program, static_cast<std::size_t>(length));
  const std::string path = JoinPath(FolderOf(self), MODELER_VIDEO_MODULE);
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
