#include "render/pose_input.h"

#include <cstdio>

#include "render/render_options.h"

bool ReadPose(const std::string& source, unsigned int controlCount, PositionRecord* record,
              std::string* problem) {
  std::string reason;
  const bool fromInput = source == StandardStream;
  // Standard input is read by the same bounded reader as a file, to the same limits.
  const bool read = fromInput ? ReadPositionStream(stdin, controlCount, record, &reason)
                              : ReadPositionFile(source.c_str(), controlCount, record, &reason);
  if (!read) *problem = "cannot read " + (fromInput ? "standard input" : source) + ": " + reason;
  return read;
}
