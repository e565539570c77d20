// modeler-render as a person runs it, timed from outside, with no display: frames per
// second over a run of frames, to PNG pictures, and to .ray scenes, POV-Ray scenes and OBJ
// files alone, at 800x600 Medium Normal and 1920x1080 High Normal; pictures smoothed with
// --antialias 1, 2 and 3 at 1920x1080 High, and a 36-frame --turntable; and whole processes,
// start-up included: one picture, against a POV-Ray scene, a glTF file of a 24-key cycle and
// an OBJ file of the same view, run in turn. Each figure is the median of several runs of
// the real command.
//   MODELER_BENCH_RUNS    runs per figure (default 5; single pictures 4 times as many)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "support/bench_application.h"

extern char** environ;

namespace {

std::string folder;

int Runs() {
  const char* text = std::getenv("MODELER_BENCH_RUNS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 5;
}

// Runs modeler-render in the scratch folder with no DISPLAY, its messages discarded;
// the wall-clock seconds it took, or a negative number when it failed.
double RunOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(MODELER_RENDER)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry; entry++) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) env.push_back(*entry);
  }
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const double start = Now();
  pid_t child = 0;
  const int failed =
      posix_spawn(&child, MODELER_RENDER, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed || waitpid(child, &status, 0) != child) return -1;
  const double seconds = Now() - start;
  // Each run writes its files anew, as into an empty folder.
  const std::string clean = "rm -f '" + folder + "'/*";
  if (std::system(clean.c_str()) != 0) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// One run of the command per iteration of the benchmark; the seconds of each, or none when
// a run failed (the benchmark then reports the error).
std::vector<double> TimeRuns(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = RunOnce(args);
    if (seconds < 0) {
      state.SkipWithError("modeler-render failed");
      return {};
    }
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  return times;
}

struct View {
  const char* size;
  const char* quality;
};

const View views[] = {{"800x600", "medium"}, {"1920x1080", "high"}};

void MeasureFrames(benchmark::State& state, View view, const char* output, int frames) {
  const std::string pattern = std::string("frame-%03d.") + output;
  const std::vector<std::string> args = {"--size",
                                         view.size,
                                         "--quality",
                                         view.quality,
                                         "--frames",
                                         std::to_string(frames),
                                         std::string("--") + output,
                                         pattern};
  const std::vector<double> times = TimeRuns(state, args);
  if (times.empty()) return;
  const double median = Median(times);
  state.counters["fps"] = frames / median;
  AddRow({view.size, view.quality, "Normal", output, Format("%d", frames), Format("%.2f", median),
          Format("%.1f", frames / median), Format("%.1f", 1000 * median / frames)});
}

// Runs of frames to PNG with options of their own, in a table of their own.
struct OptionRun {
  View view;
  std::vector<std::string> options;
  int frames;
};

// clang-format off
const OptionRun optionRuns[] = {
    {{"1920x1080", "high"},  {"--antialias", "1"}, 24},
    {{"1920x1080", "high"},  {"--antialias", "2"}, 24},
    {{"1920x1080", "high"},  {"--antialias", "3"}, 24},
    {{"800x600",   "medium"}, {"--turntable"},     36},
};
// clang-format on

std::vector<std::vector<std::string>> optionRows(std::size(optionRuns));

void MeasureOptions(benchmark::State& state, int index) {
  const OptionRun& run = optionRuns[index];
  std::vector<std::string> args = {"--size", run.view.size, "--quality", run.view.quality};
  args.insert(args.end(), {"--frames", std::to_string(run.frames), "--png", "frame-%03d.png"});
  args.insert(args.end(), run.options.begin(), run.options.end());
  const std::vector<double> times = TimeRuns(state, args);
  if (times.empty()) return;
  const double median = Median(times);
  state.counters["fps"] = run.frames / median;
  std::string options;
  for (const std::string& option : run.options) options += (options.empty() ? "" : " ") + option;
  optionRows[index] = {run.view.size,
                       run.view.quality,
                       "`" + options + "`",
                       Format("%d", run.frames),
                       Format("%.2f", median),
                       Format("%.1f", run.frames / median),
                       Format("%.1f", 1000 * median / run.frames)};
}

