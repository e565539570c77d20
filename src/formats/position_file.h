// Position files: the camera and every control value as text, written and read back.
//
//   elevation azimuth dolly spare target.x target.y target.z   ("%f" each)
//   0 <value of control 0>
//   1 <value of control 1>  ...
#pragma once

#include "formats/position_reader.h"

class OrbitCamera;

// Stores a record into the camera (a negative elevation gets one turn added, and the
// camera re-derives its frame at the next draw) and into the application's controls.
void ApplyPositionRecord(const PositionRecord& record, OrbitCamera* camera);

// Writes the camera and every control of the application to path, atomically. False when
// the file cannot be written; errno tells why and any previous file is left as it was.
bool WritePositionFile(const char* path, const OrbitCamera& camera);
