#include "render/render_message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

MessageSink messageSink = nullptr;

}  // namespace

void SetMessageSink(MessageSink sink) {
  messageSink = sink;
}

void Tell(const std::string& problem) {
  if (messageSink) {
    messageSink(problem);
    return;
  }
  std::fprintf(stderr, "modeler-render: %s\n", Printable(problem).c_str());
  std::fflush(stderr);
}

bool CloseStandardOutput() {
  // A failed write leaves the stream's error mark; the flush reports what was buffered.
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int error = errno;
  // A stream that was closed from the start and never written to has nothing to lose.
  const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
  if (flushed && closed) return true;
  Tell(std::string("cannot write standard output: ") + std::strerror(flushed ? errno : error));
  return false;
}
