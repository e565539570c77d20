// The video writer alone, against the same frames written as PNG files with the program's PNG
// writer: 240 frames of the animation cycle, drawn once by modeler-render at 800x600 Medium
// and 1920x1080 High and held in memory bottom row first, as OpenGL reads them back, then
// written as 240 PNG files, one MP4, one WebM and one GIF. Wall and CPU seconds (every thread
// of the process) and the bytes written, each the median of several runs. Then the memory a
// video takes on top of its frames, for 240 frames and for ten times as many, at 800x600:
// an MP4 or a WebM takes the same for both, and so does a GIF, which keeps every frame
// deflated in a file of no name beside it until its palette is made (kept_frames.h).
//   MODELER_BENCH_RUNS  runs per figure (default 3)
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "formats/png_writer.h"
#include "formats/video_writer.h"
#include "support/bench_application.h"

extern char** environ;

namespace {

const int frameCount = 240;

struct View {
  const char* size;
  const char* quality;
  int width;
  int height;
};

const View views[] = {{"800x600", "medium", 800, 600}, {"1920x1080", "high", 1920, 1080}};

std::string folder;  // where the outputs go, emptied after each run

int Runs() {
  const char* text = std::getenv("MODELER_BENCH_RUNS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Removes every file of the output folder; the bytes they held.
long long EmptyFolder() {
  long long bytes = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' && (!entry->d_name[1] || entry->d_name[1] == '.')) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat status;
    if (stat(path.c_str(), &status) == 0) bytes += status.st_size;
    unlink(path.c_str());
  }
  closedir(dir);
  return bytes;
}

// The frames of one view, drawn by modeler-render, bottom row first.
struct Frames {
  const View* view = nullptr;
  std::vector<std::vector<unsigned char>> rgb;
};
Frames frames;

bool DrawFrames(const View& view) {
  if (frames.view == &view) return true;
  frames = Frames();
  const std::string pattern = "frame-%03d.png";
  const std::vector<std::string> args = {MODELER_RENDER,
                                         "--size",
                                         view.size,
                                         "--quality",
                                         view.quality,
                                         "--frames",
                                         std::to_string(frameCount),
                                         "--png",
                                         pattern};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const bool spawned =
      posix_spawn(&child, MODELER_RENDER, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return false;
  }
  const std::size_t row = 3 * view.width;
  for (int i = 0; i < frameCount; i++) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const std::string path = folder + "/" + Format("frame-%03d.png", i);
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    // A negative stride stores the rows from the end of the buffer up.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), -static_cast<png_int_32>(row),
                               nullptr)) {
      return false;
    }
    frames.rgb.push_back(std::move(rgb));
  }
  EmptyFolder();
  frames.view = &view;
  return true;
}

enum Output { Png, Mp4, WebM, Gif };
const char* const outputNames[] = {"240 PNG files", "MP4", "WebM", "GIF"};

// Writes count frames (the view's frames over and over) as output; false on failure.
bool Write(Output output, int count) {
  const View& view = *frames.view;
  if (output == Png) {
    for (int i = 0; i < count; i++) {
      const std::string path = folder + "/" + Format("frame-%03d.png", i);
      if (!WritePngFile(path.c_str(), view.width, view.height, frames.rgb[i % frameCount].data())) {
        return false;
      }
    }
    return true;
  }
  static const VideoFormat formats[] = {VideoFormat::Mp4, VideoFormat::Mp4, VideoFormat::WebM,
                                        VideoFormat::Gif};
  static const char* const names[] = {"", "clip.mp4", "clip.webm", "clip.gif"};
  VideoWriter writer;
  const std::string path = folder + "/" + names[output];
  bool ok = writer.Open(path.c_str(), formats[output], view.width, view.height, 24);
  for (int i = 0; ok && i < count; i++) {
    ok = writer.AddFrame(frames.rgb[i % frameCount].data(), RowOrder::BottomUp);
  }
  ok = ok && writer.Finish();
  if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), writer.reason().c_str());
  return ok;
}

struct Figures {
  double wall = 0;
  double cpu = 0;
  long long bytes = 0;
};
std::map<std::pair<const View*, Output>, Figures> figures;

