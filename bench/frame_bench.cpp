// Frame time of the figure view (its draw plus glFinish; the buffer swap is left out) for
// every quality and draw mode, each against the platform's floor: the very same frame,
// compiled once from the real draw into an OpenGL display list and replayed. Frame and
// floor alternate frame by frame, so both see the same load from the rest of the machine.
#include <FL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "draw/draw_settings.h"
#include "figure/figure_control.h"
#include "support/bench_application.h"
#include "view/modeler_view.h"

namespace {

struct Cell {
  int width;
  int height;
  Quality quality;
  DrawMode mode;
};

const char* QualityName(Quality quality) {
  static const char* const names[] = {"High", "Medium", "Low", "Poor"};
  return names[quality];
}

const char* ModeName(DrawMode mode) {
  return mode == Normal ? "Normal" : mode == FlatShaded ? "Flat Shaded" : "Wireframe";
}

// Frames drawn before measuring, so the driver has compiled its shaders for the mode.
const int WarmUpFrames = 20;

// Seconds that one call of draw takes, including the wait for the GPU (here: llvmpipe).
template <typename Draw>
double TimeFrame(Draw draw) {
  const double start = Now();
  draw();
  glFinish();
  return Now() - start;
}

void MeasureCell(benchmark::State& state, Cell cell) {
  ModelerView* view = BenchWindows()->view;
  if (!ResizeModelWindow(cell.width, cell.height)) {
    state.SkipWithError("the model window did not take the size");
    return;
  }
  SelectQuality(cell.quality);
  SelectDrawMode(cell.mode);
  view->make_current();
  for (int i = 0; i < WarmUpFrames; i++) TimeFrame([view] { view->draw(); });

  // The floor: the same frame, every call the real draw issues, kept by the driver.
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  view->draw();
  glEndList();
  for (int i = 0; i < WarmUpFrames; i++) TimeFrame([list] { glCallList(list); });

  std::vector<double> frames;
  std::vector<double> floors;
  for (auto _ : state) {
    const double frame = TimeFrame([view] { view->draw(); });
    const double floor = TimeFrame([list] { glCallList(list); });
    frames.push_back(frame);
    floors.push_back(floor);
    state.SetIterationTime(frame);
  }
  glDeleteLists(list, 1);

  const double frameMs = 1000 * Median(frames);
  const double floorMs = 1000 * Median(floors);
  state.counters["frame_ms"] = frameMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = frameMs / floorMs;
  AddRow({Format("%dx%d", cell.width, cell.height), QualityName(cell.quality), ModeName(cell.mode),
          Format("%.2f", frameMs), Format("%.0f", 1000 / frameMs), Format("%.2f", floorMs),
          Format("%.2f", frameMs / floorMs)});
}

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (Quality quality : {High, Medium, Low, Poor}) {
    for (DrawMode mode : {Normal, FlatShaded, Wireframe}) {
      cells.push_back({800, 600, quality, mode});
    }
  }
  for (Quality quality : {Medium, High}) {
    for (DrawMode mode : {Normal, FlatShaded, Wireframe}) {
      cells.push_back({1600, 1200, quality, mode});
    }
  }
  return cells;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartBenchApplication();
  // A pose away from the rest pose, set once: the animation cycle runs in the first draw
  // and then leaves every frame the same, as the floor needs.
  ModelerApplication::Get()->SetValue(Animation, 0.3);
  BenchWindows()->view->make_current();
  std::printf("OpenGL: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));

  const int frames = BenchFrames(300);
  AddTable(Format("Frame time, median of %d frames (draw + glFinish, no swap); floor = the "
                  "same frame replayed from a display list",
                  frames),
           {"view", "quality", "mode", "frame ms", "fps", "floor ms", "frame / floor"});
  for (const Cell& cell : Cells()) {
    const std::string name = Format("Frame/%dx%d/%s/%s", cell.width, cell.height,
                                    QualityName(cell.quality), ModeName(cell.mode));
    benchmark::RegisterBenchmark(name.c_str(), MeasureCell, cell)
        ->Iterations(frames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  return 0;
}
