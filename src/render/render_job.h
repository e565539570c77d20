// One run of modeler-render: the figure's controls and view without any window, the pose,
// and every picture and scene asked for, drawn off-screen by the window's own code.
#pragma once

#include "render/render_options.h"

// Exit statuses of modeler-render.
const int RenderDone = 0;
const int RenderFailed = 1;      // drawing or writing failed part-way
const int RenderImpossible = 2;  // bad request: nothing was written

// Runs the options that ParseRenderOptions read. Every problem is told in one line on the
// standard error stream; on a terminal there, a line per frame tells the progress.
// Returns one of the exit statuses above.
int RunRender(const RenderOptions& options);