void MeasureOutput(benchmark::State& state, const View* view, Output output) {
  if (!DrawFrames(*view)) {
    state.SkipWithError("modeler-render could not draw the frames");
    return;
  }
  std::vector<double> walls, cpus;
  long long bytes = 0;
  for (auto _ : state) {
    const double wall = Now();
    const double cpu = CpuSeconds();
    const bool ok = Write(output, frameCount);
    walls.push_back(Now() - wall);
    cpus.push_back(CpuSeconds() - cpu);
    bytes = EmptyFolder();
    if (!ok) {
      state.SkipWithError("writing failed");
      return;
    }
    state.SetIterationTime(walls.back());
  }
  Figures& result = figures[{view, output}];
  result.wall = Median(walls);
  result.cpu = Median(cpus);
  result.bytes = bytes;
  state.counters["cpu_s"] = result.cpu;
  state.counters["MB"] = bytes / 1e6;
}

// A line of /proc/self/status in KiB, such as "VmHWM:", the peak resident set.
long StatusKiB(const char* key) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) kib = std::atol(line + std::strlen(key));
  }
  std::fclose(status);
  return kib;
}

// Writes count frames in a child process of its own, which first hands back the memory this
// process freed before and resets its peak resident set, so that nothing from earlier runs
// counts: the peak less the resident set at the start is what the writing took. In MiB, or a
// negative number when the writing failed.
double ChildGrowthMiB(Output output, int count) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(ends[0]);
    malloc_trim(0);
    const int refs = open("/proc/self/clear_refs", O_WRONLY);
    const bool reset = refs >= 0 && write(refs, "5", 1) == 1;
    const long start = StatusKiB("VmRSS:");
    const bool written = reset && Write(output, count);
    const long growth = StatusKiB("VmHWM:") - start;
    _exit(written && write(ends[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(ends[1]);
  long growth = -1;
  const bool read = ::read(ends[0], &growth, sizeof growth) == sizeof growth;
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !read) {
    return -1;
  }
  return growth / 1024.0;
}

std::vector<std::vector<std::string>> memoryRows;

void MeasureMemory(benchmark::State& state, Output output) {
  if (!DrawFrames(views[0])) {
    state.SkipWithError("modeler-render could not draw the frames");
    return;
  }
  std::vector<std::string> row = {outputNames[output]};
  for (auto _ : state) {
    for (const int count : {frameCount, 10 * frameCount}) {
      const double start = Now();
      const double growth = ChildGrowthMiB(output, count);
      EmptyFolder();
      if (growth < 0) {
        state.SkipWithError("writing failed");
        return;
      }
      row.push_back(Format("%.1f", growth));
      row.push_back(Format("%.1f", Now() - start));
    }
  }
  memoryRows.push_back(row);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char name[] = "/tmp/modeler-video-bench-XXXXXX";
  if (!mkdtemp(name)) {
    std::perror("mkdtemp");
    return 1;
  }
  folder = name;
  const int runs = Runs();

  for (const View& view : views) {
    for (const Output output : {Png, Mp4, WebM, Gif}) {
      benchmark::RegisterBenchmark(Format("Write240/%s/%s", view.size, outputNames[output]).c_str(),
                                   MeasureOutput, &view, output)
          ->Iterations(runs)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const Output output : {Mp4, WebM, Gif}) {
    benchmark::RegisterBenchmark(Format("Memory/800x600/%s", outputNames[output]).c_str(),
                                 MeasureMemory, output)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  AddTable(Format("%d frames of the cycle, held in memory, written; median of %d runs; "
                  "24 frames a second; x264 preset %s",
                  frameCount, runs, VideoH264Preset),
           {"size", "output", "wall s", "CPU s", "ms a frame (wall)", "MB written", "wall / PNG",
            "CPU / PNG"});
  for (const View& view : views) {
    const auto png = figures.find({&view, Png});
    for (const Output output : {Png, Mp4, WebM, Gif}) {
      const auto found = figures.find({&view, output});
      if (found == figures.end()) continue;
      const Figures& f = found->second;
      const bool compared = png != figures.end() && png->second.wall > 0 && png->second.cpu > 0;
      AddRow({Format("%s %s", view.size, view.quality), outputNames[output], Format("%.2f", f.wall),
              Format("%.2f", f.cpu), Format("%.1f", 1000 * f.wall / frameCount),
              Format("%.2f", f.bytes / 1e6),
              compared ? Format("%.2f", f.wall / png->second.wall) : "-",
              compared ? Format("%.2f", f.cpu / png->second.cpu) : "-"});
    }
  }
  AddTable(
      "Memory a video takes above its frames, 800x600: the peak resident set of a process "
      "writing it, less the set at its start",
      {"output", Format("MiB, %d frames", frameCount), "s",
       Format("MiB, %d frames", 10 * frameCount), "s"});
  for (const std::vector<std::string>& row : memoryRows) AddRow(row);
  PrintTables();
  EmptyFolder();
  rmdir(folder.c_str());
  return 0;
}
