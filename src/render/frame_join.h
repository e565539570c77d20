// The last step of a run split into parts: the parts' PNG frames become one video, encoded as
// a whole run's video is, so that it holds what one machine's --video holds.
#pragma once

#include "render/render_options.h"

// Makes options' one video of the PNG frames 0 ... frames - 1 that options.joinPattern names.
// Every frame must exist before anything is encoded; a missing one is told in one line, and a
// frame that cannot be read stops the join; either way an earlier video stays as it was.
// Returns the exit status.
int RunJoin(const RenderOptions& options);
