#include "render/render_options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "formats/position_reader.h"
#include "render/frame_name.h"

const char RenderUsage[] =
    "Usage: modeler-render [OPTION]... --FORMAT FILE [--FORMAT FILE]...\n"
    "Draws the modeler's figure without a display and writes what the modeler's File menu\n"
    "would save, pictures and ray-tracer scenes, of one pose or of the animation cycle; and\n"
    "POV-Ray scenes of the view and the pose or the cycle as meshes for other 3D programs.\n"
    "\n"
    "  --pose FILE       start from a position file, read as Open Position File reads it;\n"
    "                    - reads it from standard input\n"
    "  --size WxH        picture size in pixels (default 800x600, the model window's)\n"
    "  --mode MODE       normal (default), flat or wireframe, in any case, or as the\n"
    "                    View menu writes it (\"Flat Shaded\")\n"
    "  --quality Q       high, medium (default), low or poor, in any case, or as the\n"
    "                    View menu writes it (\"High Quality\")\n"
    "  --frames N        2 to 1000000 frames of the animation cycle on top of the pose, with\n"
    "                    Animation = i/(N-1) for frame i = 0 ... N-1; every output name\n"
    "                    then holds one printf integer field, as in walk-%03d.png\n"
    "                    (but --gltf's: one file holds the whole cycle)\n"
    "  --first A         with --frames, start at frame A (default 0)\n"
    "  --last B          with --frames, end at frame B (default N-1); the frames keep\n"
    "                    their numbers and Animation values, so runs of parts of the\n"
    "                    frames together write what one run of them all writes\n"
    "  --antialias N     draw pictures at N times their size in each direction and average\n"
    "                    down, for smooth edges: N from 1 (default, the modeler's own\n"
    "                    pixels) to 4\n"
    "  --transparent     PNG pictures with a transparent background (not with --bmp)\n"
    "  --camera EL,AZ,DIST,TX,TY,TZ\n"
    "                    the camera instead of the pose's: elevation and azimuth in\n"
    "                    radians, the signed distance and the point looked at, as in a\n"
    "                    position file's first line without its spare number\n"
    "  --turntable       with --frames N: frame i turns the camera by i/N of a full turn\n"
    "                    around the point it looks at, and the pose stays as it is\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "  --                end the options; nothing may follow, as every file comes with\n"
    "                    its format\n"
    "\n"
    "Outputs (--FORMAT FILE), at least one:\n"
    "  --bmp FILE        the picture, as Save Bitmap File writes it (24-bit BMP)\n"
    "  --png FILE        the same picture as a PNG\n"
    "  --ray FILE        the scene, as Save Raytracer File writes it\n"
    "  --pov FILE        the view as a POV-Ray 3.7 scene with shadows; render it with\n"
    "                    povray +W<width> +H<height> FILE\n"
    "  --gltf FILE       the meshes, joints and camera as glTF 2.0, binary when FILE\n"
    "                    ends in .glb; with --frames, the cycle as its animation\n"
    "  --obj FILE        the meshes as Wavefront OBJ, their colours in a material\n"
    "                    library named FILE with .mtl for its extension and each space\n"
    "                    replaced by _, so that readers take its name whole\n"
    "A FILE of - is standard output, for one output of a run without --frames; a picture\n"
    "goes there only when it is not a terminal. Write ./- for a file named -.\n"
    "\n"
    "Exit status: 0 when everything was written; 2 when the request cannot be done (a bad\n"
    "option, an unreadable pose file, an output that cannot be written, one file given\n"
    "for two outputs or for the pose and an output), with nothing written; 1 when drawing\n"
    "or writing failed part-way, or standard output could not be written.\n";

const char StandardStream[] = "-";

bool IsTextFormat(OutputFormat format) {
  switch (format) {
    case OutputFormat::Bmp:
    case OutputFormat::Png:
      return false;
    case OutputFormat::Ray:
    case OutputFormat::Pov:
    case OutputFormat::Gltf:  // on standard output, always the JSON form
    case OutputFormat::Obj:
      return true;
  }
  return false;
}

