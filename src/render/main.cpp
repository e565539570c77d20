// Program entry of modeler-render, the modeler's companion that draws without a display.
#include <cstdio>

#include "app/process_start.h"
#include "render/render_job.h"
#include "render/render_options.h"

int main(int argc, char** argv) {
  PrepareProcess();
  RenderOptions options;
  std::string problem;
  switch (ParseRenderOptions(argc - 1, argv + 1, &options, &problem)) {
    case CommandLine::Help:
      std::fputs(RenderUsage, stdout);
      return RenderDone;
    case CommandLine::Version:
      std::printf("modeler-render %s\n", MODELER_VERSION);
      return RenderDone;
    case CommandLine::Invalid:
      std::fprintf(stderr, "modeler-render: %s\n", problem.c_str());
      return RenderImpossible;
    case CommandLine::Render:
      break;
  }
  return RunRender(options);
}
