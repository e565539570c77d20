// The peak memory of modeler-render writing a long animation cycle as glTF, a whole process
// measured from outside: at 100,000 and 1,000,000 keys, as .glb and as .gltf, against the
// memory the same command takes for a cycle of two keys (the program, its OpenGL context and
// its model: the memory at start) plus three times the file it writes.
//   MODELER_BENCH_GLTF_FRAMES   the long cycles' key counts, separated by commas
//                               (default 100000,1000000)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/bench_application.h"

extern char** environ;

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
  const std::vector<std::string> args = {MODELER_RENDER, "--frames", std::to_string(frames),
                                         "--gltf", file};
  std::vector<char*> argv;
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
  Run run;
  const double start = Now();
  pid_t child = 0;
  const int failed =
      posix_spawn(&child, MODELER_RENDER, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage;
  if (failed || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = Now() - start;
  run.peakKiB = usage.ru_maxrss;
  const std::string path = folder + "/" + file;
  struct stat written;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && stat(path.c_str(), &written) == 0;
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
  char name[] = "/tmp/modeler-gltf-bench-XXXXXX";
  if (!mkdtemp(name)) {
    std::perror("mkdtemp");
    return 1;
  }
  folder = name;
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
