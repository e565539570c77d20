// modeler-render as a person runs it, timed from outside, with no display: frames per
// second over a run of frames, to PNG pictures, and to .ray scenes, POV-Ray scenes and OBJ
// files alone, at 800x600 Medium Normal and 1920x1080 High Normal; pictures smoothed with
// --antialias 1, 2 and 3 at 1920x1080 High, and a 36-frame --turntable; and whole processes,
// start-up included: one picture, against a POV-Ray scene, a glTF file of a 24-key cycle and
// an OBJ file of the same view, run in turn; and a 240-frame cycle as one video (MP4, WebM,
// GIF) against the same frames as 240 PNG files, in wall time and in the CPU seconds of the
// process, at both sizes. Each figure is the median of several runs of the real command.
//   MODELER_BENCH_RUNS    runs per figure (default 5; single pictures 4 times as many)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "support/bench_application.h"
#include "support/bench_process.h"
#include "video/video_encoder.h"

namespace {

std::string folder;

int Runs() {
  const char* text = std::getenv("MODELER_BENCH_RUNS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 5;
}

// Runs modeler-render in the scratch folder with no DISPLAY, its messages discarded;
// the wall-clock seconds it took, or a negative number when it failed. With cpu, also the
// CPU seconds, user and system, that the process and its threads took.
double RunOnce(const std::vector<std::string>& args, double* cpu = nullptr) {
  const ProcessRun run = RunProcess(MODELER_RENDER, args, folder);
  if (cpu) *cpu = run.cpuSeconds;
  // Each run writes its files anew, as into an empty folder.
  const std::string clean = "rm -f '" + folder + "'/*";
  if (std::system(clean.c_str()) != 0) return -1;
  return run.succeeded ? run.seconds : -1;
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

// A cycle of 240 frames, ten seconds at 24 a second, as one video against its frames as PNG
// files: wall and CPU seconds, medians of the runs.
const int videoFrames = 240;
const char* const videoOutputs[] = {"png", "mp4", "webm", "gif"};
std::vector<std::vector<std::string>> videoRows;
// The PNG files' medians for each view, which the videos are set against.
double pngWall[std::size(views)] = {};
double pngCpu[std::size(views)] = {};

void MeasureVideo(benchmark::State& state, int viewIndex, const char* output) {
  const View& view = views[viewIndex];
  const bool png = std::strcmp(output, "png") == 0;
  std::vector<std::string> args = {"--size",     view.size,  "--quality",
                                   view.quality, "--frames", std::to_string(videoFrames)};
  if (png) {
    args.insert(args.end(), {"--png", "frame-%03d.png"});
  } else {
    args.insert(args.end(), {"--video", std::string("cycle.") + output});
  }
  std::vector<double> walls;
  std::vector<double> cpus;
  for (auto _ : state) {
    double cpu = 0;
    const double seconds = RunOnce(args, &cpu);
    if (seconds < 0) {
      state.SkipWithError("modeler-render failed");
      return;
    }
    walls.push_back(seconds);
    cpus.push_back(cpu);
    state.SetIterationTime(seconds);
  }
  const double wall = Median(walls);
  const double cpu = Median(cpus);
  if (png) {
    pngWall[viewIndex] = wall;
    pngCpu[viewIndex] = cpu;
  }
  state.counters["cpu_s"] = cpu;
  videoRows.push_back({view.size, view.quality, png ? "240 PNG files" : output,
                       Format("%.2f", wall), Format("%.2f", cpu),
                       pngWall[viewIndex] > 0 ? Format("%.2f", wall / pngWall[viewIndex]) : "",
                       pngCpu[viewIndex] > 0 ? Format("%.2f", cpu / pngCpu[viewIndex]) : ""});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  folder = MakeBenchFolder("render-bench");
  if (folder.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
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

  // The PNG files first at each size, so that each video is set against them.
  for (std::size_t v = 0; v < std::size(views); v++) {
    for (const char* output : videoOutputs) {
      benchmark::RegisterBenchmark(
          Format("Video/%s/%s/%s", views[v].size, views[v].quality, output).c_str(), MeasureVideo,
          static_cast<int>(v), output)
          ->Iterations(runs)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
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
  AddTable(Format("The cycle of %d frames as one --video against %d PNG files, median of %d "
                  "runs; x264 preset %s",
                  videoFrames, videoFrames, runs, VideoH264Preset),
           {"size", "quality", "output", "wall s", "CPU s", "wall / PNG", "CPU / PNG"});
  for (const std::vector<std::string>& row : videoRows) AddRow(row);
  benchmark::Shutdown();
  PrintTables();
  rmdir(folder.c_str());
  return 0;
}
