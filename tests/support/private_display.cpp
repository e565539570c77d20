// Runs one test program on an X server of its own: private_display PROGRAM [ARGS...].
//
// Tests that share a display disturb each other: windows that open at the same spot cover
// one another and miss their expose events, and a server that resets when its last client
// leaves refuses the next one for a moment. A private Xvfb per test process has neither
// problem, whatever the number of tests run in parallel. The server is started with
// -noreset, is told to die with this launcher (so a killed test leaves nothing running),
// and is stopped when the test ends. Listing the tests needs no display and gets none.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/scratch_marks.h"

namespace {

constexpr int startSeconds = 60;

pid_t server = 0;
pid_t test = 0;

// Run in a child before exec: the kernel kills it when the launcher ends, however it ends.
void DieWithLauncher(pid_t launcher) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != launcher) _exit(127);
}

// Starts Xvfb on a display number it picks itself; returns that number, or "" on failure.
std::string StartServer() {
  int ready[2];
  if (pipe(ready) != 0) return "";
  const pid_t launcher = getpid();
  server = fork();
  if (server < 0) return "";
  if (server == 0) {
    DieWithLauncher(launcher);
    close(ready[0]);
    // The server's chatter would bury the test's own output.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // Xvfb writes the number once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(startSeconds);
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting = {ready[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[16];
    const ssize_t got = read(ready[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<size_t>(got));
  }
  close(ready[0]);
  if (number.empty() || number.back() != '\n') return "";
  number.pop_back();
  return number;
}

void StopServer() {
  if (server <= 0) return;
  // The server looks for a stop request just before it sleeps until the next client
  // request, which never comes now; a request landing in between is seen only when it
  // wakes. Asking again every 0.1 s wakes it. Only a server that ignores a minute of this
  // is killed, which would leave its lock file and socket behind.
  for (int i = 0; i < 6000; i++) {
    if (i % 10 == 0) kill(server, SIGTERM);
    if (waitpid(server, nullptr, WNOHANG) == server) return;
    usleep(10000);
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
}

// A launcher asked to stop (a CTest timeout, Ctrl+C) passes it on to the test.
void ForwardSignal(int signal) {
  if (test > 0) kill(test, signal);
}

bool ListsTests(char** args) {
  for (; *args; args++) {
    if (std::strncmp(*args, "--gtest_list_tests", 18) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: private_display PROGRAM [ARGS...]\n");
    return 2;
  }
  if (ListsTests(argv + 1)) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
  }

  struct sigaction forward = {};
  forward.sa_handler = ForwardSignal;
  sigaction(SIGTERM, &forward, nullptr);
  sigaction(SIGINT, &forward, nullptr);
  sigaction(SIGHUP, &forward, nullptr);

  const std::string display = StartServer();
  if (display.empty()) {
    std::fprintf(stderr, "private_display: Xvfb did not start within %d s\n", startSeconds);
    StopServer();
    return 1;
  }

  // Run by scratch_folder, the test's folder gets a mark of the server, so that its lock file
  // is removed even if the server is killed with the test.
  if (const char* folder = std::getenv(scratchVariable)) {
    const std::string mark = std::string(folder) + "/" + xServerMark + display;
    if (FILE* file = std::fopen(mark.c_str(), "w")) std::fclose(file);
  }

  const pid_t launcher = getpid();
  test = fork();
  if (test < 0) {
    std::perror("fork");
    StopServer();
    return 1;
  }
  if (test == 0) {
    DieWithLauncher(launcher);
    setenv("DISPLAY", (":" + display).c_str(), 1);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }

  int status = 0;
  while (waitpid(test, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  StopServer();
  if (WIFSIGNALED(status)) {
    // Die the same way, so CTest reports the test's own signal.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
