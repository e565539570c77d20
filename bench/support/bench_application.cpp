/*
 * Brings up the real application for a benchmark, drives its event loop from outside and gathers
 * result tables for the end of the run. StartBenchApplication builds the application and waits for
 * its view; ResizeModelWindow and BenchWindows rely on that having happened. Both waits go through
 * WaitFor and ViewReady, which compare the view with the wanted size held in this file. Tables
 * pile up in order through AddTable and AddRow until PrintTables writes them, and need no
 * application.
 */
#include "support/bench_application.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/control_spec.h"
#include "app/figure_control_specs.h"
#include "app/figure_view.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "view/modeler_view.h"

namespace {

// The slider labels point into the table, so it lives as long as the process.
ControlSpec table[FigureControlCount];

struct Table {
  std::string title;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};
std::vector<Table> tables;

// Runs the event loop until ready() holds or the timeout passes.
bool WaitFor(bool (*ready)(), double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  // The condition is tested before the clock, so one that already holds succeeds without handling
  // an event, even with a timeout of zero.
  while (!ready()) {
    if (Now() > deadline) return false;
    Fl::wait(0.01);
  }
  return true;
}

// Kept outside the functions because WaitFor takes a plain function pointer, which cannot carry a
// size to ViewReady.
int wantedWidth = 0;
int wantedHeight = 0;

bool ViewReady() {
  ModelerView* view = BenchWindows()->view;
  // The size can match before anything is drawn at it, so valid() is asked as well.
  return view->valid() && view->w() == wantedWidth && view->h() == wantedHeight;
}

void PrintRow(const std::vector<std::string>& cells) {
  std::printf("|");
  for (const std::string& cell : cells) std::printf(" %s |", cell.c_str());
  std::printf("\n");
}

}  // namespace

ModelerApplication* StartBenchApplication() {
  FillFigureControls(table);
  ModelerApplication* app = ModelerApplication::Get();
  app->Initialize(MakeFigureView, table, FigureControlCount);
  // The program asks for a double-buffered visual before showing its windows.
  Fl::visual(FL_DOUBLE);
  app->windows->Show();
  // The size the view has now becomes the wanted one, which leaves the wait to valid() as long as
  // the layout stays put.
  wantedWidth = app->windows->view->w();
  wantedHeight = app->windows->view->h();
  if (!WaitFor(ViewReady, 10)) std::fprintf(stderr, "The view was never drawn.\n");
  return app;
}

ModelerWindows* BenchWindows() {
  return ModelerApplication::Get()->windows;
}

bool ResizeModelWindow(int width, int height) {
  ModelerWindows* windows = BenchWindows();
  // Set even when the size is already right, so that a later ViewReady compares with the size last
  // asked for.
  wantedWidth = width;
  wantedHeight = height;
  if (windows->view->w() == width && windows->view->h() == height) return true;
  windows->modelWindow->resize(0, 0, width, height);
  windows->view->redraw();
  return WaitFor(ViewReady, 10);
}

void PumpEvents(double seconds) {
  const double deadline = Now() + seconds;
  while (Now() < deadline) Fl::wait(0.01);
}

int BenchFrames(int fallback) {
  const char* text = std::getenv("MODELER_BENCH_FRAMES");
  // Text that is no number reads as 0, so unset, "abc", "0" and "-5" all give fallback; "3" gives
  // 3 even when fallback is larger.
  const int frames = text ? std::atoi(text) : 0;
  return frames > 0 ? frames : fallback;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  // Puts the middle value in its place with nothing larger before it. For {4, 1, 3, 2} middle is 2
  // and values[2] becomes 3; the largest value before it is 2, so the result is 2.5. The vector is
  // a copy, so the caller's order stays.
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  if (values.size() % 2) return values[middle];
  const double upper = values[middle];
  return (upper + *std::max_element(values.begin(), values.begin() + middle)) / 2;
}

long ResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    // atol skips the blanks after the key and stops at the unit; without such a line the result
    // stays -1.
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(status);
  return kib;
}

void AddTable(const std::string& title, const std::vector<std::string>& header) {
  tables.push_back(Table{title, header, {}});
}

void AddRow(const std::vector<std::string>& cells) {
  // A row belongs to the table added last; before the first AddTable it is dropped.
  if (!tables.empty()) tables.back().rows.push_back(cells);
}

void PrintTables() {
  for (const Table& table : tables) {
    std::printf("\n%s\n\n", table.title.c_str());
    PrintRow(table.header);
    PrintRow(std::vector<std::string>(table.header.size(), "---"));
    for (const auto& row : table.rows) PrintRow(row);
  }
  std::fflush(stdout);
}

std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  // Text longer than 255 characters is cut to fit.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}
