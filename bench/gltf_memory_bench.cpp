// The peak memory of modeler-render writing a long animation cycle as glTF, a whole process
// measured from outside: at 100,000 and 1,000,000 keys, as .glb and as .gltf, against the
// memory the same command takes for a cycle of two keys (the program, its OpenGL context and
// its model: the memory at start) plus three times the file it writes.
//   MODELER_BENCH_GLTF_FRAMES   the long cycles' key counts, separated by commas
//                               (default 100000,1000000)
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/bench_application.h"
#include "support/bench_process.h"

namespace {

std::string folder;

struct Run {
  bool ok = false;
  long peakKiB = 0;  // the largest resident set the process had
  long long fileBytes = 0;
  double seconds = 0;
};

// Runs modeler-render --frames frames --gltf into a file of the given extension in the
// scratch folder, with no DISPLAY and its messages discarded; the file is removed after.
Run RunOnce(int frames, const char* extension) {
  const std::string file = std::string("cycle.") + extension;
  const ProcessRun process =
      RunProcess(MODELER_RENDER, {"--frames", std::to_string(frames), "--gltf", file}, folder);
  Run run;
  run.seconds = process.seconds;
  run.peakKiB = process.peakKiB;
  const std::string path = folder + "/" + file;
  struct stat written;
  run.ok = process.succeeded && stat(path.c_str(), &written) == 0;
  run.fileBytes = run.ok ? written.st_size : 0;
  unlink(path.c_str());
  return run;
}

std::vector<int> LongCycles() {
  std::vector<int> frames;
  const char* text = std::getenv("MODELER_BENCH_GLTF_FRAMES");
  std::string list = text && *text ? text : "100000,1000000";
  for (std::size_t at = 0; at < list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const int count = std::atoi(list.substr(at, comma - at).c_str());
    if (count >= 2) frames.push_back(count);
    at = comma + 1;
  }
  return frames;
}

double MiB(double kib) {
  return kib / 1024;
}

void MeasureCycle(benchmark::State& state, int frames, const char* extension) {
  Run start, run;
  for (auto _ : state) {
    start = RunOnce(2, extension);
    run = RunOnce(frames, extension);
    if (!start.ok || !run.ok) {
      state.SkipWithError("modeler-render failed");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  const double fileKiB = run.fileBytes / 1024.0;
  const double boundKiB = start.peakKiB + 3 * fileKiB;
  state.counters["peak_MiB"] = MiB(run.peakKiB);
  state.counters["file_MiB"] = MiB(fileKiB);
  AddRow({Format("%d", frames), Format(".%s", extension), Format("%.1f", MiB(fileKiB)),
          Format("%.1f", MiB(start.peakKiB)), Format("%.1f", MiB(run.peakKiB)),
          Format("%.2f", (run.peakKiB - start.peakKiB) / fileKiB), Format("%.1f", MiB(boundKiB)),
          run.peakKiB <= boundKiB ? "yes" : "NO", Format("%.1f", run.seconds)});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  folder = MakeBenchFolder("gltf-bench");
  if (folder.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  for (const int frames : LongCycles()) {
    for (const char* extension : {"glb", "gltf"}) {
      benchmark::RegisterBenchmark(Format("GltfCycle/%d/%s", frames, extension).c_str(),
                                   MeasureCycle, frames, extension)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
  AddTable(
      "modeler-render --frames N --gltf: peak resident memory of the whole process, against "
      "the memory at start (the same command with --frames 2) plus three times the file",
      {"keys", "file", "file MiB", "at start MiB", "peak MiB", "(peak - start) / file", "bound MiB",
       "within", "seconds"});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  rmdir(folder.c_str());
  return 0;
}
