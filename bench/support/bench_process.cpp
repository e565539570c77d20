/*
 * Runs a program as a child process and reports its wall time, CPU time, peak memory and exit, and
 * makes scratch folders for such runs. RunProcess builds the child's arguments and environment
 * first, then spawns it and blocks until it ends.
 */
#include "support/bench_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/bench_application.h"

extern char** environ;

std::string MakeBenchFolder(const char* name) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (parent / (std::string("modeler-") + name + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so pattern itself holds the finished path.
  return mkdtemp(pattern.data()) ? pattern : "";
}

ProcessRun RunProcess(const char* program, const std::vector<std::string>& args,
                      const std::string& folder) {
  std::vector<char*> argv = {const_cast<char*>(program)};
  // argv borrows the characters of args, which must stay unchanged until the spawn is done.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry; entry++) {
    // The "=" is part of the comparison, so a variable whose name merely starts with DISPLAY is
    // kept.
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) env.push_back(*entry);
  }
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The change of folder happens in the child alone; the benchmark's own working folder stays as
  // it is.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  ProcessRun run;
  const double start = Now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, program, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage = {};
  // wait4 gives the usage of this one child, where getrusage would add up all children waited for
  // so far. A failed spawn or wait returns the defaults, with succeeded false.
  if (failed || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = Now() - start;
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
  run.peakKiB = usage.ru_maxrss;
  // A child ended by a signal or with another status still has its times and memory filled in.
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
