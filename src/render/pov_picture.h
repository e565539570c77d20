// The picture named by the command in a .pov's header, chosen so that running that command
// replaces no file of the request that wrote the scene.
#pragma once

#include <cstddef>
#include <string>

#include "render/render_options.h"

// For output (a --pov output of options), the name or, with frames, the pattern of the
// picture its header's command writes: PovPictureName's first try that is, in no frame of
// the run, a name of any file the run writes; after a hundred names all taken, one that no
// shell runs: "<picture>.png", for the user to choose.
std::string PovPicturePattern(const RenderOptions& options, std::size_t output);
