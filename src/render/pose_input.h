// The pose a run starts from: a position file, or one handed over on standard input.
#pragma once

#include <string>

#include "formats/position_reader.h"

// Reads the pose at source, or with StandardStream from standard input, for controlCount
// controls, as ReadPositionFile reads a file and to its limits. False, with problem holding the
// whole message ("cannot read walk.pos: No such file or directory"), when there is no pose.
bool ReadPose(const std::string& source, unsigned int controlCount, PositionRecord* record,
              std::string* problem);
