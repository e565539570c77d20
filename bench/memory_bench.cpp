// Resident memory of the real application while the figure animates: the "Animation"
// control moves every frame, so the cycle rewrites its nine joints, and each frame goes
// through the toolkit (redraw, draw, buffer swap) as in the running program.
#include <FL/Fl.H>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "figure/figure_control.h"
#include "support/bench_application.h"
#include "view/modeler_view.h"

namespace {

void AnimateFrame(int frame) {
  ModelerApplication* app = ModelerApplication::Get();
  app->SetValue(Animation, (frame % 1000) / 1000.0 + 0.0005);
  app->windows->view->redraw();
  Fl::check();
}

// The resident set, the same once malloc_trim has returned the allocator's free pages,
// and the bytes malloc has handed out and not had back. The driver (llvmpipe) allocates
// and frees about a megabyte of scene memory on the main heap in every frame, so the
// first figure moves with where in that churn the sample falls; a leak would move all
// three.
struct Sample {
  int frames;
  long residentKiB;
  long trimmedKiB;  // the resident set once malloc has handed its free pages back
  long heapKiB;
};

// Resident KiB by mapping name from /proc/self/smaps; unnamed mappings (thread arenas,
// the driver's buffers) count together as "anonymous".
std::map<std::string, long> ResidentByMapping() {
  std::map<std::string, long> resident;
  FILE* smaps = std::fopen("/proc/self/smaps", "r");
  if (!smaps) return resident;
  char line[512];
  std::string name;
  while (std::fgets(line, sizeof line, smaps)) {
    unsigned long start, end;
    char path[400] = "";
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %399s", &start, &end, path) >= 2 &&
        std::strchr(line, '-') < std::strchr(line, ' ')) {
      name = path[0] ? path : "anonymous";
    } else if (std::strncmp(line, "Rss:", 4) == 0) {
      resident[name] += std::atol(line + 4);
    }
  }
  std::fclose(smaps);
  return resident;
}

Sample Take(int frames) {
  Sample sample;
  sample.frames = frames;
  sample.residentKiB = ResidentKiB();
  sample.heapKiB = static_cast<long>(mallinfo2().uordblks / 1024);
  malloc_trim(0);
  sample.trimmedKiB = ResidentKiB();
  return sample;
}

void MeasureResident(benchmark::State& state) {
  const int checkpoints[] = {100, 200, 500, 1000, 2000, 5000, 10000};
  std::vector<Sample> samples;
  std::map<std::string, long> before;
  std::map<std::string, long> after;
  for (auto _ : state) {
    int frame = 0;
    for (int checkpoint : checkpoints) {
      for (; frame < checkpoint; frame++) AnimateFrame(frame);
      samples.push_back(Take(frame));
      if (checkpoint == checkpoints[0]) before = ResidentByMapping();
    }
    after = ResidentByMapping();
  }
  const Sample& first = samples.front();
  const Sample& last = samples.back();
  state.counters["rss_100_kib"] = first.residentKiB;
  state.counters["rss_10000_kib"] = last.residentKiB;
  for (const Sample& sample : samples) {
    AddRow({Format("%d", sample.frames), Format("%ld", sample.residentKiB),
            Format("%+ld", sample.residentKiB - first.residentKiB),
            Format("%ld", sample.trimmedKiB), Format("%+ld", sample.trimmedKiB - first.trimmedKiB),
            Format("%ld", sample.heapKiB), Format("%+ld", sample.heapKiB - first.heapKiB)});
  }
  // Where the resident set moved between the first and the last sample.
  AddTable("Resident KiB by mapping that moved by 64 KiB or more, after 100 and 10000 frames",
           {"mapping", "after 100", "after 10000", "change"});
  for (const auto& entry : after) {
    const long was = before.count(entry.first) ? before[entry.first] : 0;
    if (std::labs(entry.second - was) >= 64) {
      AddRow({entry.first, Format("%ld", was), Format("%ld", entry.second),
              Format("%+ld", entry.second - was)});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartBenchApplication();
  AddTable("Memory while animating (800x600, Medium, Normal), KiB",
           {"frames", "resident", "change", "resident after malloc_trim", "change", "malloc in use",
            "change"});
  benchmark::RegisterBenchmark("ResidentMemory", MeasureResident)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  return 0;
}
