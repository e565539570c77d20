// Resident memory of the real application while the figure animates: the "Animation"
// control moves every frame, so the cycle rewrites its nine joints, and each frame goes
// through the toolkit (redraw, draw, buffer swap) as in the running program.
#include <FL/Fl.H>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "app/figure_control.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "support/bench_application.h"
#include "view/modeler_view.h"

namespace {

void AnimateFrame(int frame) {
  ModelerApplication* app = ModelerApplication::Get();
  app->SetValue(Animation, (frame % 1000) / 1000.0 + 0.0005);
  app->windows->view->redraw();
  Fl::check();
}

// The resident set, and the bytes malloc has handed out and not had back: if the first
// grows and the second does not, the growth is the allocator's or the driver's pages.
struct Sample {
  int frames;
  long residentKiB;
  long heapKiB;
};

Sample Take(int frames) {
  return Sample{frames, ResidentKiB(), static_cast<long>(mallinfo2().uordblks / 1024)};
}

void MeasureResident(benchmark::State& state) {
  const int checkpoints[] = {100, 200, 500, 1000, 2000, 5000, 10000};
  std::vector<Sample> samples;
  for (auto _ : state) {
    int frame = 0;
    for (int checkpoint : checkpoints) {
      for (; frame < checkpoint; frame++)
        AnimateFrame(frame);
      samples.push_back(Take(frame));
    }
  }
  const Sample& first = samples.front();
  const Sample& last = samples.back();
  state.counters["rss_100_kib"] = first.residentKiB;
  state.counters["rss_10000_kib"] = last.residentKiB;
  for (const Sample& sample : samples) {
    AddRow({Format("%d", sample.frames), Format("%ld", sample.residentKiB),
            Format("%+ld", sample.residentKiB - first.residentKiB), Format("%ld", sample.heapKiB),
            Format("%+ld", sample.heapKiB - first.heapKiB)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartBenchApplication();
  AddTable("Memory while animating (800x600, Medium, Normal), KiB",
           {"frames", "resident", "resident - at 100", "malloc in use", "in use - at 100"});
  benchmark::RegisterBenchmark("ResidentMemory", MeasureResident)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  return 0;
}
