#include "render/pose_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/render_options.h"

namespace {

// Standard input as a stream that ends after PoseInputLimit bytes, noting whether more
// was there.
struct BoundedInput {
  long left = PoseInputLimit;
  bool overran = false;
  int error = 0;

  static ssize_t Read(void* self, char* buffer, size_t size) {
    BoundedInput* input = static_cast<BoundedInput*>(self);
    if (input->left == 0) {
      char more;
      input->overran = ReadSome(&more, 1) > 0;
      return 0;
    }
    if (size > static_cast<size_t>(input->left)) size = static_cast<size_t>(input->left);
    const ssize_t count = ReadSome(buffer, size);
    if (count > 0) input->left -= count;
    if (count < 0) input->error = errno;
    return count;
  }

  static ssize_t ReadSome(char* buffer, size_t size) {
    ssize_t count;
    do {
      count = read(STDIN_FILENO, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
  }
};

bool ReadPoseInput(unsigned int controlCount, PositionRecord* record, std::string* reason) {
  BoundedInput input;
  const cookie_io_functions_t io = {BoundedInput::Read, nullptr, nullptr, nullptr};
  FILE* in = fopencookie(&input, "r", io);
  if (!in) {
    *reason = std::strerror(errno);
    return false;
  }
  const bool read = ReadPositionStream(in, controlCount, record);
  std::fclose(in);
  if (input.error != 0) {
    *reason = std::strerror(input.error);
  } else if (input.overran) {
    *reason = "more than 1 MiB, which no position file holds";
  } else if (!read) {
    *reason = "not a position file";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool ReadPose(const std::string& source, unsigned int controlCount, PositionRecord* record,
              std::string* problem) {
  std::string reason;
  const bool fromInput = source == StandardStream;
  const bool read = fromInput ? ReadPoseInput(controlCount, record, &reason)
                              : ReadPositionFile(source.c_str(), controlCount, record, &reason);
  if (!read) *problem = "cannot read " + (fromInput ? "standard input" : source) + ": " + reason;
  return read;
}
