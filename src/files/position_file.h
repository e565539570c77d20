// Position files: the camera and every control value as text, written and read back.
//
//   elevation azimuth dolly spare target.x target.y target.z   ("%f" each)
//   0 <value of control 0>
//   1 <value of control 1>  ...
#pragma once

#include <cstdio>
#include <vector>

class OrbitCamera;

// What a position file was read into: the camera's seven numbers, then the control
// pairs up to the first one that cannot be read or whose index is out of range.
struct PositionRecord {
  struct Pair {
    unsigned int index;
    float value;
  };
  float camera[7];
  std::vector<Pair> pairs;  // in file order; a repeated index takes the later value
};

// Reads a position stream for controlCount controls. False when the stream does not
// start with seven readable numbers. Reading stops at the first pair that cannot be read
// or whose index is not below controlCount.
bool ReadPositionStream(FILE* in, unsigned int controlCount, PositionRecord* record);

// Stores a record into the camera (a negative elevation gets one turn added, and the
// camera re-derives its frame at the next draw) and into the application's controls.
void ApplyPositionRecord(const PositionRecord& record, OrbitCamera* camera);

// Writes the camera and every control of the application to path, atomically. False when
// the file cannot be written; errno tells why and any previous file is left as it was.
bool WritePositionFile(const char* path, const OrbitCamera& camera);
