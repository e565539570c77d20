// The program's own work in a frame, apart from OpenGL and GLU: the animation cycle, the
// control reads, the matrix and colour calls made and the draw settings applied. Three
// ways of drawing the same frame alternate, so all three see the same machine load:
//   frame: the real draw plus glFinish;
//   bare:  the same OpenGL and GLU calls, recorded from the real draw and issued again
//          with no program logic between them, plus glFinish;
//   own:   the real draw with every OpenGL and GLU call skipped and the "Animation"
//          control moved first, so the cycle rewrites its nine joints.
#include <FL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "draw/draw_settings.h"
#include "figure/figure_control.h"
#include "support/bench_application.h"
#include "support/gl_recorder.h"
#include "view/modeler_view.h"

namespace {

const double Pose = 0.3;
const int WarmUpFrames = 20;

const char* QualityName(Quality quality) {
  static const char* const names[] = {"High", "Medium", "Low", "Poor"};
  return names[quality];
}

template <typename Draw>
double Time(Draw draw) {
  const double start = Now();
  draw();
  return Now() - start;
}

void MeasureQuality(benchmark::State& state, Quality quality) {
  ModelerApplication* app = ModelerApplication::Get();
  ModelerView* view = BenchWindows()->view;
  SelectQuality(quality);
  SelectDrawMode(Normal);
  app->SetValue(Animation, Pose);
  view->make_current();
  for (int i = 0; i < WarmUpFrames; i++) {
    view->draw();
    glFinish();
  }
  SetGlCalls(GlCalls::Record);
  view->draw();
  SetGlCalls(GlCalls::Real);
  glFinish();
  const int calls = RecordedCalls();

  std::vector<double> own;
  std::vector<double> frames;
  std::vector<double> bare;
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 1000;
    app->SetValue(Animation, step / 1000.0 + 0.0005);
    SetGlCalls(GlCalls::Skip);
    own.push_back(Time([view] { view->draw(); }));
    SetGlCalls(GlCalls::Real);

    // Back to the recorded pose: the cycle runs again inside the timed frame.
    app->SetValue(Animation, Pose);
    frames.push_back(Time([view] {
      view->draw();
      glFinish();
    }));
    bare.push_back(Time([] {
      ReplayRecording();
      glFinish();
    }));
    state.SetIterationTime(own.back());
  }
  ClearRecording();

  const double ownUs = 1e6 * Median(own);
  const double frameMs = 1e3 * Median(frames);
  const double bareMs = 1e3 * Median(bare);
  state.counters["own_us"] = ownUs;
  state.counters["frame_ms"] = frameMs;
  state.counters["bare_ms"] = bareMs;
  AddRow({QualityName(quality), Format("%d", calls), Format("%.1f", ownUs), Format("%.2f", frameMs),
          Format("%.2f", bareMs), Format("%.2f %%", 100 * ownUs / 1000 / frameMs),
          Format("%.1f %%", 100 * (frameMs - bareMs) / frameMs)});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartBenchApplication();
  const int frames = BenchFrames(300);
  AddTable(Format("Own work per frame at 800x600, Normal mode, median of %d frames", frames),
           {"quality", "GL+GLU calls", "own us", "frame ms", "bare replay ms", "own / frame",
            "(frame - bare) / frame"});
  for (Quality quality : {High, Medium, Low, Poor}) {
    benchmark::RegisterBenchmark(Format("OwnWork/%s", QualityName(quality)).c_str(), MeasureQuality,
                                 quality)
        ->Iterations(frames)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  return 0;
}
