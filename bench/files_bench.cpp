// Milliseconds per save of an 800x600 view: Save Bitmap, Save Position and Save
// Raytracer File through their plain functions, as the File menu runs them after the
// chooser. The bitmap save is also taken apart (draw and read back; writing the BMP),
// and written once more to a folder in memory to show what the disk's sync costs.
#include <FL/gl.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/modeler_windows.h"
#include "formats/bmp_writer.h"
#include "support/bench_application.h"
#include "support/bench_process.h"
#include "view/modeler_view.h"

namespace {

// Main fills in both names before the benchmarks run; an empty name means the folder could not be
// made.
std::string diskFolder;
std::string memoryFolder;

// A folder in memory, beside the one on disk.
std::string MakeFolder(const char* parent) {
  std::string pattern = std::string(parent) + "/modeler-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? name.data() : "";
}

void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  const std::string command = "rm -rf '" + folder + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "Could not remove %s\n", command.c_str());
}

// Times one kind of save, each to a fresh file name so none replaces an earlier file.
template <typename Save>
void MeasureSave(benchmark::State& state, const char* what, const std::string& folder,
                 const char* extension, Save save) {
  // Only this case ends with an error; the other benchmarks still run.
  if (folder.empty()) {
    state.SkipWithError("no folder to write to");
    return;
  }
  // The scene export notes on stderr at every save; keep the report readable.
  std::fflush(stderr);
  // Descriptor 2 itself is redirected, so output is silenced however it is written; the duplicate
  // keeps the original for restoring after the loop.
  const int savedStderr = dup(2);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 2);
  close(devNull);

  std::vector<double> times;
  int index = 0;
  bool ok = true;
  for (auto _ : state) {
    const std::string path = Format("%s/save%d.%s", folder.c_str(), index++, extension);
    // The clock covers the save alone: the path is formatted before it starts, and the file is
    // removed after it stops.
    const double start = Now();
    // The save stands left of && so that it still runs after an earlier failure, while ok stays
    // false once any save has failed.
    ok = save(path.c_str()) && ok;
    times.push_back(Now() - start);
    state.SetIterationTime(times.back());
    // The draw and read-back cases create no file, so there unlink fails harmlessly and its result
    // is ignored.
    unlink(path.c_str());
  }
  // Flushed while descriptor 2 still leads to /dev/null, or buffered messages would appear on the
  // restored stderr.
  std::fflush(stderr);
  dup2(savedStderr, 2);
  close(savedStderr);
  if (!ok) state.SkipWithError("a save failed");

  // Times are in seconds, so a median of 0.0125 is reported as 12.50 ms.
  const double ms = 1000 * Median(times);
  state.counters["median_ms"] = ms;
  AddRow({what, folder, Format("%.2f", ms)});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartBenchApplication();
  ModelerWindows* windows = BenchWindows();
  ResizeModelWindow(800, 600);
  diskFolder = MakeBenchFolder("bench");
  memoryFolder = access("/dev/shm", W_OK) == 0 ? MakeFolder("/dev/shm") : "";

  const int saves = BenchFrames(300);
  AddTable(Format("Milliseconds per save, 800x600 view, median of %d saves", saves),
           {"save", "folder", "median ms"});
  std::vector<unsigned char> pixels(800 * 600 * 3, 128);

  auto add = [saves](const char* name, auto measure) {
    benchmark::RegisterBenchmark(name, measure)
        ->Iterations(saves)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  add("SaveBitmap", [windows](benchmark::State& state) {
    MeasureSave(state, "Save Bitmap (ExportBitmap)", diskFolder, "bmp",
                [windows](const char* path) { return ExportBitmap(windows, path); });
  });
  add("SaveBitmap/Draw", [windows](benchmark::State& state) {
    MeasureSave(state, "  its draw (+ glFinish)", diskFolder, "none", [windows](const char*) {
      windows->view->make_current();
      windows->view->draw();
      glFinish();
      return true;
    });
  });
  add("SaveBitmap/ReadBack", [windows, &pixels](benchmark::State& state) {
    MeasureSave(state, "  its glReadPixels (GL_RGB)", diskFolder, "none",
                [windows, &pixels](const char*) {
                  windows->view->make_current();
                  glReadBuffer(GL_BACK);
                  glPixelStorei(GL_PACK_ALIGNMENT, 1);
                  glPixelStorei(GL_PACK_ROW_LENGTH, 800);
                  glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
                  return true;
                });
  });
  add("SaveBitmap/WriteBmpFile", [&pixels](benchmark::State& state) {
    MeasureSave(state, "  its WriteBmpFile", diskFolder, "bmp", [&pixels](const char* path) {
      return WriteBmpFile(path, 800, 600, pixels.data());
    });
  });
  add("SaveBitmap/WriteBmpFileInMemory", [&pixels](benchmark::State& state) {
    MeasureSave(
        state, "  its WriteBmpFile, folder in memory", memoryFolder, "bmp",
        [&pixels](const char* path) { return WriteBmpFile(path, 800, 600, pixels.data()); });
  });
  add("SavePosition", [windows](benchmark::State& state) {
    MeasureSave(state, "Save Position (SavePosition)", diskFolder, "pos",
                [windows](const char* path) { return SavePosition(windows, path); });
  });
  add("SaveRaytracer", [windows](benchmark::State& state) {
    MeasureSave(state, "Save Raytracer File (ExportRayScene)", diskFolder, "ray",
                [windows](const char* path) { return ExportRayScene(windows, path); });
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFolder(diskFolder);
  RemoveFolder(memoryFolder);
  PrintTables();
  return 0;
}
