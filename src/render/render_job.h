// One run of modeler-render: the figure in a pose, with no window, and every picture and
// scene asked for, drawn off-screen by the model window's own drawing code.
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
