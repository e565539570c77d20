#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// Reads everything from the open descriptors until each reports its end. A terminal's
// master reports EIO once the program and its children have closed it.
void ReadAll(int outFd, int errFd, ProcessResult* result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&result->out, &result->err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
}

}  // namespace

namespace {

// A pipe, or with terminal a pseudo-terminal: [0] is the end the test reads (the master),
// [1] the end the program writes to.
bool OpenStream(bool terminal, int ends[2]) {
  if (!terminal) return pipe2(ends, O_CLOEXEC) == 0;
  if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// A terminal turns each line end into a carriage return and a line feed.
void DropCarriageReturns(std::string* text) {
  std::string plain;
  for (char c : *text) {
    if (c != '\r') plain += c;
  }
  *text = plain;
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, bool terminal, bool outputTerminal) {
  ProcessResult result;
  int out[2];
  int err[2];
  if (!OpenStream(outputTerminal, out)) return result;
  if (!OpenStream(terminal, err)) {
    close(out[0]);
    close(out[1]);
    return result;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // The program ends with the test, however the test ends, and writes nothing after it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    unsetenv("DISPLAY");
    if (chdir(folder.c_str()) == 0) execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (child < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  ReadAll(out[0], err[0], &result);
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakKiB = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outputTerminal) DropCarriageReturns(&result.out);
  if (terminal) DropCarriageReturns(&result.err);
  return result;
}