// One file of the view, written by a whole process: the picture, and the scene and mesh
// outputs whose cost is held against it.
struct Single {
  const char* label;
  std::vector<std::string> outputArgs;
};

const Single singles[] = {
    {"--png", {"--png", "picture.png"}},
    {"--pov", {"--pov", "view.pov"}},
    {"--gltf, 24-key cycle", {"--frames", "24", "--gltf", "cycle.glb"}},
    {"--obj", {"--obj", "pose.obj"}},
};
const std::size_t singleCount = std::size(singles);

std::vector<std::vector<std::string>> singleRows;

// Runs each single in turn, once per iteration, so that the machine's load weighs on all
// alike; the iteration's time is the picture's.
void MeasureSingles(benchmark::State& state, View view) {
  std::vector<std::vector<std::string>> args;
  for (const Single& single : singles) {
    args.push_back({"--size", view.size, "--quality", view.quality});
    args.back().insert(args.back().end(), single.outputArgs.begin(), single.outputArgs.end());
    RunOnce(args.back());  // brings the program and its libraries into the page cache
  }
  std::vector<double> times[singleCount];
  for (auto _ : state) {
    for (std::size_t i = 0; i < singleCount; i++) {
      const double seconds = RunOnce(args[i]);
      if (seconds < 0) {
        state.SkipWithError("modeler-render failed");
        return;
      }
      times[i].push_back(seconds);
    }
    state.SetIterationTime(times[0].back());
  }
  const double picture = Median(times[0]);
  state.counters["median_ms"] = 1000 * picture;
  for (std::size_t i = 0; i < singleCount; i++) {
    const double median = Median(times[i]);
    singleRows.push_back(
        {Format("%s %s Normal, %s", view.size, view.quality, singles[i].label),
         Format("%zu", times[i].size()), Format("%.0f", 1000 * median),
         Format("%.0f", 1000 * *std::min_element(times[i].begin(), times[i].end())),
         Format("%.0f", 1000 * *std::max_element(times[i].begin(), times[i].end())),
         Format("%.2f", median / picture)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char name[] = "/tmp/modeler-render-bench-XXXXXX";
  if (!mkdtemp(name)) {
    std::perror("mkdtemp");
    return 1;
  }
  folder = name;
  const int runs = Runs();
  const int frames = 100;

  for (const View& view : views) {
    for (const char* output : {"png", "ray", "pov", "obj"}) {
      benchmark::RegisterBenchmark(
          Format("Frames/%s/%s/%s", view.size, view.quality, output).c_str(), MeasureFrames, view,
          output, frames)
          ->Iterations(runs)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (std::size_t i = 0; i < std::size(optionRuns); i++) {
    std::string name = Format("Options/%s/%s", optionRuns[i].view.size, optionRuns[i].view.quality);
    for (const std::string& option : optionRuns[i].options) name += "/" + option;
    benchmark::RegisterBenchmark(name.c_str(), MeasureOptions, static_cast<int>(i))
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const View& view : views) {
    benchmark::RegisterBenchmark(Format("SingleFile/%s/%s", view.size, view.quality).c_str(),
                                 MeasureSingles, view)
        ->Iterations(4 * runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }

  AddTable(Format("modeler-render --frames %d, median of %d runs (whole process, no display)",
                  frames, runs),
           {"size", "quality", "mode", "output", "frames", "seconds", "fps", "ms per frame"});
  benchmark::RunSpecifiedBenchmarks();
  AddTable(Format("modeler-render with options, PNG pictures, Normal, median of %d runs", runs),
           {"size", "quality", "options", "frames", "seconds", "fps", "ms per frame"});
  for (const std::vector<std::string>& row : optionRows) {
    if (!row.empty()) AddRow(row);
  }
  AddTable(Format("One file, whole process with start-up, median of %d runs in turn", 4 * runs),
           {"command", "runs", "median ms", "min ms", "max ms", "against --png"});
  for (const std::vector<std::string>& row : singleRows) AddRow(row);
  benchmark::Shutdown();
  PrintTables();
  rmdir(folder.c_str());
  return 0;
}
