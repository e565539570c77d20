// The picture named by the command in a .pov's header, chosen so that running that command
// replaces no file of the request that wrote the scene.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/output_plan.h"

// For plan[file], a --pov file of the plan of a run whose frames are first ... last (0 ... 0
// without frames), the picture its header's command writes, as a file of the same kind of
// name (a pattern when perFrame): PovPictureName's first try that is, in no frame of the
// run, a name of any file the run writes or reads (inputs: the pose and key files); after a
// hundred names all taken, one that no shell runs: "<picture>.png", for the user to choose.
PlannedFile PovPictureOf(const std::vector<PlannedFile>& plan, std::size_t file, int first,
                         int last, const std::vector<std::string>& inputs);
