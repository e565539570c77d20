// Position files: the camera and every control value of a pose as text, written and read
// back.
//
//   elevation azimuth dolly spare target.x target.y target.z   ("%f" each)
//   0 <value of control 0>
//   1 <value of control 1>  ...
#pragma once

#include "formats/position_reader.h"

struct Pose;

// Applies what a file held over pose: the camera's seven numbers (a negative elevation gets
// one turn added) and the control pairs read. The controls the file does not name keep
// their values.
void ApplyPositionRecord(const PositionRecord& record, Pose* pose);

// Writes the pose's camera and every control to path, atomically. False when the file cannot
// be written; errno tells why and any previous file is left as it was.
bool WritePositionFile(const char* path, const Pose& pose);
