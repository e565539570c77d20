#include "files/position_reader.h"

#include <cmath>

namespace {

// "nan" and "inf" are readable by %f, but a camera or joint that is not finite cannot be
// drawn, and no drag brings the camera back from it, so they count as unreadable.
bool ReadNumber(FILE* in, float* number) {
  return std::fscanf(in, "%f", number) == 1 && std::isfinite(*number);
}

// Only the last value of an index counts, so a repeated index updates its pair: however
// long the file, the record holds at most one pair per control.
void Store(PositionRecord* record, unsigned int index, float value) {
  for (PositionRecord::Pair& pair : record->pairs) {
    if (pair.index == index) {
      pair.value = value;
      return;
    }
  }
  record->pairs.push_back({index, value});
}

}  // namespace

bool ReadPositionStream(FILE* in, unsigned int controlCount, PositionRecord* record) {
  record->pairs.clear();
  for (float& number : record->camera) {
    if (!ReadNumber(in, &number))
      return false;
  }
  // The index is read signed and wide: read as unsigned, some negative numbers would
  // wrap around into range and name a control, where every negative index must stop.
  long long index;
  float value;
  while (std::fscanf(in, "%lld", &index) == 1 && ReadNumber(in, &value)) {
    if (index < 0 || static_cast<unsigned long long>(index) >= controlCount)
      break;
    Store(record, static_cast<unsigned int>(index), value);
  }
  return true;
}
