// modeler-render as a person runs it from a shell with no display: its help and version,
// every request it must refuse, its standard streams, and its progress on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "saving/atomic_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/video_probe.h"

namespace {

const char ValidPose[] = "0.3 2.8 -45 0 0 0 0\n0 0.4\n2 30\n";

class RenderCommand : public testing::Test {
 protected:
  ProcessResult Render(const std::vector<std::string>& args, bool terminal = false) {
    return RunProgram(MODELER_RENDER, args, folder.path(), terminal);
  }
  // Runs a command line of the shell, in which "$R" is modeler-render.
  ProcessResult Shell(const std::string& command) {
    return RunProgram("/bin/sh", {"-c", "R=\"$0\"; " + command, MODELER_RENDER}, folder.path());
  }
  TempFolder folder;
};

TEST_F(RenderCommand, HelpShowsTheUsage) {
  const ProcessResult result = Render({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out.rfind("Usage: modeler-render [OPTION]... --FORMAT FILE [--FORMAT FILE]...\n", 0),
      0u)
      << result.out;
  for (const char* option : {"--pose", "--size", "--mode", "--quality", "--frames", "--first",
                             "--last", "--antialias", "--transparent", "--camera", "--turntable",
                             "--bmp", "--png", "--ray", "--pov", "--gltf", "--obj", "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(result.err, "");
}

TEST_F(RenderCommand, VersionShowsTheVersion) {
  const ProcessResult result = Render({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(std::regex_match(result.out, std::regex("modeler-render [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << result.out;
  EXPECT_EQ(result.err, "");
}

TEST_F(RenderCommand, TwoDashesEndTheOptions) {
  const ProcessResult result = Render({"--size", "64x48", "--png", "a.png", "--"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ListFolder(folder.path()), "a.png\n");
}

// Mesa's EGL is there but its driver fails, as with a driver that does not exist: one line
// says that the context could not be made and gives EGL's error, without the driver's own
// chatter around it.
TEST_F(RenderCommand, TellsInOneLineWhenTheOpenGLDriverFails) {
  std::string environment = "GALLIUM_DRIVER=nonexistent ";
#if defined(__SANITIZE_ADDRESS__)
  // Mesa unloads the driver that failed to start, so the leak check can no longer tell what
  // it left from the program's own (its suppressions go by library): it is left out here.
  environment += "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#endif
  const ProcessResult result = Shell(environment + "exec \"$R\" --png a.png");
  EXPECT_EQ(result.status, 1);
  const std::string expected =
      "modeler-render: the off-screen OpenGL context could not be made: EGL could not start "
      "its driver (EGL_";
  EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(ListFolder(folder.path()), "");
}

// What reaches a full disk is lost, and the exit status says so.
TEST_F(RenderCommand, TellsWhenStandardOutputCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    const ProcessResult result = Shell(std::string("\"$R\" ") + option + " >/dev/full");
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_EQ(result.err, "modeler-render: cannot write standard output: No space left on device\n")
        << option;
  }
}

// --- Requests that cannot be done: one line, status 2, nothing written ---

// How the standard streams are set up, beyond pipes that the test reads.
enum class Streams {
  Plain,
  PoseOnInput,     // standard input is the file pose.pos
  NotesOnInput,    // standard input is a pipe with a shopping list
  EndlessInput,    // standard input is a pipe with control pairs that never end
  OutputTerminal,  // standard output is a terminal
  OutputOnPose,    // standard output is pose.pos, opened to append
};

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // the whole line, or its start when it ends in "..."
  Streams streams = Streams::Plain;
};

const std::string longPart(300, 'a');
// Over 4096 bytes, the longest path the system takes, though every part of it is short.
std::string LongPath() {
  std::string path = "sub";
  while (path.size() < 4200) path += "/.";
  return path + "/a.png";
}
// A name that fits the system's 255 bytes until the frame number has six digits.
const std::string nameTooLongAtFrame100000(246, 'n');

// clang-format off
const RefusedCase refusedCases[] = {
    {"UnknownOption",     {"--png", "a.png", "--shiny"},        "unknown option --shiny (see --help)"},
    {"StrayArgument",     {"a.png"},                            "unexpected argument a.png (see --help)"},
    {"MissingValue",      {"--png"},                            "--png needs a value (see --help)"},
    {"EmptyName",         {"--png="},                           "--png needs a file name"},
    {"GivenTwice",        {"--png", "a.png", "--png", "b.png"}, "--png is given twice"},
    {"NoOutput",          {"--size", "640x480"},                "nothing to write: give --bmp, --png, --ray, --pov, --gltf, --obj, --video or --joints (see --help)"},
    {"SameNameTwice",     {"--png", "a", "--bmp", "a"},         "the name a is given for two outputs"},
    {"FramesShareAName",  {"--frames", "12", "--png", "f%d", "--bmp", "f%02d"}, "the name f10 is given for two outputs"},
    {"SizeWithoutHeight", {"--size", "800", "--png", "a.png"},  "bad size 800: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeZero",          {"--size", "0x600", "--png", "a.png"},"bad size 0x600: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeNegative",      {"--size=-8x6", "--png", "a.png"},    "bad size -8x6: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeOverflow",      {"--size", "99999999999x6", "--png", "a.png"}, "bad size 99999999999x6: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeTooLarge",      {"--size", "40000x30000", "--png", "a.png"}, "size 40000x30000 is larger than this OpenGL draws off-screen (at most ..."},
    {"UnknownMode",       {"--mode", "shiny", "--png", "a.png"},"unknown mode shiny: use normal, flat or wireframe"},
    {"UnknownQuality",    {"--quality", "best", "--png", "a.png"}, "unknown quality best: use high, medium, low or poor"},
    {"QualityAsAMode",    {"--mode", "High Quality", "--png", "a.png"}, "unknown mode High Quality: use normal, flat or wireframe"},
    {"LabelCutShort",     {"--quality", "High Qual", "--png", "a.png"}, "unknown quality High Qual: use high, medium, low or poor"},
    {"OneFrame",          {"--frames", "1", "--png", "f-%d.png"},  "--frames needs a whole number from 2 to 1000000, not 1"},
    {"FramesNotANumber",  {"--frames", "ten", "--png", "f-%d.png"},"--frames needs a whole number from 2 to 1000000, not ten"},
    {"TooManyFrames",     {"--frames", "1000001", "--png", "missing/f-%d.png"}, "--frames needs a whole number from 2 to 1000000, not 1000001"},
    {"AfterTwoDashes",    {"--png", "a.png", "--", "b.png"},       "unexpected argument b.png (see --help)"},
    {"ControlInAName",    {"--png", "new\nline/a.png"},           "cannot write new\\nline/a.png: No such file or directory"},
    {"EscapeInAValue",    {"--mode", "\x1b[31mred"},              "unknown mode \\x1b[31mred: use normal, flat or wireframe"},
    {"C1InAValue",        {"--mode", "\x9b" "31mred"},             "unknown mode \\x9b31mred: use normal, flat or wireframe"},
    {"C1InUtf8InAName",   {"--png", "new\xc2\x9bline/a.png"},      "cannot write new\\xc2\\x9bline/a.png: No such file or directory"},
    {"NotUtf8InAName",    {"--png", "new\xff\xe2\x82/a\xe2\x82"},  "cannot write new\\xff\\xe2\\x82/a\\xe2\\x82: No such file or directory"},
    {"Utf8InAName",       {"--png", "новый/walk€.png"},          "cannot write новый/walk€.png: No such file or directory"},
    {"FrameNameNoField",  {"--frames", "3", "--png", "f.png"},     "with --frames, the name f.png needs one integer field for the frame number, such as %03d"},
    {"FrameNameTwoFields",{"--frames", "3", "--png", "f-%d-%d.png"}, "with --frames, the name f-%d-%d.png must have just one integer field for the frame number, such as %03d"},
    {"ObjFieldPadsWithSpaces", {"--frames", "3", "--obj", "f-%3d.obj"}, "the field %3d of the name f-%3d.obj pads the frame number with spaces, which would split the OBJ's mtllib line: pad with zeros, as in %03d"},
    {"FrameNameBadField", {"--frames", "3", "--ray", "f-%s.ray"},  "the name f-%s.ray holds a % that is not an integer field such as %03d (write %% for a %)"},
    {"FirstWithoutFrames", {"--first", "1", "--png", "a.png"},  "--first needs --frames"},
    {"LastWithoutFrames", {"--last", "0", "--png", "a.png"},    "--last needs --frames"},
    {"FirstNotAFrame",    {"--frames", "3", "--first", "-1", "--png", "f-%d.png"}, "--first needs a frame number, a whole number from 0, not -1"},
    {"FirstPastTheFrames",{"--frames", "3", "--first", "3", "--png", "f-%d.png"},  "--first 3 is not one of the 3 frames, numbered 0 to 2"},
    {"LastPastTheFrames", {"--frames", "3", "--last=7", "--png", "f-%d.png"},      "--last 7 is not one of the 3 frames, numbered 0 to 2"},
    {"FirstAfterLast",    {"--frames", "9", "--first", "5", "--last", "4", "--png", "f-%d.png"}, "--first 5 comes after --last 4"},
    {"MissingPose",       {"--pose", "missing.pos", "--png", "a.png"}, "cannot read missing.pos: No such file or directory"},
    {"NotAPose",          {"--pose", "notes.pos", "--png", "a.png"},   "cannot read notes.pos: not a position file"},
    {"NotAPoseOnInput",   {"--pose", "-", "--png", "a.png"},      "cannot read standard input: not a position file", Streams::NotesOnInput},
    {"EndlessPoseOnInput",{"--pose", "-", "--png", "a.png"},      "cannot read standard input: File too large", Streams::EndlessInput},
    {"MissingFolder",     {"--png", "missing/a.png"},           "cannot write missing/a.png: No such file or directory"},
    {"SceneInMissingFolder", {"--pov", "missing/a.pov"},     "cannot write missing/a.pov: No such file or directory"},
    {"FolderAsOutput",    {"--ray", "."},                       "cannot write .: Is a directory"},
    {"LaterOutputUnwritable", {"--frames", "3", "--png", "f-%d.png", "--ray", "missing/f-%d.ray"},
                                                                "cannot write missing/f-0.ray: No such file or directory"},
    {"ThroughAFile",      {"--frames", "3", "--png", "ok-%d.png", "--ray", "afile/x%d.ray"}, "cannot write afile/x0.ray: Not a directory"},
    {"LongNamePart",      {"--png", "ok.png", "--ray", longPart},  "cannot write " + longPart + ": File name too long"},
    {"LongPath",          {"--png", "ok.png", "--ray", LongPath()},"cannot write " + LongPath() + ": File name too long"},
    {"LongNameInFrame",   {"--frames", "1000000", "--png", nameTooLongAtFrame100000 + "%d.png"},
                                                                "cannot write " + nameTooLongAtFrame100000 + "100000.png: File name too long"},
    {"SymlinkLoop",       {"--frames", "2", "--png", "ok-%d.png", "--ray", "loop/x%d.ray"}, "cannot write loop/x0.ray: Too many levels of symbolic links"},
    {"PipeWithoutReader", {"--png", "ok.png", "--ray", "pipe"},    "cannot write pipe: No such device or address"},
    {"PoseAsOutput",      {"--pose", "pose.pos", "--png", "pose.pos"},   "cannot write pose.pos: it is the pose file pose.pos"},
    {"PoseSpeltOtherwise",{"--pose", "pose.pos", "--ray", "./pose.pos"}, "cannot write ./pose.pos: it is the pose file pose.pos"},
    {"PoseThroughSymlink",{"--pose", "pose.pos", "--bmp", "link.pos"},   "cannot write link.pos: it is the pose file pose.pos"},
    {"PoseThroughHardLink",{"--pose", "pose.pos", "--png", "hard.pos"},  "cannot write hard.pos: it is the pose file pose.pos"},
    {"PoseOnInputAsOutput",{"--pose", "-", "--png", "pose.pos"},         "cannot write pose.pos: it is the pose read from standard input", Streams::PoseOnInput},
    {"PoseAsStandardOutput",{"--pose", "pose.pos", "--png", "-"},        "cannot write standard output: it is the pose file pose.pos", Streams::OutputOnPose},
    {"OneFileTwoNames",   {"--ray", "o.out", "--png", "./o.out"},        "the names o.out and ./o.out are one file, given for two outputs"},
    {"OneFileThroughDots",{"--ray", "o.out", "--png", "sub/../o.out"},   "the names o.out and sub/../o.out are one file, given for two outputs"},
    {"FramesSpeltOtherwise",{"--frames", "3", "--png", "f-%d.png", "--ray", "./f-%d.png"}, "the names ./f-0.png and f-0.png are one file, given for two outputs"},
    {"FrameThroughALink", {"--frames", "3", "--png", "f-%d.png", "--ray", "m-%d.png"},  "the names f-2.png and m-1.png are one file, given for two outputs"},
    {"StandardOutputTwice",{"--png", "-", "--bmp", "-"},                 "standard output (-) can take only one output"},
    {"StandardOutputFrames",{"--frames", "3", "--png", "-"},             "standard output (-) takes the one file of a run without --frames"},
    {"StandardOutputTwoNames",{"--png", "-", "--ray", "/dev/stdout"},    "the names standard output and /dev/stdout are one file, given for two outputs"},
    {"PictureToATerminal",{"--png", "-"},  "standard output is a terminal, no place for a picture: redirect it to a file or a pipe", Streams::OutputTerminal},
    {"PictureToATerminalByName", {"--ray", "a.ray", "--bmp", "/dev/stdout"}, "/dev/stdout is a terminal, no place for a picture: write it to a file or a pipe", Streams::OutputTerminal},
    {"AntialiasZero",     {"--antialias", "0", "--png", "a.png"}, "--antialias needs a whole number from 1 to 4, not 0"},
    {"AntialiasFive",     {"--antialias", "5", "--png", "a.png"}, "--antialias needs a whole number from 1 to 4, not 5"},
    {"AntialiasNotANumber", {"--antialias=x", "--png", "a.png"}, "--antialias needs a whole number from 1 to 4, not x"},
    {"CameraTooFew",      {"--camera", "0.2,3.1,-50", "--png", "a.png"},       "bad camera 0.2,3.1,-50: give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as 0.2,3.14,-50,0,0,0"},
    {"CameraTooMany",     {"--camera", "0.2,3.1,-50,0,0,0,0", "--png", "a.png"}, "bad camera 0.2,3.1,-50,0,0,0,0: give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as 0.2,3.14,-50,0,0,0"},
    {"CameraNotNumbers",  {"--camera", "0.2,3.1,-50,0,zero,0", "--png", "a.png"}, "bad camera 0.2,3.1,-50,0,zero,0: give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as 0.2,3.14,-50,0,0,0"},
    {"CameraSpaces",      {"--camera", "0.2 3.1 -50 0 0 0", "--png", "a.png"}, "bad camera 0.2 3.1 -50 0 0 0: give six numbers EL,AZ,DIST,TX,TY,TZ separated by commas, such as 0.2,3.14,-50,0,0,0"},
    {"CameraNotFinite",   {"--camera", "0.2,inf,-50,0,0,0", "--png", "a.png"}, "bad camera 0.2,inf,-50,0,0,0: each number must be finite and at most 1000000 in size"},
    {"CameraNan",         {"--camera", "nan,0,-50,0,0,0", "--ray", "a.ray"},   "bad camera nan,0,-50,0,0,0: each number must be finite and at most 1000000 in size"},
    {"CameraTooFar",      {"--camera", "0.2,3.1,-50,0,0,-1e7", "--png", "a.png"}, "bad camera 0.2,3.1,-50,0,0,-1e7: each number must be finite and at most 1000000 in size"},
    {"TurntableNoFrames", {"--turntable", "--png", "a.png"},    "--turntable needs --frames N, the number of pictures in one turn"},
    {"TurntableValue",    {"--turntable=yes", "--frames", "3", "--png", "f-%d.png"}, "--turntable takes no value"},
    {"TransparentTwice",  {"--transparent", "--png", "a.png", "--transparent"}, "--transparent is given twice"},
    {"TransparentBmp",    {"--transparent", "--png", "a.png", "--bmp", "a.bmp"}, "--transparent cannot go with --bmp: a BMP picture has no transparency"},
    {"TransparentNoPng",  {"--transparent", "--ray", "a.ray"},  "--transparent is for PNG pictures: give --png"},
    {"GltfWithFrameField", {"--frames", "3", "--gltf", "walk-%02d.glb"}, "with --frames, the name walk-%02d.glb of --gltf needs no number field: one file holds the whole run"},
    {"GltfNameTakenByAFrame", {"--frames", "3", "--gltf", "f-2.png", "--png", "f-%d.png"}, "the name f-2.png is given for two outputs"},
    {"ObjNamedAsItsLibrary", {"--obj", "a.mtl"},                "the name a.mtl is given for two outputs"},
    {"LibraryOfEveryFrame", {"--frames", "3", "--obj", "a.%d"}, "the name a.mtl is given for two frames, 0 and 1"},
    {"LibraryNameTaken",  {"--obj", "a.obj", "--ray", "a.mtl"}, "the name a.mtl is given for two outputs"},
    {"LibraryIsAFolder",  {"--gltf", "a.glb", "--obj", "folder.obj"}, "cannot write folder.mtl: Is a directory"},
    {"ObjOnStandardOutput", {"--obj", "-"},                     "--obj needs a file name, not -: its material library is written beside it"},
    {"ObjOnADescriptor",  {"--obj", "stdout"},                  "--obj needs a file name, not stdout, which names a descriptor: its material library is written beside it"},
    {"ObjOnADescriptorInAFrame", {"--frames", "3", "--obj", "/dev/fd/%d"}, "--obj needs a file name, not /dev/fd/0, which names a descriptor: its material library is written beside it"},
    {"LibraryOnADescriptor", {"--obj", "out.obj"},              "--obj needs a file name, not out.mtl, which names a descriptor: its material library is written beside it"},
    {"ObjNameWithLines",  {"--obj", "x\nv 1 2 3\n#.obj"},        "--obj cannot take the name x\\nv 1 2 3\\n#.obj: the OBJ file and its material library name each other in lines of text, which a control character in the name would break"},
    {"ObjNameWithC1",     {"--obj", "walk\xc2\x85.obj"},          "--obj cannot take the name walk\\xc2\\x85.obj: the OBJ file and its material library name each other in lines of text, which a control character in the name would break"},
    {"ObjExtensionWithLines", {"--frames", "2", "--obj", "walk-%d.o\rbj"}, "--obj cannot take the name walk-%d.o\\rbj: the OBJ file and its material library name each other in lines of text, which a control character in the name would break"},
    // Keys: two or more, within the frames, each a position file that is not an output.
    {"OneKey",            {"--frames", "3", "--key", "pose.pos", "--png", "f-%d.png"}, "--key needs at least two keys, one to start from and one to go to"},
    {"KeysWithoutFrames", {"--key", "pose.pos", "--key", "pose.pos", "--png", "a.png"}, "--key needs --frames N, the number of frames the keys are spread over"},
    {"MoreKeysThanFrames",{"--frames", "2", "--key", "pose.pos", "--key", "pose.pos", "--key", "pose.pos", "--png", "f-%d.png"}, "3 keys do not fit in 2 frames: give no more --key than --frames"},
    {"KeyOnInput",        {"--frames", "3", "--key", "-", "--key", "pose.pos", "--png", "f-%d.png"}, "--key needs a position file, not -: standard input holds one pose at most", Streams::PoseOnInput},
    {"KeyIsAnOutput",     {"--frames", "3", "--key", "pose.pos", "--key", "hard.pos", "--gltf", "pose.pos"}, "cannot write pose.pos: it is the key pose.pos"},
    {"KeyIsAFrame",       {"--frames", "3", "--key", "pose.pos", "--key", "f-0.png", "--png", "f-%d.png"}, "cannot read f-0.png: not a position file"},
    {"KeyBehindALink",    {"--frames", "3", "--key", "link.pos", "--key", "pose.pos", "--obj", "f-%d.obj", "--gltf", "hard.pos"}, "cannot write hard.pos: it is the key link.pos"},
    {"KeyMissing",        {"--frames", "3", "--key", "pose.pos", "--key", "gone.pos", "--png", "f-%d.png"}, "cannot read gone.pos: No such file or directory"},
    {"KeyUnreadable",     {"--frames", "3", "--key", "notes.pos", "--key", "pose.pos", "--png", "f-%d.png"}, "cannot read notes.pos: not a position file"},
    {"KeyIsAPipe",        {"--frames", "3", "--key", "pose.pos", "--key", "pipe", "--png", "f-%d.png"}, "cannot read pipe: ..."},
    {"KeyFramesBackwards",{"--frames", "9", "--key", "pose.pos@4", "--key", "pose.pos@2", "--png", "f-%d.png"}, "the key pose.pos@2 must come after frame 4: key frames rise from one --key to the next"},
    {"KeyFramesTwice",    {"--frames", "9", "--key", "pose.pos@4", "--key", "pose.pos@4", "--png", "f-%d.png"}, "the key pose.pos@4 must come after frame 4: key frames rise from one --key to the next"},
    {"KeyFrameBeyond",    {"--frames", "9", "--key", "pose.pos@0", "--key", "pose.pos@9", "--png", "f-%d.png"}, "the key pose.pos@9 is beyond the last frame, 8"},
    {"KeyFrameHuge",      {"--frames", "9", "--key", "pose.pos@0", "--key", "pose.pos@99999999999999999999", "--png", "f-%d.png"}, "the key pose.pos@99999999999999999999 is beyond the last frame, 8"},
    {"KeyFrameZeros",     {"--frames", "9", "--key", "pose.pos@0", "--key", "pose.pos@0009", "--png", "f-%d.png"}, "the key pose.pos@0009 is beyond the last frame, 8"},
    {"KeyFramesForSome",  {"--frames", "9", "--key", "pose.pos@0", "--key", "pose.pos", "--png", "f-%d.png"}, "the key pose.pos names no frame: give FILE@FRAME for every --key, or for none to spread them evenly"},
    {"KeyWithPose",       {"--frames", "3", "--pose", "pose.pos", "--key", "pose.pos", "--key", "pose.pos", "--png", "f-%d.png"}, "--key cannot go with --pose: each key is a whole pose, read as --pose reads one"},
    {"KeyWithTurntable",  {"--frames", "3", "--turntable", "--key", "pose.pos", "--key", "pose.pos", "--png", "f-%d.png"}, "--key cannot go with --turntable: the keys move the camera; give --camera to hold it still"},
    {"UnknownInterpolation", {"--frames", "3", "--key", "pose.pos", "--key", "pose.pos", "--interpolation", "cubic", "--png", "f-%d.png"}, "unknown interpolation cubic: use smooth or linear"},
    {"InterpolationAlone",{"--frames", "3", "--interpolation", "linear", "--png", "f-%d.png"}, "--interpolation is for the tween of --key"},
    // Videos: a file of a known kind, of every frame, at a rate and size it can hold.
    {"VideoUnknownKind",  {"--frames", "3", "--video", "walk.avi"},  "unknown video format of walk.avi: give a name ending in .mp4, .webm or .gif"},
    {"VideoNameOnlyAnExtension", {"--frames", "3", "--video", "sub/.mp4"}, "unknown video format of sub/.mp4: give a name ending in .mp4, .webm or .gif"},
    {"VideoOnStandardOutput", {"--frames", "3", "--video", "-"},   "--video needs a file name, not -: a video goes back over what it wrote"},
    {"VideoOnADescriptor",{"--frames", "3", "--video", "stdout.mp4", "--png", "f-%d.png"}, "cannot write stdout.mp4: a video needs a regular file, as it goes back over what it wrote"},
    {"VideoIntoADescriptor", {"--frames", "3", "--video", "/proc/self/fd/1"}, "unknown video format of /proc/self/fd/1: give a name ending in .mp4, .webm or .gif"},
    {"VideoIntoAPipe",    {"--frames", "3", "--video", "pipe.gif", "--png", "f-%d.png"}, "cannot write pipe.gif: a video needs a regular file, as it goes back over what it wrote"},
    {"VideoWithoutFrames",{"--video", "walk.mp4"},                   "--video needs --frames N, the number of frames it holds"},
    {"VideoWithFirst",    {"--frames", "3", "--first", "1", "--video", "walk.mp4"}, "--video holds every frame: it cannot go with --first, --last or --part; write the parts' frames with --png and make the video of them with --join"},
    {"VideoWithLast",     {"--frames", "3", "--last", "1", "--video", "walk.webm"}, "--video holds every frame: it cannot go with --first, --last or --part; write the parts' frames with --png and make the video of them with --join"},
    {"VideoWithPart",     {"--frames", "3", "--part", "0/2", "--video", "walk.mp4"}, "--video holds every frame: it cannot go with --first, --last or --part; write the parts' frames with --png and make the video of them with --join"},
    {"JointsOfAPart",     {"--frames", "3", "--part", "0/2", "--joints", "j.json"}, "--joints writes one file of the frames a run draws: it cannot go with --part, whose runs each draw only some of them"},
    {"JointsOfFrames",    {"--frames", "3", "--last", "1", "--joints", "j.json"}, "--joints writes one file of the frames a run draws: it cannot go with --last, whose runs each draw only some of them"},
    {"JointsSkipping",    {"--frames", "3", "--skip-existing", "--png", "f-%d.png", "--joints", "j.json"}, "--joints writes one file of the frames a run draws: it cannot go with --skip-existing, whose runs each draw only some of them"},
    {"VideoSkipping",     {"--frames", "3", "--skip-existing", "--video", "walk.mp4"}, "--video holds every frame: it cannot go with --skip-existing"},
    // Parts, as a scheduler numbers its tasks.
    {"PartWithoutFrames", {"--part", "0/2", "--png", "a.png"},  "--part needs --frames"},
    {"SkipWithoutFrames", {"--skip-existing", "--png", "a.png"}, "--skip-existing needs --frames"},
    {"PartPastItsCount",  {"--frames", "3", "--part", "2/2", "--png", "f-%d.png"}, "bad part 2/2: give it as K/N, part K of N parts numbered 0 to N-1 (N at most 1000000), such as 0/4"},
    {"PartOfNone",        {"--frames", "3", "--part", "0/0", "--png", "f-%d.png"}, "bad part 0/0: give it as K/N, part K of N parts numbered 0 to N-1 (N at most 1000000), such as 0/4"},
    {"PartWithoutCount",  {"--frames", "3", "--part", "1", "--png", "f-%d.png"}, "bad part 1: give it as K/N, part K of N parts numbered 0 to N-1 (N at most 1000000), such as 0/4"},
    {"PartNegative",      {"--frames", "3", "--part=-1/2", "--png", "f-%d.png"}, "bad part -1/2: give it as K/N, part K of N parts numbered 0 to N-1 (N at most 1000000), such as 0/4"},
    {"PartWithFirst",     {"--frames", "3", "--part", "0/2", "--first", "1", "--png", "f-%d.png"}, "--part cannot go with --first: it picks the part's first and last frames itself"},
    // The join of a split run's frames into one video.
    {"JoinWithoutFrames", {"--join", "f-%d.png", "--video", "walk.mp4"}, "--join needs --frames N, the number of frames it joins"},
    {"JoinWithoutField",  {"--frames", "3", "--join", "f.png", "--video", "walk.mp4"}, "with --frames, the name f.png needs one integer field for the frame number, such as %03d"},
    {"JoinWithoutVideo",  {"--frames", "3", "--join", "f-%d.png"}, "--join makes a video: give --video FILE"},
    {"JoinAndDraw",       {"--frames", "3", "--join", "f-%d.png", "--size", "64x48", "--video", "walk.mp4"}, "--join cannot go with --size: it draws nothing, and takes only --frames, --fps and --video"},
    {"JoinMissingFrame",  {"--frames", "3", "--join", "f-%d.png", "--video", "walk.mp4"}, "cannot join walk.mp4: frame 1 (f-1.png) is missing; run the parts that draw it first"},
    {"VideoTransparent",  {"--frames", "3", "--transparent", "--png", "f-%d.png", "--video", "walk.webm"}, "--video cannot go with --transparent: a video has no transparency"},
    {"VideoFrameField",   {"--frames", "3", "--video", "walk-%d.mp4"}, "with --frames, the name walk-%d.mp4 of --video needs no number field: one file holds the whole run"},
    {"Mp4OddWidth",       {"--frames", "3", "--size", "801x600", "--video", "walk.mp4"}, "cannot write walk.mp4: an MP4 needs an even width and height, not 801x600"},
    {"Mp4OddHeight",      {"--frames", "3", "--size", "800x601", "--video", "walk.MP4"}, "cannot write walk.MP4: an MP4 needs an even width and height, not 800x601"},
    {"VideoOverAFrame",   {"--frames", "3", "--gltf", "walk.gif", "--video", "walk.gif"}, "the name walk.gif is given for two outputs"},
    {"FpsZero",           {"--frames", "3", "--fps", "0", "--video", "walk.mp4"},    "--fps needs a whole number of frames a second from 1 to 1000, not 0"},
    {"FpsNegative",       {"--frames", "3", "--fps", "-24", "--video", "walk.mp4"},  "--fps needs a whole number of frames a second from 1 to 1000, not -24"},
    {"FpsFraction",       {"--frames", "3", "--fps", "23.976", "--video", "walk.mp4"}, "--fps needs a whole number of frames a second from 1 to 1000, not 23.976"},
    {"FpsNotANumber",     {"--frames", "3", "--fps=fast", "--video", "walk.mp4"},    "--fps needs a whole number of frames a second from 1 to 1000, not fast"},
    {"FpsTooHigh",        {"--frames", "3", "--fps", "1001", "--video", "walk.mp4"}, "--fps needs a whole number of frames a second from 1 to 1000, not 1001"},
    {"FpsTooHighForAGif", {"--frames", "3", "--fps", "51", "--video", "walk.gif"},   "cannot write walk.gif: a GIF plays at most 50 frames a second, its delays being whole hundredths of a second of at least 2, not 51"},
    {"FpsWithoutFrames",  {"--fps", "30", "--png", "a.png"},                         "--fps needs --frames N: it is the rate of a run's frames"},
};
// clang-format on

void PrintTo(const RefusedCase& test, std::ostream* out) {
  *out << test.name;
}

class Refused : public RenderCommand, public testing::WithParamInterface<RefusedCase> {};

// The command line of the shell that runs modeler-render with args and input.
std::string ShellCommand(const std::vector<std::string>& args, const char* input) {
  std::string command = "\"$R\"";
  for (const std::string& arg : args) command += " '" + arg + "'";
  return std::string(input) + command;
}

TEST_P(Refused, SaysWhyInOneLineAndWritesNothing) {
  const RefusedCase& test = GetParam();
  WriteFile(folder.Path("notes.pos"), "shopping: milk, eggs\n");
  WriteFile(folder.Path("pose.pos"), ValidPose);
  ASSERT_EQ(mkdir(folder.Path("folder.mtl").c_str(), 0755), 0);
  // A file the run would have replaced, had it gone ahead.
  WriteFile(folder.Path("f-0.png"), "earlier picture\n");
  WriteFile(folder.Path("afile"), "a file, not a folder\n");
  ASSERT_EQ(mkdir(folder.Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(folder.Path("pipe.gif").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/stdout", folder.Path("stdout.mp4").c_str()), 0);
  ASSERT_EQ(symlink("pose.pos", folder.Path("link.pos").c_str()), 0);
  ASSERT_EQ(link(folder.Path("pose.pos").c_str(), folder.Path("hard.pos").c_str()), 0);
  ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
  ASSERT_EQ(symlink("f-2.png", folder.Path("m-1.png").c_str()), 0);
  // Links to /dev/stdout, which stand for it as its own name does, without a chance of
  // writing anything into /dev.
  ASSERT_EQ(symlink("/dev/stdout", folder.Path("stdout").c_str()), 0);
  ASSERT_EQ(symlink("/dev/stdout", folder.Path("out.mtl").c_str()), 0);
  const std::string before = ListFolder(folder.path());

  ProcessResult result;
  switch (test.streams) {
    case Streams::Plain:
      result = Render(test.args);
      break;
    case Streams::PoseOnInput:
      result = Shell(ShellCommand(test.args, "exec <pose.pos; "));
      break;
    case Streams::NotesOnInput:
      result = Shell(ShellCommand(test.args, "cat notes.pos | "));
      break;
    case Streams::EndlessInput:
      result = Shell(ShellCommand(test.args, "yes '3 0.5' | "));
      break;
    case Streams::OutputOnPose:
      result = Shell(ShellCommand(test.args, "exec >>pose.pos; "));
      break;
    case Streams::OutputTerminal:
      result = RunProgram(MODELER_RENDER, test.args, folder.path(), false, true);
      break;
  }

  EXPECT_EQ(result.status, 2);
  std::string expected = "modeler-render: " + test.message;
  if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    expected.resize(expected.size() - 3);
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  } else {
    EXPECT_EQ(result.err, expected + "\n");
  }
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListFolder(folder.path()), before) << "no file left behind";
  EXPECT_EQ(ReadFile(folder.Path("f-0.png")), "earlier picture\n");
  EXPECT_EQ(ReadFile(folder.Path("pose.pos")), ValidPose);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refused, testing::ValuesIn(refusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// The user guide's table of refusals ("What a run refuses" in docs/modeler-render.md) shows
// lines the command gives: each example in it is, word for word, the line of a case above.
TEST(RefusalsTable, EachExampleInTheGuideIsALineTheCommandGives) {
  const std::string guide = ReadFile(std::string(MODELER_TEST_DATA) + "/../docs/modeler-render.md");
  const std::size_t start = guide.find("\n## What a run refuses\n");
  ASSERT_NE(start, std::string::npos) << "the guide has no section of refusals";
  const std::size_t end = guide.find("\n## ", start + 1);
  std::istringstream section(guide.substr(start, end - start));
  int examples = 0;
  for (std::string line; std::getline(section, line);) {
    // A row ends in its example, the line as the command writes it in backticks.
    const std::size_t close = line.rfind("` |");
    const std::size_t open = line.rfind("| `", close);
    if (line.compare(0, 2, "| ") != 0 || close == std::string::npos || open == std::string::npos)
      continue;
    const std::string example = line.substr(open + 3, close - open - 3);
    examples++;
    const bool given = std::any_of(std::begin(refusedCases), std::end(refusedCases),
                                   [&](const RefusedCase& c) { return c.message == example; });
    EXPECT_TRUE(given) << "no case of the refusals gives: " << example;
  }
  EXPECT_GT(examples, 0) << "the section has no table of refusals";
}

// A pose file of a gigabyte, made as a hole after a pose: refused at once as unreadable,
// nothing drawn or written. One line that names it.
TEST_F(RenderCommand, RefusesAPoseFilePastAMebibyte) {
  const std::string pose = folder.Path("huge.pos");
  WriteFile(pose, ValidPose);
  ASSERT_EQ(truncate(pose.c_str(), off_t{1} << 30), 0);
  const ProcessResult result = Render({"--pose", "huge.pos", "--png", "a.png"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("huge.pos"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(ListFolder(folder.path()), "huge.pos\n");
}

// A join whose video is one of its own frames, under another spelling of its name, is
// refused before it writes anything: the frame stays as the part drew it.
TEST_F(RenderCommand, AJoinRefusesAVideoThatIsOneOfItsFrames) {
  ASSERT_EQ(Render({"--frames", "3", "--size", "64x48", "--png", "f-%d.gif"}).status, 0);
  const std::string frame = ReadFile(folder.Path("f-1.gif"));
  const ProcessResult result =
      Render({"--frames", "3", "--join", "f-%d.gif", "--video", "./f-1.gif"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "modeler-render: --join's frames and --video cannot be one file\n");
  EXPECT_EQ(ReadFile(folder.Path("f-1.gif")), frame);
}

// Huge numbers in a pose end its reading as bad pairs do; what is drawn, frame by frame over
// the cycle, holds finite numbers only.
TEST_F(RenderCommand, ScenesOfHugePosesHoldOnlyFiniteNumbers) {
  WriteFile(folder.Path("huge.pos"), "0.2 3.141593 -50 0 0 0 0\n4 20\n0 1e38\n1 3.4e38\n");
  WriteFile(folder.Path("limit.pos"), "0.5 1e6 -1e6 1e6 1e6 1e6 1e6\n0 1e6\n1 1e6\n12 -1e6\n");
  for (const char* pose : {"huge.pos", "limit.pos"}) {
    SCOPED_TRACE(pose);
    const ProcessResult result =
        Render({"--pose", pose, "--size", "64x48", "--frames", "2", "--ray", "f-%d.ray"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* frame : {"f-0.ray", "f-1.ray"}) {
      const std::string scene = ReadFile(folder.Path(frame));
      EXPECT_NE(scene.find("transform("), std::string::npos) << frame;
      for (const char* word : {"nan", "inf", "NAN", "INF"}) {
        EXPECT_EQ(scene.find(word), std::string::npos) << frame << ": " << word;
      }
    }
  }
}

// --- Frames, as a person sees them run ---

TEST_F(RenderCommand, ShowsALinePerFrameOnATerminal) {
  WriteFile(folder.Path("pose.pos"), ValidPose);

  const ProcessResult result =
      Render({"--pose", "pose.pos", "--size", "64x48", "--frames", "3", "--png", "f-%d.png",
              "--ray", "f-%d.ray", "--gltf", "walk.glb"},
             true);

  EXPECT_EQ(result.status, 0);
  // The scenes' warning once for the run, not in every frame.
  EXPECT_EQ(result.err,
            "cycle of 3 frames: walk.glb\n"
            "Ray file format output is buggy (vrim)\n"
            "frame 1 of 3: f-0.png f-0.ray\n"
            "frame 2 of 3: f-1.png f-1.ray\n"
            "frame 3 of 3: f-2.png f-2.ray\n");
  EXPECT_EQ(result.out, "");
}

TEST_F(RenderCommand, ShowsTheKeysAndTheVideoOnATerminal) {
  WriteFile(folder.Path("pose.pos"), ValidPose);
  WriteFile(folder.Path("start.pos"), "0.2 3.1 -50 0 0 0 0\n");

  const ProcessResult result =
      Render({"--size", "64x48", "--frames", "3", "--key", "start.pos", "--key", "pose.pos",
              "--png", "f-%d.png", "--gltf", "keys.glb", "--video", "keys.gif"},
             true);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "keys over 3 frames: keys.glb\n"
            "frame 1 of 3: f-0.png keys.gif\n"
            "frame 2 of 3: f-1.png keys.gif\n"
            "frame 3 of 3: f-2.png keys.gif\n"
            "video of 3 frames: keys.gif\n");
  EXPECT_EQ(result.out, "");
}

// The names of a long run take some seconds to check before the first frame: on a terminal a
// line tells each tenth of the frames checked.
TEST_F(RenderCommand, ShowsTheCheckOfManyNamesOnATerminal) {
  // The names fit the system's 255 bytes until the frame number has five digits.
  const std::string pattern = std::string(247, 'n') + "%d.png";
  const ProcessResult result = Render({"--frames", "100000", "--png", pattern}, true);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "checked the names of 10000 of 100000 frames\nmodeler-render: cannot write " +
                std::string(247, 'n') + "10000.png: File name too long\n");
  EXPECT_EQ(ListFolder(folder.path()), "");
}

TEST_F(RenderCommand, KeepsQuietOffATerminal) {
  const ProcessResult result =
      Render({"--size", "64x48", "--frames", "3", "--bmp", "f-%d.bmp", "--png", "f-%d.png"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListFolder(folder.path()), "f-0.bmp\nf-0.png\nf-1.bmp\nf-1.png\nf-2.bmp\nf-2.png\n");
}

// --- A run split into ranges of frames, as over two processes or machines ---

TEST_F(RenderCommand, FramesSplitIntoRangesAreTheFilesOfTheWholeRun) {
  // The pose's Animation is frame 2's value, and the joints the cycle drives are set by hand:
  // a range that starts there must still draw the cycle's joints, as the whole run does. The
  // glTF file holds the whole cycle whatever the range.
  const std::string pose = "0.3 2.8 -45 0 0 0 0\n0 0.5\n1 2.2\n2 40\n3 -25\n5 -20\n6 45\n4 30\n";
  const std::vector<std::string> request = {"--pose", "pose.pos", "--size",   "64x48",   "--frames",
                                            "5",      "--png",    "f-%d.png", "--ray",   "f-%d.ray",
                                            "--pov",  "f-%d.pov", "--gltf",   "walk.glb"};
  TempFolder whole;
  WriteFile(whole.Path("pose.pos"), pose);
  ASSERT_EQ(RunProgram(MODELER_RENDER, request, whole.path()).status, 0);

  WriteFile(folder.Path("pose.pos"), pose);
  // clang-format off
  const std::vector<std::vector<std::string>> ranges = {
      {"--last", "1"},
      {"--first", "2", "--last", "2"},
      {"--first", "3"},
  };
  // clang-format on
  for (const std::vector<std::string>& range : ranges) {
    std::vector<std::string> args = request;
    args.insert(args.end(), range.begin(), range.end());
    const ProcessResult result = Render(args);
    ASSERT_EQ(result.status, 0) << result.err;
  }

  const std::string names = ListFolder(whole.path());
  ASSERT_EQ(ListFolder(folder.path()), names);
  for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string name = names.substr(start, end - start);
    EXPECT_TRUE(ReadFile(folder.Path(name)) == ReadFile(whole.Path(name))) << name << " differs";
  }
}

// Parts by a scheduler's numbers: with any count, fewer or more than the frames, they cover
// every frame once and write what the whole run writes; a part without frames writes nothing
// and succeeds, and only part 0 writes the glTF file of the whole run.
TEST_F(RenderCommand, PartsOfAnyCountAreTheFilesOfTheWholeRun) {
  const std::vector<std::string> request = {"--size",   "64x48", "--frames", "5",      "--png",
                                            "f-%d.png", "--ray", "f-%d.ray", "--gltf", "walk.glb"};
  TempFolder whole;
  ASSERT_EQ(RunProgram(MODELER_RENDER, request, whole.path()).status, 0);
  const std::string names = ListFolder(whole.path());
  for (int parts : {1, 2, 3, 7}) {
    TempFolder split;
    for (int part = 0; part < parts; part++) {
      std::vector<std::string> args = request;
      args.insert(args.end(), {"--part", std::to_string(part) + "/" + std::to_string(parts)});
      const ProcessResult result = RunProgram(MODELER_RENDER, args, split.path());
      ASSERT_EQ(result.status, 0) << result.err;
      if (part >= 5) {
        EXPECT_EQ(result.err, "part " + std::to_string(part) +
                                  "/7 holds none of the 5 frames: "
                                  "nothing to write\n");
      }
      if (part == 0) {
        EXPECT_NE(ListFolder(split.path()).find("walk.glb"), std::string::npos);
      }
    }
    ASSERT_EQ(ListFolder(split.path()), names) << parts << " parts";
    for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string name = names.substr(start, end - start);
      EXPECT_TRUE(ReadFile(split.Path(name)) == ReadFile(whole.Path(name)))
          << name << " differs with " << parts << " parts";
    }
  }
}

// A run cut off and started again: the frames whose files all exist are not drawn again (a
// frame with one file of two is), the line says so off a terminal too, and a temporary file
// that a killed save left is gone, while one that a live writer holds stays.
TEST_F(RenderCommand, SkipsTheFramesThatExistAndRemovesADeadSavesFile) {
  const std::vector<std::string> request = {"--size", "64x48",    "--frames",
                                            "4",      "--png",    "f-%d.png",
                                            "--ray",  "f-%d.ray", "--skip-existing"};
  TempFolder whole;
  ASSERT_EQ(RunProgram(MODELER_RENDER, request, whole.path()).status, 0);
  WriteFile(folder.Path("f-0.png"), "frame 0 as it was\n");
  WriteFile(folder.Path("f-0.ray"), "frame 0 as it was\n");
  WriteFile(folder.Path("f-2.png"), "frame 2 without its scene\n");
  WriteFile(folder.Path(".f-3.png.4194999-0.tmp"), "cut off by SIGKILL");
  AtomicFile live;
  ASSERT_TRUE(live.Open(folder.Path("f-1.ray").c_str()));

  const ProcessResult result = Render(request);

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "skipped 1 of 4 frames\nRay file format output is buggy (vrim)\n");
  EXPECT_EQ(ReadFile(folder.Path("f-0.png")), "frame 0 as it was\n");
  for (const char* name : {"f-1.png", "f-1.ray", "f-2.png", "f-2.ray", "f-3.png", "f-3.ray"}) {
    EXPECT_TRUE(ReadFile(folder.Path(name)) == ReadFile(whole.Path(name))) << name;
  }
  const std::string names = ListFolder(folder.path());
  EXPECT_EQ(names.find("4194999"), std::string::npos) << names;
  EXPECT_NE(names.find(".f-1.ray."), std::string::npos) << "the live writer's file: " << names;
  live.Abandon();
}

// The last step of a split run: the parts' PNG frames become the video one run writes.
TEST_F(RenderCommand, JoinsThePartsFramesIntoTheVideoOfOneRun) {
  ASSERT_EQ(
      Render({"--size", "64x48", "--frames", "6", "--fps", "12", "--video", "one.mp4"}).status, 0);
  for (const char* part : {"0/2", "1/2"}) {
    ASSERT_EQ(
        Render({"--size", "64x48", "--frames", "6", "--part", part, "--png", "f-%d.png"}).status,
        0);
  }
  const ProcessResult result =
      Render({"--frames", "6", "--fps", "12", "--join", "f-%d.png", "--video", "joined.mp4"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto facts = ProbeVideo(folder.Path("joined.mp4"));
  EXPECT_EQ(facts.at("s.nb_read_frames"), "6");
  EXPECT_EQ(facts.at("s.r_frame_rate"), "12/1");
  EXPECT_TRUE(DecodeVideo(folder.Path("joined.mp4"), false, 64, 48) ==
              DecodeVideo(folder.Path("one.mp4"), false, 64, 48));
  // A frame that is no picture stops the join, and the video there stays.
  const std::string before = ReadFile(folder.Path("joined.mp4"));
  WriteFile(folder.Path("f-4.png"), "not a picture\n");
  const ProcessResult refused =
      Render({"--frames", "6", "--join", "f-%d.png", "--video", "joined.mp4"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("modeler-render: cannot join joined.mp4: cannot read f-4.png: ", 0),
            0u)
      << refused.err;
  EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
  EXPECT_TRUE(ReadFile(folder.Path("joined.mp4")) == before);
}

// --- Standard streams and pipes ---

// A pose handed over through a pipe and a file sent into one are what the same run with
// files gives, for every format.
TEST_F(RenderCommand, TakesThePoseFromAPipeAndWritesIntoOne) {
  WriteFile(folder.Path("pose.pos"), ValidPose);
  for (const char* format : {"--png", "--bmp", "--ray"}) {
    const ProcessResult direct =
        Render({"--pose", "pose.pos", "--size", "64x48", format, "direct.out"});
    ASSERT_EQ(direct.status, 0) << format << ": " << direct.err;

    const ProcessResult piped = Shell(std::string("cat pose.pos | \"$R\" --pose - --size 64x48 ") +
                                      format + " - | cat >piped.out");

    EXPECT_EQ(piped.status, 0) << format << ": " << piped.err;
    EXPECT_EQ(ReadFile(folder.Path("piped.out")), ReadFile(folder.Path("direct.out"))) << format;
    EXPECT_EQ(ListFolder(folder.path()), "direct.out\npiped.out\npose.pos\n") << format;
  }
}

// The check that a pipe has a reader must not end the file for that reader before the
// picture comes.
TEST_F(RenderCommand, AReaderOfAPipeGetsTheWholePicture) {
  ASSERT_EQ(Render({"--size", "64x48", "--png", "direct.png"}).status, 0);
  const std::string pipe = folder.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  // The reader is there before the command starts, as "cat pipe >got.png &" would be; it
  // reads up to the end of the file, when the last writer closes the pipe.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading([reader, &received] {
    for (;;) {
      pollfd ready = {reader, POLLIN, 0};
      if (poll(&ready, 1, 60000) <= 0) return;
      char buffer[4096];
      const ssize_t count = read(reader, buffer, sizeof buffer);
      if (count == 0 || (count < 0 && errno != EAGAIN)) return;
      if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
    }
  });

  const ProcessResult result = Render({"--size", "64x48", "--png", "pipe"});
  reading.join();
  close(reader);

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received, ReadFile(folder.Path("direct.png")));
}

// --- Long paths ---

// The longest path the system takes, whose temporary file's name beside it is longer still:
// every format is written there, the OBJ file's material library too.
TEST_F(RenderCommand, WritesEveryFormatAtAPathAsLongAsTheSystemTakes) {
  const std::string stem = folder.LongestPath(".xxx");
  const std::string base = stem.substr(0, stem.size() - 4);
  const char* const formats[] = {"png", "bmp", "ray", "pov", "glb", "obj"};
  std::vector<std::string> args = {"--size", "64x48"};
  for (const char* format : formats) {
    args.push_back(std::string("--") + (std::string(format) == "glb" ? "gltf" : format));
    args.push_back(base + "." + format);
  }
  const ProcessResult result = Render(args);
  EXPECT_EQ(result.status, 0) << result.err;
  std::string expected;
  for (const char* format : {"bmp", "glb", "mtl", "obj", "png", "pov", "ray"}) {
    expected += base.substr(base.rfind('/') + 1) + "." + format + "\n";
  }
  EXPECT_EQ(ListFolder(base.substr(0, base.rfind('/'))), expected);
}

// A reader that stops taking for longer than the modeler's saves would wait, as `less` does
// while nobody scrolls or a busy filter: the command waits for it, as `cat` does, whether it
// writes into standard output or into a pipe by name, and the reader gets the whole file.
// The modeler's limit is lowered for the command (MODELER_RENDER_TEST_READER_LIMIT_MS), so
// that a pause of a second outlasts it ten times.
TEST_F(RenderCommand, WaitsForAReaderThatPausesLongerThanTheModelersLimit) {
  ASSERT_EQ(Render({"--size", "64x48", "--gltf", "direct.gltf"}).status, 0);
  const std::string whole = ReadFile(folder.Path("direct.gltf"));
  ASSERT_GT(whole.size(), 1u << 18) << "more than a pipe holds";
  struct Case {
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"standard output",
       "MODELER_RENDER_TEST_READER_LIMIT_MS=100 exec \"$R\" --size 64x48 "
       "--gltf - >pipe"},
      {"pipe by name",
       "MODELER_RENDER_TEST_READER_LIMIT_MS=100 exec \"$R\" --size 64x48 "
       "--gltf pipe"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string pipe = folder.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // There before the command starts; once the first bytes came, it pauses for a second,
    // then reads up to the end of the file.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string received;
    std::thread reading([reader, &received] {
      bool paused = false;
      for (;;) {
        pollfd ready = {reader, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0) return;
        char buffer[4096];
        const ssize_t count = read(reader, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EAGAIN)) return;
        if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
        if (!paused) {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          paused = true;
        }
      }
    });

    const ProcessResult result = Shell(test.command);
    reading.join();
    close(reader);
    unlink(pipe.c_str());

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(received == whole) << received.size() << " of " << whole.size() << " bytes";
  }
}

// --- Permissions, as a user who is not root meets them ---

struct FolderCase {
  const char* name;
  mode_t mode;
};

// A folder one may read but not write, and one whose files one may not even look up.
// clang-format off
const FolderCase folderCases[] = {
    {"readonly", 0555},
    {"noentry",  0600},
};
// clang-format on

TEST_F(RenderCommand, TriesEveryFolderWithTheUsersOwnRights) {
  // Root may write anywhere: as root, the command runs as a user with no rights of their own.
  std::string program = MODELER_RENDER;
  std::vector<std::string> asUser;
  if (geteuid() == 0) {
    program = "/usr/bin/setpriv";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    asUser = {"--reuid=65534", "--regid=65534", "--clear-groups", MODELER_RENDER};
  }
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  const std::string work = folder.Path("work");
  ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
  ASSERT_EQ(chmod(work.c_str(), 0777), 0);  // whatever the umask
  for (const FolderCase& test : folderCases) {
    ASSERT_EQ(mkdir(folder.Path(test.name).c_str(), test.mode), 0);
    ASSERT_EQ(chmod(folder.Path(test.name).c_str(), test.mode), 0);
    std::vector<std::string> args = asUser;
    for (const std::string& arg :
         {std::string("--frames"), std::string("3"), std::string("--png"), std::string("ok-%d.png"),
          std::string("--ray"), "../" + std::string(test.name) + "/x%d.ray"}) {
      args.push_back(arg);
    }

    const ProcessResult result = RunProgram(program, args, work);

    EXPECT_EQ(result.status, 2) << test.name;
    EXPECT_EQ(result.err, "modeler-render: cannot write ../" + std::string(test.name) +
                              "/x0.ray: Permission denied\n")
        << test.name;
    EXPECT_EQ(ListFolder(work), "") << test.name;
  }
}

}  // namespace
