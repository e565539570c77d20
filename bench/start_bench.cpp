// Start to first frame of the real modeler: from just before the launcher forks to the
// moment the model view's first frame has reached the X server. The program has no
// option for this, so it is measured from outside: a preloaded shim (shim/) wraps
// glXSwapBuffers and reports the time of the first swap through a pipe. The modeler is
// stopped with SIGTERM after each start. Needs an X display.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bench_application.h"

namespace {

double MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Seconds from fork to first frame, or a negative number when no frame came.
double StartOnce() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const double start = MonotonicSeconds();
  const pid_t child = fork();
  if (child == 0) {
    // The write end must survive exec; a copy without close-on-exec does.
    const int writeEnd = dup(fds[1]);
    setenv("MODELER_FIRST_FRAME_FD", std::to_string(writeEnd).c_str(), 1);
    setenv("LD_PRELOAD", FIRST_FRAME_SHIM, 1);
    execl(MODELER_PROGRAM, MODELER_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  double frameAt = -1;
  pollfd wait = {fds[0], POLLIN, 0};
  if (child > 0 && poll(&wait, 1, 20000) == 1 &&
      read(fds[0], &frameAt, sizeof frameAt) != sizeof frameAt) {
    frameAt = -1;
  }
  close(fds[0]);
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  return frameAt < 0 ? -1 : frameAt - start;
}

void MeasureStart(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  StartOnce();  // loads the program and its libraries into the page cache
  std::vector<double> starts;
  for (auto _ : state) {
    const double seconds = StartOnce();
    if (seconds < 0) {
      state.SkipWithError("the modeler showed no frame within 20 s");
      return;
    }
    starts.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  const double median = Median(starts);
  state.counters["median_ms"] = 1000 * median;
  AddRow({Format("%zu", starts.size()), Format("%.0f", 1000 * median),
          Format("%.0f", 1000 * *std::min_element(starts.begin(), starts.end())),
          Format("%.0f", 1000 * *std::max_element(starts.begin(), starts.end()))});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* text = std::getenv("MODELER_BENCH_STARTS");
  const int starts = text && std::atoi(text) > 0 ? std::atoi(text) : 20;
  AddTable("Start to first frame of the modeler (fork to first glXSwapBuffers done)",
           {"starts", "median ms", "min ms", "max ms"});
  benchmark::RegisterBenchmark("StartToFirstFrame", MeasureStart)
      ->Iterations(starts)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  return 0;
}
