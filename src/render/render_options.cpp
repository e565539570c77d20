#include "render/render_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include "render/frame_name.h"

const char RenderUsage[] =
    "Usage: modeler-render [OPTION]... OUTPUT...\n"
    "Draws the modeler's figure without a display and writes what the modeler's File menu\n"
    "would save: pictures and ray-tracer scenes, of one pose or of the animation cycle,\n"
    "and the pose or the cycle as meshes for other 3D programs.\n"
    "\n"
    "  --pose FILE       start from a position file, read as Open Position File reads it\n"
    "  --size WxH        picture size in pixels (default 800x600, the model window's)\n"
    "  --mode MODE       normal (default), flat or wireframe\n"
    "  --quality Q       high, medium (default), low or poor\n"
    "  --frames N        N >= 2 frames of the animation cycle on top of the pose, with\n"
    "                    Animation = i/(N-1) for frame i = 0 ... N-1; every output name\n"
    "                    then holds one printf integer field, as in walk-%03d.png\n"
    "                    (but --gltf's: one file holds the whole cycle)\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Outputs, at least one:\n"
    "  --bmp FILE        the picture, as Save Bitmap File writes it (24-bit BMP)\n"
    "  --png FILE        the same picture as a PNG\n"
    "  --ray FILE        the scene, as Save Raytracer File writes it\n"
    "  --gltf FILE       the meshes, joints and camera as glTF 2.0, binary when FILE\n"
    "                    ends in .glb; with --frames, the cycle as its animation\n"
    "  --obj FILE        the meshes as Wavefront OBJ, their colours in a material\n"
    "                    library named FILE with .mtl for its extension\n"
    "\n"
    "Exit status: 0 when everything was written; 2 when the request cannot be done (a bad\n"
    "option, an unreadable pose file, an output that cannot be written), with nothing\n"
    "written; 1 when drawing or writing failed part-way.\n";

namespace {

// A whole number of digits only, within 1 ... INT_MAX.
bool ReadCount(const char* text, int* count) {
  if (!*text) return false;
  for (const char* c = text; *c; c++) {
    if (*c < '0' || *c > '9') return false;
  }
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (errno != 0 || value < 1 || value > INT_MAX) return false;
  *count = static_cast<int>(value);
  return true;
}

bool ReadSize(const std::string& text, int* width, int* height) {
  const std::string::size_type x = text.find('x');
  if (x == std::string::npos) return false;
  return ReadCount(text.substr(0, x).c_str(), width) &&
         ReadCount(text.substr(x + 1).c_str(), height);
}

struct Names {
  const char* name;
  int value;
};

struct OutputOption {
  const char* option;
  OutputFormat format;
};

// In the order of OutputFormat, which is also the order in which a frame's files are named.
const OutputOption outputOptions[] = {
    {"--bmp", OutputFormat::Bmp},   {"--png", OutputFormat::Png}, {"--ray", OutputFormat::Ray},
    {"--gltf", OutputFormat::Gltf}, {"--obj", OutputFormat::Obj},
};

const std::size_t outputCount = std::size(outputOptions);

// "--bmp, --png, --ray, --gltf or --obj"
std::string OutputOptionList() {
  std::string list;
  for (std::size_t i = 0; i < outputCount; i++) {
    if (i > 0) list += i + 1 < outputCount ? ", " : " or ";
    list += outputOptions[i].option;
  }
  return list;
}

const Names modeNames[] = {{"normal", Normal}, {"flat", FlatShaded}, {"wireframe", Wireframe}};
const Names qualityNames[] = {{"high", High}, {"medium", Medium}, {"low", Low}, {"poor", Poor}};

template <std::size_t count>
bool ReadName(const std::string& text, const Names (&names)[count], int* value) {
  for (const Names& entry : names) {
    if (text == entry.name) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

}  // namespace

CommandLine ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                               std::string* problem) {
  *options = RenderOptions();
  // Every option but --help and --version takes a value, as "--size 640x480" or
  // "--size=640x480".
  std::set<std::string> known = {"--pose", "--size", "--mode", "--quality", "--frames"};
  std::map<std::string, std::string*> names = {{"--pose", &options->posePath}};
  std::string paths[outputCount];
  for (std::size_t i = 0; i < outputCount; i++) {
    known.insert(outputOptions[i].option);
    names[outputOptions[i].option] = &paths[i];
  }
  std::set<std::string> given;
  for (int i = 0; i < argc; i++) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") return CommandLine::Help;
    if (option == "--version") return CommandLine::Version;

    std::string value;
    bool hasValue = false;
    const std::string::size_type equals = option.find('=');
    if (option.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
      hasValue = true;
    }
    if (!known.count(option)) {
      *problem = option.size() > 1 && option[0] == '-'
                     ? "unknown option " + option + " (see --help)"
                     : "unexpected argument " + option + " (see --help)";
      return CommandLine::Invalid;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        *problem = option + " needs a value (see --help)";
        return CommandLine::Invalid;
      }
      value = argv[++i];
    }
    if (!given.insert(option).second) {
      *problem = option + " is given twice";
      return CommandLine::Invalid;
    }

    int number = 0;
    if (names.count(option)) {
      if (value.empty()) {
        *problem = option + " needs a file name";
        return CommandLine::Invalid;
      }
      *names.at(option) = value;
    } else if (option == "--size") {
      if (!ReadSize(value, &options->width, &options->height)) {
        *problem = "bad size " + value + ": give it as WIDTHxHEIGHT in pixels, such as 800x600";
        return CommandLine::Invalid;
      }
    } else if (option == "--mode") {
      if (!ReadName(value, modeNames, &number)) {
        *problem = "unknown mode " + value + ": use normal, flat or wireframe";
        return CommandLine::Invalid;
      }
      options->mode = static_cast<DrawMode>(number);
    } else if (option == "--quality") {
      if (!ReadName(value, qualityNames, &number)) {
        *problem = "unknown quality " + value + ": use high, medium, low or poor";
        return CommandLine::Invalid;
      }
      options->quality = static_cast<Quality>(number);
    } else if (option == "--frames") {
      if (!ReadCount(value.c_str(), &options->frames) || options->frames < 2) {
        *problem = "--frames needs a whole number of at least 2, not " + value;
        return CommandLine::Invalid;
      }
    }
  }

  for (std::size_t i = 0; i < outputCount; i++) {
    if (!paths[i].empty()) options->outputs.push_back({outputOptions[i].format, paths[i]});
  }
  if (options->outputs.empty()) {
    *problem = "nothing to write: give " + OutputOptionList() + " (see --help)";
    return CommandLine::Invalid;
  }
  for (const RenderOutput& output : options->outputs) {
    if (options->frames == 0) continue;
    if (output.format == OutputFormat::Gltf) {
      // One file holds every frame; a number field would be taken for part of the name.
      std::string ignored;
      if (CheckFramePattern(output.path, &ignored)) {
        *problem = "with --frames, the name " + output.path +
                   " of --gltf needs no number field: one file holds the whole cycle";
        return CommandLine::Invalid;
      }
    } else if (!CheckFramePattern(output.path, problem)) {
      return CommandLine::Invalid;
    }
  }
  return CommandLine::Render;
}
