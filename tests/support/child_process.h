// Runs a program the build made to its end, as a person would from a shell, and keeps
// what it printed and its exit status.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;   // the exit status; -1 when the program did not exit by itself
  std::string out;   // the standard output stream
  std::string err;   // the standard error stream
  long peakKiB = 0;  // the most it had resident, by the kernel's account of it alone
};

// Runs program with args in folder, with the test's environment less DISPLAY. With
// terminal set, the standard error stream is a pseudo-terminal, as in an interactive shell;
// with outputTerminal, the standard output stream is one.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, bool terminal = false,
                         bool outputTerminal = false);
