// The pose a run starts from: a position file, or one handed over on standard input.
#pragma once

#include <string>

#include "formats/position_reader.h"

// The most a pose on standard input may hold. A position file takes about 200 bytes; a
// stream that goes on past this is not one, and is not read to its end.
const long PoseInputLimit = 1 << 20;

// Reads the pose at source, or with StandardStream from standard input, for controlCount
// controls, as ReadPositionFile reads a file. False, with problem holding the whole
// message ("cannot read walk.pos: No such file or directory"), when there is no pose.
bool ReadPose(const std::string& source, unsigned int controlCount, PositionRecord* record,
              std::string* problem);
