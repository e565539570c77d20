// libFuzzer target for the position file reader. Whatever the bytes, reading must not
// fault, must return only numbers the loader can apply (within the pose limit, indices in
// range), and what it returns, written out as the save command writes it, must read back
// alike.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/position_reader.h"

namespace {

const unsigned int controlCount = 14;  // the figure's controls

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "position file fuzzer: %s\n", what);
  std::abort();
}

// Null when the stream cannot be made; an empty text reads as an empty file.
bool Read(const std::string& text, PositionRecord* record) {
  std::string buffer = text.empty() ? std::string(" ") : text;
  FILE* in = fmemopen(&buffer[0], buffer.size(), "r");
  if (!in) std::abort();
  const bool read = ReadPositionStream(in, controlCount, record);
  std::fclose(in);
  return read;
}

// "%f" keeps six decimals, and reading gives the nearest float.
bool Close(float again, float first) {
  return std::fabs(double(again) - double(first)) <= 5.1e-7 + std::fabs(double(first)) * 6e-8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PositionRecord record;
  if (!Read(std::string(reinterpret_cast<const char*>(data), size), &record)) return 0;

  for (float number : record.camera) {
    Check(std::fabs(number) <= PoseNumberLimit, "camera number past the limit");
  }
  for (const PositionRecord::Pair& pair : record.pairs) {
    Check(pair.index < controlCount, "index out of range");
    Check(std::fabs(pair.value) <= PoseNumberLimit, "value past the limit");
  }

  char line[512];
  std::snprintf(line, sizeof line, "%f %f %f %f %f %f %f\n", record.camera[0], record.camera[1],
                record.camera[2], record.camera[3], record.camera[4], record.camera[5],
                record.camera[6]);
  std::string written = line;
  for (const PositionRecord::Pair& pair : record.pairs) {
    std::snprintf(line, sizeof line, "%d %f\n", static_cast<int>(pair.index), pair.value);
    written += line;
  }
  PositionRecord again;
  Check(Read(written, &again), "written record unreadable");
  for (int i = 0; i < 7; i++) Check(Close(again.camera[i], record.camera[i]), "camera changed");
  Check(again.pairs.size() == record.pairs.size(), "pair count changed");
  for (std::size_t i = 0; i < record.pairs.size(); i++) {
    Check(again.pairs[i].index == record.pairs[i].index, "index changed");
    Check(Close(again.pairs[i].value, record.pairs[i].value), "value changed");
  }
  return 0;
}
