// What one run of modeler-render is asked to do, read from its command line.
#pragma once

#include <string>
#include <vector>

#include "draw/draw_settings.h"
#include "figure/tween.h"
#include "render/key_frames.h"
#include "render/output_format.h"

struct RenderOutput {
  OutputFormat format;
  // The file's name; with frames, a pattern holding one printf integer field for the
  // frame number, but for a format whose one file holds the whole run, whose name is used
  // as it is; or StandardStream for standard output.
  std::string path;
};

// The name that stands for a standard stream: standard input for --pose, standard output
// for the one file of a run without frames. A file of that name is "./-".
extern const char StandardStream[];

// The most frames one run draws: a day and a half of film at 24 frames a second, and a
// bound on the time the names are checked in.
const int FrameLimit = 1000000;

struct RenderOptions {
  std::string posePath;  // empty: the pose of a fresh start; StandardStream: standard input
  int width = 800;       // the model window's size at start
  int height = 600;
  DrawMode mode = Normal;
  Quality quality = Medium;
  // 0 for one picture of the pose; otherwise 2 to FrameLimit frames of the animation
  // cycle, and every output name but that of a format whose one file holds the whole run
  // then holds one printf integer field for the frame number.
  int frames = 0;
  // With frames, the numbers of the first and the last frame this run writes, within
  // 0 ... frames - 1: the whole run unless --first or --last narrow it. Numbers and
  // Animation values are those of the whole run, so a run split into ranges writes the
  // same files as the whole.
  int first = 0;
  int last = 0;
  // --part K/N: this run is part K of N (0 <= K < N), which picks first and last. A part
  // may hold no frames (more parts than frames); last is then first - 1.
  bool partGiven = false;
  int part = 0;
  int parts = 1;
  // With frames: a frame whose files all exist already is not drawn again.
  bool skipExisting = false;
  // Instead of drawing: the pattern of PNG frames 0 ... frames - 1, which become the one
  // --video of the run.
  std::string joinPattern;
  // At least one, each format at most once, in the order of OutputFormat; at most
  // one of them on standard output, and none with frames.
  std::vector<RenderOutput> outputs;

  // Pictures are drawn at this many times their size in each direction, 1 to 4, and
  // averaged down; 1 gives the modeler's own pixels.
  int antialias = 1;
  // PNG pictures with a transparent background instead of black.
  bool transparent = false;
  // Replaces the pose's camera: elevation and azimuth in radians, the signed distance and
  // the point looked at, as a position file's first line without its spare number.
  bool cameraGiven = false;
  float camera[6] = {0, 0, 0, 0, 0, 0};
  // With frames: frame i turns the camera by i/frames of a full turn around the point it
  // looks at, and the pose, Animation included, stays as it is.
  bool turntable = false;

  // With frames, the poses the run moves through instead of the cycle: at least two position
  // files, each at the frame keyFrames gives (rising strictly, within the frames); every
  // number of the pose moves from key to key as interpolation says.
  std::vector<KeyArgument> keys;
  std::vector<int> keyFrames;
  Interpolation interpolation = Interpolation::Smooth;
  // Frames a second of a video and of a glTF file's animation.
  int fps = 24;
};

enum class CommandLine { Render, Help, Version, Invalid };

// Reads the arguments after the program name. On Invalid, problem holds one line naming
// what is wrong, without the program's name. Checks everything that can be checked without
// OpenGL or the file system.
CommandLine ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                               std::string* problem);

// The frames [first, last] of part part of parts of a run of frames frames: contiguous shares
// that differ by one frame at most, the larger ones first, together every frame once. A share
// may be empty (last = first - 1) when there are more parts than frames.
void PartOfFrames(int frames, int part, int parts, int* first, int* last);

// The text of --help, made from the table of options that the parser reads them by.
std::string RenderUsage();
