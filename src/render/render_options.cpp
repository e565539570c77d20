/*
 * Turns a command line into a filled RenderOptions or a one-line problem, and builds the --help
 * text from the same tables, so the parser and its help stay in step. ParseRenderOptions looks an
 * argument up in optionTable and then in OutputFormats; a table option's reader stores its value
 * at once, while output names wait in a list indexed by format. The set of options given then
 * drives the rules between options. After that come the checks that need several values together,
 * in a fixed order, because later ones rely on what earlier ones settled. A failing check ends the
 * parse, and options may then be partly filled.
 */
#include "render/render_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "figure/pose.h"
#include "formats/obj_writer.h"
#include "formats/video_writer.h"
#include "render/frame_name.h"
#include "render/option_rule.h"

// Compared with std::string values, so the match is on the text: "-" means a standard stream,
// while "./-" is an ordinary file name.
const char StandardStream[] = "-";

namespace {

// A whole number of digits only, within least ... limit.
bool ReadCount(const char* text, int* count, long least = 1, long limit = INT_MAX) {
  // strtol reads an empty text as 0, which would pass where least is 0, as for --first with an
  // empty value.
  if (!*text) return false;
  // strtol alone would take leading spaces and a sign, and stop quietly at the first other
  // character. The digits test makes " 5", "+5" and "5a" bad values.
  for (const char* c = text; *c; c++) {
    if (*c < '0' || *c > '9') return false;
  }
  // strtol sets errno when the number does not fit a long but does not clear it on success, so an
  // old error would otherwise make a good number look bad.
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  // The range is tested while the value is still a long, so the narrowing to int below cannot
  // change it. On failure *count keeps what it held.
  if (errno != 0 || value < least || value > limit) return false;
  *count = static_cast<int>(value);
  return true;
}

// A mode's or quality's word on the command line, the label the View menu gives it, and its
// value.
struct Names {
  // The value is a plain int so that one row type and one ReadName serve both DrawMode and
  // Quality; ReadMode and ReadQuality cast it back to their own enum.
  const char* name;
  const char* menuLabel;
  int value;
};

const Names modeNames[] = {{"normal", "Normal", Normal},
                           {"flat", "Flat Shaded", FlatShaded},
                           {"wireframe", "Wireframe", Wireframe}};
const Names qualityNames[] = {{"high", "High Quality", High},
                              {"medium", "Medium Quality", Medium},
                              {"low", "Low Quality", Low},
                              {"poor", "Poor Quality", Poor}};

// Compares without regard to case. The loop stops at the end of the shorter text, so the final
// test must see both at their end: "hig" against "high" stops at i = 3 with name[3] still 'h', and
// does not match.
bool SameLetters(const std::string& text, const char* name) {
  std::size_t i = 0;
  for (; i < text.size() && name[i]; i++) {
    // The cast matters: tolower is undefined for a negative value, which a plain char holding a
    // non-ASCII byte can be.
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
  // The table comes in as a reference to an array, so its length is deduced and a row added to it
  // is searched without a count to update. *value is untouched when no row matches.
  for (const Names& entry : names) {
    if (SameLetters(text, entry.name) || SameLetters(text, entry.menuLabel)) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// Each reads an option's value into the options; false, with problem saying why, when the
// value is bad. An option that takes no value is read with an empty one.
using OptionReader = bool (*)(const std::string& value, RenderOptions* options,
                              std::string* problem);

bool ReadPose(const std::string& value, RenderOptions* options, std::string* problem) {
  // An empty value gets here through "--pose=" or an empty argument. The name "-" passes, as it
  // stands for standard input.
  if (value.empty()) {
    *problem = "--pose needs a file name";
    return false;
  }
  options->posePath = value;
  return true;
}

bool ReadSize(const std::string& value, RenderOptions* options, std::string* problem) {
  const std::string::size_type x = value.find('x');
  // Splits at the first small x, so "800X600" is refused, and so is "800x600x2", whose second half
  // "600x2" is not all digits. The temporary strings behind c_str() live until the whole condition
  // is evaluated. A good width is already stored when the height turns out bad, which does no harm
  // because the parse ends there.
  if (x == std::string::npos || !ReadCount(value.substr(0, x).c_str(), &options->width) ||
      !ReadCount(value.substr(x + 1).c_str(), &options->height)) {
    *problem = "bad size " + value + ": give it as WIDTHxHEIGHT in pixels, such as 800x600";
    return false;
  }
  return true;
}

bool ReadMode(const std::string& value, RenderOptions* options, std::string* problem) {
  int number = 0;
  // ReadName writes an int, so the word goes through number and options->mode changes only once it
  // is known.
  if (!ReadName(value, modeNames, &number)) {
    *problem = "unknown mode " + value + ": use normal, flat or wireframe";
    return false;
  }
  options->mode = static_cast<DrawMode>(number);
  return true;
}

bool ReadQuality(const std::string& value, RenderOptions* options, std::string* problem) {
  int number = 0;
  if (!ReadName(value, qualityNames, &number)) {
    *problem = "unknown quality " + value + ": use high, medium, low or poor";
    return false;
  }
  options->quality = static_cast<Quality>(number);
  return true;
}

bool ReadFrames(const std::string& value, RenderOptions* options, std::string* problem) {
  // The least is 2 because frame i of the cycle has Animation = i/(N-1), which for N = 1 would
  // divide by zero.
  if (!ReadCount(value.c_str(), &options->frames, 2, FrameLimit)) {
    *problem =
        "--frames needs a whole number from 2 to " + std::to_string(FrameLimit) + ", not " + value;
    return false;
  }
  return true;
}

// Shared by --first and --last, with option naming the one at fault in the message. Only the form
// is checked here: --frames may come later on the command line, so CheckFrameRange compares the
// number with the frame count after the whole line is read.
bool ReadFrameNumber(const char* option, const std::string& value, int* frame,
                     std::string* problem) {
  if (!ReadCount(value.c_str(), frame, 0)) {
    *problem = std::string(option) + " needs a frame number, a whole number from 0, not " + value;
    return false;
  }
  return true;
}

bool ReadFirst(const std::string& value, RenderOptions* options, std::string* problem) {
  return ReadFrameNumber("--first", value, &options->first, problem);
}

bool ReadLast(const std::string& value, RenderOptions* options, std::string* problem) {
  return ReadFrameNumber("--last", value, &options->last, problem);
}

// "K/N": part K of N, K from 0 to N - 1.
bool ReadPart(const std::string& value, RenderOptions* options, std::string* problem) {
  const std::string::size_type slash = value.find('/');
  // The order of the tests matters: part is compared with parts only after both have been read.
  // "3/4" is the last of four parts; "4/4" is refused, as is "0/0", since parts must be at least
  // 1.
  if (slash == std::string::npos || !ReadCount(value.substr(0, slash).c_str(), &options->part, 0) ||
      !ReadCount(value.substr(slash + 1).c_str(), &options->parts, 1, FrameLimit) ||
      options->part >= options->parts) {
    *problem = "bad part " + value +
               ": give it as K/N, part K of N parts numbered 0 to N-1 (N at most " +
               std::to_string(FrameLimit) + "), such as 0/4";
    return false;
  }
  // Tells CheckFrameRange to work out first and last from the part. That cannot be done here, as
  // the number of frames may not have been read yet.
  options->partGiven = true;
  return true;
}

bool ReadSkipExisting(const std::string&, RenderOptions* options, std::string*) {
  options->skipExisting = true;
  return true;
}

bool ReadJoin(const std::string& value, RenderOptions* options, std::string* problem) {
  if (value.empty()) {
    *problem = "--join needs the name pattern of the PNG frames, such as walk-%05d.png";
    return false;
  }
  // CheckFramePattern puts its own message in problem, so this only passes the failure on.
  if (!CheckFramePattern(value, problem)) return false;
  options->joinPattern = value;
  return true;
}

bool ReadAntialias(const std::string& value, RenderOptions* options, std::string* problem) {
  if (!ReadCount(value.c_str(), &options->antialias, 1, 4)) {
    *problem = "--antialias needs a whole number from 1 to 4, not " + value;
    return false;
  }
  return true;
}

bool ReadTransparent(const std::string&, RenderOptions* options, std::string*) {
  options->transparent = true;
  return true;
}

// --camera's six numbers, separated by commas. False, with problem saying why, when there
// are not six, one is not a number, or one is larger than a pose may hold.
bool ReadCamera(const std::string& value, RenderOptions* options, std::string* problem) {
  // Kept apart because both messages below start with it.
  const std::string bad = "bad camera " + value;
  const char* next = value.c_str();
  for (int i = 0; i < 6; i++) {
    char* end = nullptr;
    const double number = std::strtod(next, &end);
    // Each of the first five numbers must be followed by a comma and the sixth by the end of the
    // text. A seventh number therefore fails at i = 5, where a comma stands in place of the end,
    // and five numbers fail at i = 4, where the end stands in place of a comma.
    const char expected = i < 5 ? ',' : '\0';
    // strtod leaves end at next when it finds no number, as between the commas of "1,,2".
    if (end == next || *end != expected) {
      *problem = bad +
                 ": give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as "
                 "0.2,3.14,-50,0,0,0";
      return false;
    }
    // strtod also accepts "inf" and "nan", so finiteness is tested as well as size, and both
    // before the number is narrowed to float. The message prints the limit as a long because
    // to_string of a double would add six decimals.
    if (!std::isfinite(number) || std::fabs(number) > PoseNumberLimit) {
      *problem = bad + ": each number must be finite and at most " +
                 std::to_string(static_cast<long>(PoseNumberLimit)) + " in size";
      return false;
    }
    options->camera[i] = static_cast<float>(number);
    next = end + 1;
  }
  // Set only after six good numbers, so the flag does not stand for a half-filled camera.
  options->cameraGiven = true;
  return true;
}

bool ReadTurntable(const std::string&, RenderOptions* options, std::string*) {
  options->turntable = true;
  return true;
}

bool ReadKey(const std::string& value, RenderOptions* options, std::string* problem) {
  const KeyArgument key = ReadKeyArgument(value);
  // The argument is split first, so "@FRAME" cannot hide an empty name or a "-" from the two tests
  // below.
  if (key.file.empty()) {
    *problem = "--key needs a position file name";
    return false;
  }
  if (key.file == StandardStream) {
    *problem = "--key needs a position file, not -: standard input holds one pose at most";
    return false;
  }
  // Keys are collected in the order given. Their frames are settled by CheckAnimationRequest,
  // which knows the number of frames and the whole list of keys.
  options->keys.push_back(key);
  return true;
}

bool ReadInterpolation(const std::string& value, RenderOptions* options, std::string* problem) {
  if (value == "smooth") {
    // Unlike modes and qualities, these words are compared exactly, so "Smooth" is refused.
    options->interpolation = Interpolation::Smooth;
  } else if (value == "linear") {
    options->interpolation = Interpolation::Linear;
  } else {
    *problem = "unknown interpolation " + value + ": use smooth or linear";
    return false;
  }
  return true;
}

bool ReadFps(const std::string& value, RenderOptions* options, std::string* problem) {
  if (!ReadCount(value.c_str(), &options->fps, 1, VideoFpsLimit)) {
    *problem = "--fps needs a whole number of frames a second from 1 to " +
               std::to_string(VideoFpsLimit) + ", not " + value;
    return false;
  }
  return true;
}

// Every option but the outputs, in the order of --help. What follows an option in --help
// is its value, read as its next argument or after "=", as in "--size 640x480" or
// "--size=640x480"; an option without one takes none. The last three have no reader: the
// parser answers them itself. An option that repeats may be given more than once. Its rules
// are checked in the order of the table, before the outputs' (output_format.h).
struct OptionEntry {
  const char* option;
  const char* value;  // null for an option that takes none
  // A std::string rather than a char pointer because some rows join limits such as FrameLimit into
  // their text. The table is therefore built as the program starts, and must not be used by the
  // initialization of a global in another source file.
  std::string help;   // its lines in --help
  OptionReader read;
  // The defaults of rules and repeats let a row without them end after its reader.
  std::vector<OptionRule> rules = {};
  bool repeats = false;
};

// clang-format off
const OptionEntry optionTable[] = {
    {"--pose", "FILE",
     "start from a position file, read as Open Position File reads it;\n"
     "- reads it from standard input",
     ReadPose},
    {"--size", "WxH", "picture size in pixels (default 800x600, the model window's)", ReadSize},
    {"--mode", "MODE",
     "normal (default), flat or wireframe, in any case, or as the\n"
     "View menu writes it (\"Flat Shaded\")",
     ReadMode},
    {"--quality", "Q",
     "high, medium (default), low or poor, in any case, or as the\n"
     "View menu writes it (\"High Quality\")",
     ReadQuality},
    {"--frames", "N",
     "2 to " + std::to_string(FrameLimit) +
         " frames of the animation cycle on top of the pose, with\n"
     "Animation = i/(N-1) for frame i = 0 ... N-1; every output name\n"
     "then holds one printf integer field, as in walk-%03d.png\n"
     "(but --gltf's: one file holds the whole cycle)",
     ReadFrames},
    {"--first", "A", "with --frames, start at frame A (default 0)", ReadFirst,
     {{Relation::Needs, {"--frames"}, "--first needs --frames"}}},
    {"--last", "B",
     "with --frames, end at frame B (default N-1); the frames keep\n"
     "their numbers and Animation values, so runs of parts of the\n"
     "frames together write what one run of them all writes",
     ReadLast,
     {{Relation::Needs, {"--frames"}, "--last needs --frames"}}},
    {"--part", "K/N",
     "with --frames, draw part K of N (K from 0 to N-1), the K-th of N\n"
     "contiguous shares of the frames, as a scheduler's array task:\n"
     "under Slurm $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT; not\n"
     "with --first or --last. A part without frames writes nothing;\n"
     "only part 0 writes --gltf's file of the whole run",
     ReadPart,
     {{Relation::Needs, {"--frames"}, "--part needs --frames"},
      {Relation::CannotGoWith, {"--first", "--last"},
       "--part cannot go with {}: it picks the part's first and last frames itself"}}},
    {"--skip-existing", nullptr,
     "with --frames, leave out every frame whose files all exist, as\n"
     "after a run was cut off, and say how many were left out",
     ReadSkipExisting,
     {{Relation::Needs, {"--frames"}, "--skip-existing needs --frames"}}},
    {"--antialias", "N",
     "draw pictures at N times their size in each direction and average\n"
     "down, for smooth edges: N from 1 (default, the modeler's own\n"
     "pixels) to 4",
     ReadAntialias},
    {"--transparent", nullptr, "PNG pictures with a transparent background (not with --bmp)",
     ReadTransparent,
     {{Relation::Needs, {"--png"}, "--transparent is for PNG pictures: give --png"}}},
    {"--camera", "EL,AZ,DIST,TX,TY,TZ",
     "the camera instead of the pose's: elevation and azimuth in\n"
     "radians, the signed distance and the point looked at, as in a\n"
     "position file's first line without its spare number",
     ReadCamera},
    {"--turntable", nullptr,
     "with --frames N: frame i turns the camera by i/N of a full turn\n"
     "around the point it looks at, and the pose stays as it is",
     ReadTurntable,
     // The keys' cameras would move it as well as the turn.
     {{Relation::CannotGoWith, {"--key"},
       "--key cannot go with --turntable: the keys move the camera; give --camera to hold it "
       "still"},
      {Relation::Needs, {"--frames"},
       "--turntable needs --frames N, the number of pictures in one turn"}}},
    {"--key", "FILE[@FRAME]",
     "with --frames N, a key pose, a position file read as --pose reads\n"
     "one; give two or more. Each is at the frame after its last @, or\n"
     "with no frame named for any, they are spread evenly from frame 0\n"
     "to N-1. Every number of the pose, the camera's too, moves from\n"
     "key to key; frames before the first key and after the last hold\n"
     "it. Not with --pose or --turntable; with --camera, every frame\n"
     "has that camera",
     ReadKey,
     {{Relation::CannotGoWith, {"--pose"},
       "--key cannot go with --pose: each key is a whole pose, read as --pose reads one"}},
     true},
    {"--interpolation", "HOW",
     "how --key's numbers move between keys: smooth (default), a curve\n"
     "that never overshoots a key, or linear",
     ReadInterpolation,
     {{Relation::Needs, {"--key"}, "--interpolation is for the tween of --key"}}},
    {"--fps", "N",
     "frames a second of --video and of --gltf's animation: a whole\n"
     "number from 1 to " + std::to_string(VideoFpsLimit) + " (default 24; at most " +
         std::to_string(GifFpsLimit) + " for a GIF)",
     ReadFps,
     {{Relation::Needs, {"--frames"}, "--fps needs --frames N: it is the rate of a run's frames"}}},
    {"--join", "PATTERN",
     "instead of drawing, make --video of the PNG frames 0 to N-1 of\n"
     "--frames N named by PATTERN, as the parts of a split run wrote\n"
     "them; refuses a missing or unreadable frame",
     ReadJoin,
     // A join reads frames and writes one video; it draws nothing, so no other option applies.
     {{Relation::Needs, {"--frames"}, "--join needs --frames N, the number of frames it joins"},
      {Relation::OnlyWith, {"--frames", "--fps", "--video"},
       "--join cannot go with {}: it draws nothing, and takes only --frames, --fps and --video"},
      {Relation::Needs, {"--video"}, "--join makes a video: give --video FILE"}}},
    {"--help", nullptr, "show this text and exit", nullptr},
    {"--version", nullptr, "show the version and exit", nullptr},
    {"--", nullptr,
     "end the options; nothing may follow, as every file comes with\n"
     "its format",
     nullptr},
};
// clang-format on

const char UsageHead[] =
    "Usage: modeler-render [OPTION]... --FORMAT FILE [--FORMAT FILE]...\n"
    "Draws the modeler's figure without a display and writes what the modeler's File menu\n"
    "would save, pictures and ray-tracer scenes, of one pose or of the animation cycle; and\n"
    "POV-Ray scenes of the view and the pose or the cycle as meshes for other 3D programs.\n"
    "\n";

const char OutputsHead[] = "\nOutputs (--FORMAT FILE), at least one:\n";

const char UsageTail[] =
    "A FILE of - is standard output, for one output of a run without --frames; a picture\n"
    "goes there only when it is not a terminal. Write ./- for a file named -.\n"
    "\n"
    "Exit status: 0 when everything was written; 2 when the request cannot be done (a bad\n"
    "option, an unreadable pose file, an output that cannot be written, one file given\n"
    "for two outputs or for the pose and an output), with nothing written; 1 when drawing\n"
    "or writing failed part-way, or standard output could not be written.\n";

// The column where the help of every option starts.
const std::size_t HelpColumn = 20;

// An option's entry in --help: the option and its value, then its help lines in their
// column, starting on a line of their own when the option reaches into it.
std::string HelpEntry(const char* option, const char* value, const std::string& help) {
  // The entry for --pose FILE is 13 characters wide and gets 7 spaces to reach column 20. The one
  // for --interpolation HOW is 21 wide, so its help starts on the next line. An entry of exactly
  // 20 also moves down, as no space would be left between it and its help.
  std::string entry = std::string("  ") + option + (value ? std::string(" ") + value : "");
  entry += entry.size() < HelpColumn ? std::string(HelpColumn - entry.size(), ' ')
                                     : "\n" + std::string(HelpColumn, ' ');
  // A line break in the help is followed by the indent, so the texts in the tables hold bare line
  // breaks. A text ending in one would leave a line of spaces, as the entry's last line break is
  // added below.
  for (const char c : help) {
    entry += c;
    if (c == '\n') entry += std::string(HelpColumn, ' ');
  }
  return entry + "\n";
}

const OptionEntry* FindOption(const std::string& option) {
  for (const OptionEntry& entry : optionTable) {
    // Rows without a reader are passed over, so the parser can call read on what it gets. One
    // result is that "--help=x", which is not the plain "--help" answered earlier, is told as an
    // unknown option.
    if (entry.read && option == entry.option) return &entry;
  }
  return nullptr;
}

const OutputFormatInfo* FindOutput(const std::string& option) {
  for (std::size_t i = 0; i < OutputFormatCount; i++) {
    if (option == OutputFormats[i].option) return &OutputFormats[i];
  }
  return nullptr;
}

// "--bmp, --png, --ray, --pov, --gltf or --obj"
std::string OutputOptionList() {
  std::string list;
  for (std::size_t i = 0; i < OutputFormatCount; i++) {
    // The last name is joined by " or " and the ones between by a comma, so three formats read "a,
    // b or c".
    if (i > 0) list += i + 1 < OutputFormatCount ? ", " : " or ";
    list += OutputFormats[i].option;
  }
  return list;
}

// The option of those given that breaks rule, a rule of option (for Needs, option itself);
// empty when the rule holds.
std::string Breaking(const std::set<std::string>& given, const char* option,
                     const OptionRule& rule) {
  // Comparing a std::string with the entries of others compares their text, not their addresses.
  const auto listed = [&rule](const std::string& name) {
    return std::find(rule.others.begin(), rule.others.end(), name) != rule.others.end();
  };
  switch (rule.relation) {
    case Relation::Needs:
      // One of the others is enough: Needs with two names would mean either of them, not both. A
      // rule that asks for both is written as two Needs rules, as --join does for --frames and
      // --video.
      for (const char* other : rule.others) {
        if (given.count(other) > 0) return "";
      }
      return option;
    case Relation::CannotGoWith:
      for (const char* other : rule.others) {
        if (given.count(other) > 0) return other;
      }
      return "";
    case Relation::OnlyWith:
      // The set is sorted, so with several intruders the alphabetically first is named, not the
      // first typed. Output options are in the set too, so --join refuses --png here as it does
      // --size.
      for (const std::string& name : given) {
        if (name != option && !listed(name)) return name;
      }
      return "";
  }
  return "";
}

// False, with problem holding its message, when a rule of an option given is broken.
bool KeepsRules(const std::set<std::string>& given, const char* option,
                const std::vector<OptionRule>& rules, std::string* problem) {
  // An option that was not given puts no demands on the others, so its rules are skipped.
  if (given.count(option) == 0) return true;
  for (const OptionRule& rule : rules) {
    const std::string breaking = Breaking(given, option, rule);
    if (breaking.empty()) continue;
    *problem = rule.message;
    // "{}" in a message stands for the option found: "--part cannot go with {}" becomes "--part
    // cannot go with --first". Only the first mark is filled in, and a message without one is told
    // as it is.
    const std::string::size_type mark = problem->find("{}");
    if (mark != std::string::npos) problem->replace(mark, 2, breaking);
    return false;
  }
  return true;
}

// The rules between the options given: the options' and then the outputs', each in the
// order of its table.
bool KeepsRules(const std::set<std::string>& given, std::string* problem) {
  for (const OptionEntry& entry : optionTable) {
    if (!KeepsRules(given, entry.option, entry.rules, problem)) return false;
  }
  for (std::size_t i = 0; i < OutputFormatCount; i++) {
    if (!KeepsRules(given, OutputFormats[i].option, OutputFormats[i].rules, problem)) return false;
  }
  return true;
}

// The range of frames, whole unless narrowed, and only within the frames.
bool CheckFrameRange(const std::set<std::string>& given, RenderOptions* options,
                     std::string* problem) {
  // A part's share lies within the frames by construction, so the checks below are skipped, and
  // must be: an empty share has its first frame after its last, which they would refuse. With 2
  // frames in 4 parts, part 2 gets first 2 and last 1. Overwriting first and last loses nothing,
  // as the rules have already refused --first and --last beside --part.
  if (options->partGiven) {
    PartOfFrames(options->frames, options->part, options->parts, &options->first, &options->last);
    return true;
  }
  if (options->frames > 0) {
    // The default for --last depends on the number of frames, so it is filled in here, and only
    // when the option was not given. It must come before the range below copies the two values.
    if (given.count("--last") == 0) options->last = options->frames - 1;
    const std::pair<const char*, int> range[] = {{"--first", options->first},
                                                 {"--last", options->last}};
    for (const auto& [option, frame] : range) {
      // Frame numbers start at 0, so with --frames 10 the value 10 is already outside. Negative
      // numbers cannot occur, as ReadFrameNumber accepts digits only.
      if (frame >= options->frames) {
        *problem = std::string(option) + " " + std::to_string(frame) + " is not one of the " +
                   std::to_string(options->frames) + " frames, numbered 0 to " +
                   std::to_string(options->frames - 1);
        return false;
      }
    }
  }
  if (options->first > options->last) {
    *problem = "--first " + std::to_string(options->first) + " comes after --last " +
               std::to_string(options->last);
    return false;
  }
  return true;
}

// Where the outputs go: standard output for one of them at most, and names that fit the
// frames.
bool CheckOutputNames(const RenderOptions& options, std::string* problem) {
  int onStandardOutput = 0;
  for (const RenderOutput& output : options.outputs) {
    if (output.path != StandardStream) continue;
    // A format with a companion file is tested first, so it gets this reason rather than the one
    // about --frames when both apply.
    if (InfoOf(output.format).companion) {
      *problem = std::string(InfoOf(output.format).option) +
                 " needs a file name, not -: its material library is written beside it";
      return false;
    }
    if (options.frames > 0) {
      *problem = "standard output (-) takes the one file of a run without --frames";
      return false;
    }
    if (++onStandardOutput > 1) {
      *problem = "standard output (-) can take only one output";
      return false;
    }
  }
  for (const RenderOutput& output : options.outputs) {
    if (output.format == OutputFormat::Obj && !ObjNameFitsItsLines(output.path)) {
      *problem = "--obj cannot take the name " + output.path +
                 ": the OBJ file and its material library name each other in lines of text, "
                 "which a control character in the name would break";
      return false;
    }
  }
  for (const RenderOutput& output : options.outputs) {
    // Without --frames the path is used as a plain file name, so a % in it needs no check.
    if (options.frames == 0) continue;
    if (InfoOf(output.format).wholeRun) {
      // One file holds every frame; a number field would be taken for part of the name.
      std::string ignored;
      // The test is turned round: a name that would do as a frame pattern is the fault here. The
      // message CheckFramePattern writes for other names is dropped, since those are the good
      // ones.
      if (CheckFramePattern(output.path, &ignored)) {
        *problem = "with --frames, the name " + output.path + " of " +
                   InfoOf(output.format).option +
                   " needs no number field: one file holds the whole run";
        return false;
      }
    } else if (!CheckFramePattern(output.path, problem)) {
      return false;
    } else if (output.format == OutputFormat::Obj) {
      // A space in a frame's number would reach the material library's name, which the OBJ
      // names on its mtllib line, where readers split names at spaces.
      const std::size_t start = FieldStart(output.path);
      const std::string field =
          output.path.substr(start, output.path.find_first_of("diuoxX", start) + 1 - start);
      // Frame 0 is tried because it has the fewest digits and so shows any padding: "%5d" prints
      // it as four spaces and a 0, while "%03d" gives 000. Only the field is tried, so a space
      // elsewhere in the path is not blamed on it.
      if (FrameName(field, 0).find(' ') != std::string::npos) {
        *problem = "the field " + field + " of the name " + output.path +
                   " pads the frame number with spaces, which would split the OBJ's mtllib "
                   "line: pad with zeros, as in %03d";
        return false;
      }
    }
  }
  return true;
}

// Where the keys are, and what a video asks of the request.
bool CheckAnimationRequest(RenderOptions* options, std::string* problem) {
  // Fills options->keyFrames from the keys and the number of frames, which is why this check takes
  // options to change while the checks of names and joins only read them.
  if (!options->keys.empty() &&
      !PlaceKeyFrames(options->keys, options->frames, &options->keyFrames, problem)) {
    return false;
  }
  for (const RenderOutput& output : options->outputs) {
    if (output.format != OutputFormat::Video) continue;
    if (output.path == StandardStream) {
      *problem = "--video needs a file name, not -: a video goes back over what it wrote";
      return false;
    }
    VideoFormat format;
    // format has no value until VideoFormatOfName succeeds, so an unknown name must be refused
    // before format is used below.
    if (!VideoFormatOfName(output.path, &format)) {
      *problem =
          "unknown video format of " + output.path + ": give a name ending in .mp4, .webm or .gif";
      return false;
    }
    // An empty text means that nothing was refused. The size and rate are judged here rather than
    // in their readers because the limits depend on the format; a GIF, for one, has a lower top
    // rate.
    const std::string refused =
        VideoRequestProblem(format, options->width, options->height, options->fps);
    if (!refused.empty()) {
      *problem = "cannot write " + output.path + ": " + refused;
      return false;
    }
  }
  return true;
}

// A join's frames and its video are not one file.
bool CheckJoinRequest(const RenderOptions& options, std::string* problem) {
  if (options.joinPattern.empty()) return true;
  // outputs[0] exists and is the video: the rules of --join demand --video and allow no other
  // output, and the parser refuses an empty file name. This check must therefore run after the
  // rules and after outputs is filled.
  if (FrameName(options.joinPattern, 0) == options.outputs[0].path) {
    *problem = "--join's frames and --video cannot be one file";
    return false;
  }
  return true;
}

}  // namespace

// The first frames % parts parts get one frame more than the rest. For 10 frames in 4 parts, share
// is 2 and larger is 2, giving 0-2, 3-5, 6-7 and 8-9. The min counts how many longer parts come
// before this one. With more parts than frames, the later parts come out empty, with *last one
// less than *first. parts must not be 0, which ReadPart ensures for the command line.
void PartOfFrames(int frames, int part, int parts, int* first, int* last) {
  const long share = frames / parts;
  const long larger = frames % parts;
  *first = static_cast<int>(part * share + std::min<long>(part, larger));
  *last = static_cast<int>(*first + share + (part < larger ? 1 : 0) - 1);
}

std::string RenderUsage() {
  std::string usage = UsageHead;
  for (const OptionEntry& entry : optionTable) {
    usage += HelpEntry(entry.option, entry.value, entry.help);
  }
  usage += OutputsHead;
  for (std::size_t i = 0; i < OutputFormatCount; i++) {
    usage += HelpEntry(OutputFormats[i].option, "FILE", OutputFormats[i].help);
  }
  return usage + UsageTail;
}

// Reads from argv[0] on, so the caller must leave out the program's name. Arguments are judged
// from left to right and the first that settles the matter wins: "--help --bad" shows the help,
// while "--bad --help" is refused.
CommandLine ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                               std::string* problem) {
  *options = RenderOptions();
  // One slot per output format, empty until its option is given. Indexing by format makes the
  // order of outputs follow the table rather than the command line.
  std::vector<std::string> paths(OutputFormatCount);
  std::set<std::string> given;
  bool optionsEnded = false;
  for (int i = 0; i < argc; i++) {
    std::string option = argv[i];
    if (optionsEnded) {
      // Every file is named by the option of its format, so nothing is left to follow.
      *problem = "unexpected argument " + option + " (see --help)";
      return CommandLine::Invalid;
    }
    // Only remembered here, so a "--" at the very end is accepted; the next argument, even --help,
    // is then refused above.
    if (option == "--") {
      optionsEnded = true;
      continue;
    }
    if (option == "--help" || option == "-h") return CommandLine::Help;
    if (option == "--version") return CommandLine::Version;

    std::string value;
    bool hasValue = false;
    const std::string::size_type equals = option.find('=');
    // Splits at the first "=", so "--pose=a=b.txt" names the file a=b.txt. An argument that does
    // not start with "--" is left whole and appears in full in the message about it.
    if (option.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
      // Kept apart from value because "--turntable=" has an empty value and is still refused, as
      // the option takes none.
      hasValue = true;
    }
    const OptionEntry* entry = FindOption(option);
    const OutputFormatInfo* output = FindOutput(option);
    if (!entry && !output) {
      *problem = option.size() > 1 && option[0] == '-'
                     ? "unknown option " + option + " (see --help)"
                     : "unexpected argument " + option + " (see --help)";
      return CommandLine::Invalid;
    }
    // entry is used only when output is null, and the test above has ensured that one of the two
    // was found.
    const bool takesValue = output || entry->value;
    if (!takesValue && hasValue) {
      *problem = option + " takes no value";
      return CommandLine::Invalid;
    }
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        *problem = option + " needs a value (see --help)";
        return CommandLine::Invalid;
      }
      // The next argument is taken whatever it looks like, so "-" and a camera starting with a
      // minus sign work. It also means that in "--pose --size" the word --size becomes the file
      // name.
      value = argv[++i];
    }
    // The insert must come first in the condition, so the option is recorded for the rules whether
    // or not it may repeat. Only --key is marked as repeating in optionTable; an output option has
    // no entry and so cannot be given twice.
    if (!given.insert(option).second && !(entry && entry->repeats)) {
      *problem = option + " is given twice";
      return CommandLine::Invalid;
    }
    if (entry) {
      if (!entry->read(value, options, problem)) return CommandLine::Invalid;
      continue;
    }
    if (value.empty()) {
      *problem = option + " needs a file name";
      return CommandLine::Invalid;
    }
    // The format's number is the index here, while the loop below pairs paths[i] with
    // OutputFormats[i]. The rows of that table must therefore stand in the order of the enum's
    // values, or names would go to the wrong format.
    paths[static_cast<std::size_t>(output->format)] = value;
  }

  // A request with more than one fault is refused for the first found: a value as it is
  // read, then a rule between the options, the range of frames, nothing to write, and what
  // several values ask together.
  if (!KeepsRules(given, problem)) return CommandLine::Invalid;
  // Runs after the rules, which guarantee that --first, --last and --part come with --frames, so
  // the range is worked out from a real number of frames.
  if (!CheckFrameRange(given, options, problem)) return CommandLine::Invalid;
  for (std::size_t i = 0; i < OutputFormatCount; i++) {
    if (!paths[i].empty()) options->outputs.push_back({OutputFormats[i].format, paths[i]});
  }
  if (!CheckJoinRequest(*options, problem)) return CommandLine::Invalid;
  if (options->outputs.empty()) {
    *problem = "nothing to write: give " + OutputOptionList() + " (see --help)";
    return CommandLine::Invalid;
  }
  // Goes before CheckOutputNames, so --video with "-" gets the message made for videos rather than
  // the general one about standard output.
  if (!CheckAnimationRequest(options, problem)) return CommandLine::Invalid;
  if (!CheckOutputNames(*options, problem)) return CommandLine::Invalid;
  return CommandLine::Render;
}
