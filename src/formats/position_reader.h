// Reading the text of a position file; kept free of the toolkit so that it can be
// fuzzed on its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The largest magnitude a camera number or control value of a pose may have, wherever the
// pose comes from. Far beyond any pose a person makes, it keeps every matrix the figure is
// drawn with finite and every number a file is written with short enough to read back.
const float PoseNumberLimit = 1e6f;

// What a position file was read into: the camera's seven numbers, then the control
// pairs up to the first one that cannot be read or whose index is out of range.
struct PositionRecord {
  struct Pair {
    unsigned int index;
    float value;
  };
  float camera[7];  // elevation, azimuth, dolly, spare, target x, y, z
  // One pair per index named, in the order of first naming, with the last value read.
  std::vector<Pair> pairs;
};

// Reads a position stream for controlCount controls, ignoring line structure. False when
// the stream does not start with seven readable, finite numbers. Reading stops at the
// first pair whose index or value cannot be read, whose index is negative or not below
// controlCount, or whose value is not finite. Every number read is a float; a number is
// read as fscanf reads it, but one longer than 64 characters counts as unreadable, so the
// memory a read takes does not grow with what the stream holds.
bool ReadPositionStream(FILE* in, unsigned int controlCount, PositionRecord* record);

// Reads the position file at path as ReadPositionStream does. False, without waiting, when
// path cannot be opened or is not a regular file: a pipe, a device or a folder has no
// position to give and might never end or never answer. On false, problem (when given)
// holds the reason in a few words for a message, such as "No such file or directory" or
// "not a position file".
bool ReadPositionFile(const char* path, unsigned int controlCount, PositionRecord* record,
                      std::string* problem = nullptr);