namespace {

// A whole number of digits only, within least ... limit.
bool ReadCount(const char* text, int* count, long least = 1, long limit = INT_MAX) {
  if (!*text) return false;
  for (const char* c = text; *c; c++) {
    if (*c < '0' || *c > '9') return false;
  }
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (errno != 0 || value < least || value > limit) return false;
  *count = static_cast<int>(value);
  return true;
}

bool ReadSize(const std::string& text, int* width, int* height) {
  const std::string::size_type x = text.find('x');
  if (x == std::string::npos) return false;
  return ReadCount(text.substr(0, x).c_str(), width) &&
         ReadCount(text.substr(x + 1).c_str(), height);
}

// --camera's six numbers, separated by commas. False, with problem saying why, when there
// are not six, one is not a number, or one is larger than a pose may hold.
bool ReadCamera(const std::string& text, float camera[6], std::string* problem) {
  const std::string bad = "bad camera " + text;
  const char* next = text.c_str();
  for (int i = 0; i < 6; i++) {
    char* end = nullptr;
    const double number = std::strtod(next, &end);
    const char expected = i < 5 ? ',' : '\0';
    if (end == next || *end != expected) {
      *problem = bad +
                 ": give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as "
                 "0.2,3.14,-50,0,0,0";
      return false;
    }
    if (!std::isfinite(number) || std::fabs(number) > PoseNumberLimit) {
      *problem = bad + ": each number must be finite and at most " +
                 std::to_string(static_cast<long>(PoseNumberLimit)) + " in size";
      return false;
    }
    camera[i] = static_cast<float>(number);
    next = end + 1;
  }
  return true;
}

// What the options ask of the pictures and frames together.
bool CheckPictureRequest(const RenderOptions& options, std::string* problem) {
  if (options.turntable && options.frames == 0) {
    *problem = "--turntable needs --frames N, the number of pictures in one turn";
    return false;
  }
  if (!options.transparent) return true;
  bool png = false;
  for (const RenderOutput& output : options.outputs) {
    if (output.format == OutputFormat::Bmp) {
      *problem = "--transparent cannot go with --bmp: a BMP picture has no transparency";
      return false;
    }
    png = png || output.format == OutputFormat::Png;
  }
  if (!png) *problem = "--transparent is for PNG pictures: give --png";
  return png;
}

// A mode's or quality's word on the command line, the label the View menu gives it, and its
// value.
struct Names {
  const char* name;
  const char* menuLabel;
  int value;
};

struct OutputOption {
  const char* option;
  OutputFormat format;
};

// In the order of OutputFormat, which is also the order in which a frame's files are named.
const OutputOption outputOptions[] = {
    {"--bmp", OutputFormat::Bmp}, {"--png", OutputFormat::Png},   {"--ray", OutputFormat::Ray},
    {"--pov", OutputFormat::Pov}, {"--gltf", OutputFormat::Gltf}, {"--obj", OutputFormat::Obj},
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

const Names modeNames[] = {{"normal", "Normal", Normal},
                           {"flat", "Flat Shaded", FlatShaded},
                           {"wireframe", "Wireframe", Wireframe}};
const Names qualityNames[] = {{"high", "High Quality", High},
                              {"medium", "Medium Quality", Medium},
                              {"low", "Low Quality", Low},
                              {"poor", "Poor Quality", Poor}};

bool SameLetters(const std::string& text, const char* name) {
  std::size_t i = 0;
  for (; i < text.size() && name[i]; i++) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return i == text.size() && !name[i];
}

// A word as --help spells it or as the View menu does, in any case: "high", "High", "HIGH",
// "High Quality".
template <std::size_t count>
bool ReadName(const std::string& text, const Names (&names)[count], int* value) {
  for (const Names& entry : names) {
    if (SameLetters(text, entry.name) || SameLetters(text, entry.menuLabel)) {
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
  std::set<std::string> known = {"--pose",  "--size", "--mode",      "--quality", "--frames",
                                 "--first", "--last", "--antialias", "--camera"};
  // Options that take no value.
  const std::map<std::string, bool*> flags = {{"--transparent", &options->transparent},
                                              {"--turntable", &options->turntable}};
  std::map<std::string, std::string*> names = {{"--pose", &options->posePath}};
  std::string paths[outputCount];
  for (std::size_t i = 0; i < outputCount; i++) {
    known.insert(outputOptions[i].option);
    names[outputOptions[i].option] = &paths[i];
  }
  std::set<std::string> given;
  bool optionsEnded = false;
  for (int i = 0; i < argc; i++) {
    std::string option = argv[i];
    if (optionsEnded) {
      // Every file is named by the option of its format, so nothing is left to follow.
      *problem = "unexpected argument " + option + " (see --help)";
      return CommandLine::Invalid;
    }
    if (option == "--") {
      optionsEnded = true;
      continue;
    }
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
    if (flags.count(option)) {
      if (hasValue) {
        *problem = option + " takes no value";
        return CommandLine::Invalid;
      }
      if (!given.insert(option).second) {
        *problem = option + " is given twice";
        return CommandLine::Invalid;
      }
      *flags.at(option) = true;
      continue;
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
      if (!ReadCount(value.c_str(), &options->frames, 2, FrameLimit)) {
        *problem = "--frames needs a whole number from 2 to " + std::to_string(FrameLimit) +
                   ", not " + value;
        return CommandLine::Invalid;
      }
    } else if (option == "--first" || option == "--last") {
      int* frame = option == "--first" ? &options->first : &options->last;
      if (!ReadCount(value.c_str(), frame, 0)) {
        *problem = option + " needs a frame number, a whole number from 0, not " + value;
        return CommandLine::Invalid;
      }
    } else if (option == "--antialias") {
      if (!ReadCount(value.c_str(), &options->antialias, 1, 4)) {
        *problem = "--antialias needs a whole number from 1 to 4, not " + value;
        return CommandLine::Invalid;
      }
    } else if (option == "--camera") {
      if (!ReadCamera(value, options->camera, problem)) return CommandLine::Invalid;
      options->cameraGiven = true;
    }
  }

  // The range of frames, whole unless narrowed, and only within the frames.
  const bool firstGiven = given.count("--first") > 0;
  const bool lastGiven = given.count("--last") > 0;
  if (options->frames == 0 && (firstGiven || lastGiven)) {
    *problem = std::string(firstGiven ? "--first" : "--last") + " needs --frames";
    return CommandLine::Invalid;
  }
  if (options->frames > 0) {
    if (!lastGiven) options->last = options->frames - 1;
    const std::pair<const char*, int> range[] = {{"--first", options->first},
                                                 {"--last", options->last}};
    for (const auto& [option, frame] : range) {
      if (frame >= options->frames) {
        *problem = std::string(option) + " " + std::to_string(frame) + " is not one of the " +
                   std::to_string(options->frames) + " frames, numbered 0 to " +
                   std::to_string(options->frames - 1);
        return CommandLine::Invalid;
      }
    }
  }
  if (options->first > options->last) {
    *problem = "--first " + std::to_string(options->first) + " comes after --last " +
               std::to_string(options->last);
    return CommandLine::Invalid;
  }

  for (std::size_t i = 0; i < outputCount; i++) {
    if (!paths[i].empty()) options->outputs.push_back({outputOptions[i].format, paths[i]});
  }
  if (options->outputs.empty()) {
    *problem = "nothing to write: give " + OutputOptionList() + " (see --help)";
    return CommandLine::Invalid;
  }
  int onStandardOutput = 0;
  for (const RenderOutput& output : options->outputs) {
    if (output.path != StandardStream) continue;
    if (output.format == OutputFormat::Obj) {
      *problem = "--obj needs a file name, not -: its material library is written beside it";
      return CommandLine::Invalid;
    }
    if (options->frames > 0) {
      *problem = "standard output (-) takes the one file of a run without --frames";
      return CommandLine::Invalid;
    }
    if (++onStandardOutput > 1) {
      *problem = "standard output (-) can take only one output";
      return CommandLine::Invalid;
    }
  }
  if (!CheckPictureRequest(*options, problem)) return CommandLine::Invalid;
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
    } else if (output.format == OutputFormat::Obj) {
      // A space in a frame's number would reach the material library's name, which the OBJ
      // names on its mtllib line, where readers split names at spaces.
      const std::size_t start = FieldStart(output.path);
      const std::string field =
          output.path.substr(start, output.path.find_first_of("diuoxX", start) + 1 - start);
      if (FrameName(field, 0).find(' ') != std::string::npos) {
        *problem = "the field " + field + " of the name " + output.path +
                   " pads the frame number with spaces, which would split the OBJ's mtllib "
                   "line: pad with zeros, as in %03d";
        return CommandLine::Invalid;
      }
    }
  }
  return CommandLine::Render;
}
