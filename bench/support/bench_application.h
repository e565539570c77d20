// The real application for benchmarks, built as the program entry builds it, plus the
// small helpers every benchmark here shares: frame counts, medians, resident memory and
// a table printed after Google Benchmark's own report.
#pragma once

#include <string>
#include <vector>

class ModelerApplication;
struct ModelerWindows;

// Initializes the application with the figure's controls and view, shows both windows
// without entering the event loop and waits until the toolkit has drawn the view once.
ModelerApplication* StartBenchApplication();
ModelerWindows* BenchWindows();

// Resizes the model window (and with it the view) and lets the toolkit draw it once at
// the new size, so the GL state and the window's buffers match. False on timeout.
bool ResizeModelWindow(int width, int height);
// Handles pending events for about the given time.
void PumpEvents(double seconds);

// Frames (or saves) per measurement: MODELER_BENCH_FRAMES, default and minimum given.
int BenchFrames(int fallback);
// Seconds on a monotonic clock.
double Now();
double Median(std::vector<double> values);
// The process's resident set in KiB, from /proc/self/status.
long ResidentKiB();

// A markdown table, printed by PrintTables after the benchmarks have run.
void AddTable(const std::string& title, const std::vector<std::string>& header);
void AddRow(const std::vector<std::string>& cells);
void PrintTables();
// printf-style formatting into a string, for table cells.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
