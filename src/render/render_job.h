// One run of modeler-render: the figure in a pose, with no window, and every picture and
// scene asked for, drawn off-screen by the model window's own drawing code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "figure/figure_scene.h"
#include "figure/pose.h"
#include "render/offscreen_context.h"
#include "render/render_options.h"
#include "render/render_picture.h"

// Exit statuses of modeler-render.
const int RenderDone = 0;
const int RenderFailed = 1;      // drawing or writing failed part-way
const int RenderImpossible = 2;  // bad request: nothing was written

// Runs the options that ParseRenderOptions read. Every problem is told in one line on the
// standard error stream; on a terminal there, a line per frame tells the progress.
// Returns one of the exit statuses above.
int RunRender(const RenderOptions& options);

// What a caller other than the command line hands a run in place of its files.
struct RunInput {
  // The pose the run starts from, in place of --pose's file; null for the file, or for a
  // fresh start without one.
  const Pose* pose = nullptr;
  // With frames, in place of the cycle: frame i drawn from framePoses[i] as a keyed frame is,
  // from a fresh scene, so no frame depends on another. Empty for the cycle, a turntable or
  // the keys.
  std::vector<Pose> framePoses;
  // Lines of progress on the standard error stream when it is a terminal.
  bool showProgress = true;
  // Asked before each frame; true ends the run there, a failure: the frames before stay
  // written, and the files of the whole run (a video, the joints) are not put in place.
  std::function<bool()> stopped;
};

// As RunRender, drawing in context, which is opened again at the run's size (a kept context
// draws as a new one), with what input hands over.
int RunRenderIn(OffscreenContext* context, const RenderOptions& options, const RunInput& input);

// The steps every picture of a request starts with, for a caller that draws its own:
// context opened for the options' size and antialiasing (as far as OpenGL allows, when drawn
// in pieces), the picture's settings in it, and the scene at a fresh start drawn as the
// request's mode and quality draw it.
OffscreenContext::Result OpenContext(OffscreenContext* context, const RenderOptions& options,
                                     std::string* problem);
PictureSettings PictureOf(const RenderOptions& options, const OffscreenContext& context);
FigureScene StartScene(const RenderOptions& options);
