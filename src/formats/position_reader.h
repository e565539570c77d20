// Reading the text of a position file, into what the file holds; kept to itself so that it
// can be fuzzed on its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "figure/pose.h"

// The most a position file or stream may hold. A real one is a few hundred bytes; reading a
// gigabyte would stop the program for most of a minute.
const long PositionFileMaxBytes = 1L << 20;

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
// the stream does not start with seven readable numbers, or holds more than
// PositionFileMaxBytes. Reading stops at the first pair whose index or value cannot be
// read, whose index is negative or not below controlCount. Every number read is a float; a
// number is read as fscanf reads it, but one longer than 64 characters, or beyond
// PoseNumberLimit either way (so also infinity and NaN), counts as unreadable: the memory a
// read takes does not grow with what the stream holds, and whatever is read can be drawn
// and saved again. The stream is read to its end, at most one byte past the size limit, so
// that a stream is refused exactly as a file of the same bytes would be. On false, problem
// (when given) holds the reason as ReadPositionFile gives it.
bool ReadPositionStream(FILE* in, unsigned int controlCount, PositionRecord* record,
                        std::string* problem = nullptr);

// Reads the position file at path as ReadPositionStream does. False, without waiting, when
// path cannot be opened or is not a regular file: a pipe, a device or a folder has no
// position to give and might never end or never answer; and without reading, when the file
// is larger than PositionFileMaxBytes. On false, problem (when given) holds the reason in a
// few words for a message, such as "No such file or directory", "File too large" or "not a
// position file", and errno the system's error number for a file that could not be opened or
// was refused (a folder, a file too large), 0 for one that is not a regular file.
bool ReadPositionFile(const char* path, unsigned int controlCount, PositionRecord* record,
                      std::string* problem = nullptr);
