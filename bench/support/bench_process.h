// A program run by a benchmark as a whole process, as a person runs it, and the scratch folder
// a benchmark writes into.
#pragma once

#include <string>
#include <vector>

// A new empty folder for a benchmark's files, named after it, in TMPDIR or else the system's
// folder for temporary files; "" when none can be made.
std::string MakeBenchFolder(const char* name);

struct ProcessRun {
  bool succeeded = false;  // started, and ended with status 0
  double seconds = 0;      // wall-clock
  double cpuSeconds = 0;   // user and system, of the process and its threads
  long peakKiB = 0;        // the largest resident set it had
};

// Runs program with args (after its own name) in folder, without DISPLAY, as a command
// without a display is run; its output and messages are discarded.
ProcessRun RunProcess(const char* program, const std::vector<std::string>& args,
                      const std::string& folder);
