// modeler-render's check of its output names before it draws: the time it takes, per run
// and per name, and the memory it keeps, for the worked example's 24 frames and for the
// largest run it takes, a million frames. Names go into an empty scratch folder, with a
// PNG and a scene per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/output_check.h"
#include "support/bench_application.h"
#include "support/bench_process.h"

namespace {

std::string folder;

void MeasureCheck(benchmark::State& state, int frames) {
  RenderOptions options;
  options.frames = frames;
  // Every frame, as the parser makes the range when --first and --last are not given.
  options.last = frames - 1;
  options.outputs = {{OutputFormat::Png, folder + "/walk-%07d.png"},
                     {OutputFormat::Ray, folder + "/walk-%07d.ray"}};
  const long residentBefore = ResidentKiB();
  std::vector<double> times;
  for (auto _ : state) {
    HeldPipes pipes;
    std::string problem;
    const double start = Now();
    if (!CheckOutputs(options, PlanFiles(options), &pipes, &problem)) {
      state.SkipWithError(problem.c_str());
      return;
    }
    times.push_back(Now() - start);
    state.SetIterationTime(times.back());
  }
  const double median = Median(times);
  const double names = 2.0 * frames;
  AddRow({Format("%d", frames), Format("%.0f", names), Format("%zu", times.size()),
          Format("%.2f", 1000 * median), Format("%.2f", 1e6 * median / names),
          Format("%+ld", ResidentKiB() - residentBefore)});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  folder = MakeBenchFolder("check-bench");
  if (folder.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  const struct {
    int frames;
    int runs;
  } cases[] = {{24, 200}, {1000, 20}, {1000000, 1}};
  for (const auto& test : cases) {
    benchmark::RegisterBenchmark(Format("CheckOutputs/%d", test.frames).c_str(), MeasureCheck,
                                 test.frames)
        ->Iterations(test.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  AddTable("Checking every output name before drawing: a PNG and a scene per frame",
           {"frames", "names", "runs", "median ms", "us per name", "resident KiB kept"});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  rmdir(folder.c_str());
  return 0;
}
