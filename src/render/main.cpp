// Program entry of modeler-render, the modeler's companion that draws without a display.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "render/render_job.h"
#include "render/render_message.h"
#include "render/render_options.h"
#include "saving/atomic_file.h"
#include "saving/process_start.h"

namespace {

int Run(int argc, char** argv) {
  RenderOptions options;
  std::string problem;
  switch (ParseRenderOptions(argc - 1, argv + 1, &options, &problem)) {
    case CommandLine::Help:
      std::fputs(RenderUsage().c_str(), stdout);
      return RenderDone;
    case CommandLine::Version:
      std::printf("modeler-render %s\n", MODELER_VERSION);
      return RenderDone;
    case CommandLine::Invalid:
      Tell(problem);
      return RenderImpossible;
    case CommandLine::Render:
      break;
  }
  return RunRender(options);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  // A command-line filter blocks on a slow reader, as `cat` does: there is no window to keep
  // answering, and a reader such as `less` may stop reading for as long as nobody scrolls.
  AtomicFile::WaitForReadersWithoutLimit();
  // For the tests alone (docs/dev/testing.md): the limits the modeler's saves would give a
  // reader, lowered to so many milliseconds, so that a test shows within a second that this
  // program waits beyond them.
  if (const char* limit = std::getenv("MODELER_RENDER_TEST_READER_LIMIT_MS")) {
    const std::chrono::milliseconds lowered(std::strtol(limit, nullptr, 10));
    if (lowered.count() > 0) AtomicFile::SetReaderLimits(lowered, lowered);
  }
  const int status = Run(argc, argv);
  // A help text lost on a full disk is a failure, not a success.
  if (!CloseStandardOutput() && status == RenderDone) return RenderFailed;
  return status;
}
