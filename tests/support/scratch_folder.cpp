// Runs one test with a folder of its own for everything it makes: scratch_folder PROGRAM
// [ARGS...]. The test gets a fresh folder below $TMPDIR (or /tmp) as its TMPDIR, where every
// test's files go (the tests' TempFolder, the scenarios' tempfile, mktemp), and the folder
// is removed when the test ends, however it ends. A CTest timeout kills the launcher, the
// test and everything below them with SIGKILL, and nothing in that tree can clean up; so a
// janitor outside the tree waits for the launcher to go and then removes the folder, and
// the lock files of any X server that a test started and that was killed too.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/remove_tree.h"
#include "support/scratch_marks.h"

namespace {

pid_t test = 0;

// A launcher asked to stop (Ctrl+C) passes it on to the test.
void ForwardSignal(int signal) {
  if (test > 0) kill(test, signal);
}

// Whether an X server answers on the socket at path.
bool Answers(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

// An X server killed with its test leaves its socket (and lock file, where it makes one) in
// /tmp. The test marks every server it starts in its folder; a marked server that no longer
// answers is cleaned up after. A server killed a moment ago may still be going.
void RemoveLeftServers(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> displays;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(xServerMark, 0) == 0) displays.push_back(name.substr(std::strlen(xServerMark)));
  }
  closedir(dir);
  for (const std::string& display : displays) {
    const std::string socket = "/tmp/.X11-unix/X" + display;
    bool answers = true;
    for (int i = 0; i < 3000 && (answers = Answers(socket)); i++) usleep(20000);
    if (answers) continue;
    unlink(socket.c_str());
    unlink(("/tmp/.X" + display + "-lock").c_str());
  }
}

void CleanUp(const std::string& folder) {
  RemoveLeftServers(folder);
  RemoveTree(folder);
}

// Starts the janitor: a process of a session of its own, whose parent has ended, so that it
// is in no tree that is killed with the test. It removes folder once the launcher's end of
// the returned pipe closes, which happens when the launcher ends, however it ends. The pipe's
// end is closed on exec, so the test does not hold it.
int StartJanitor(const std::string& folder) {
  int alive[2];
  if (pipe2(alive, O_CLOEXEC) != 0) return -1;
  const pid_t first = fork();
  if (first == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    // Nothing of CTest's stays open here, or CTest would wait for this process's output.
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) dup2(null, fd);
    const long open = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < open; fd++) {
      if (fd != alive[0]) close(fd);
    }
    for (char byte;;) {
      const ssize_t got = read(alive[0], &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    CleanUp(folder);
    _exit(0);
  }
  close(alive[0]);
  if (first < 0) {
    close(alive[1]);
    return -1;
  }
  waitpid(first, nullptr, 0);
  return alive[1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scratch_folder PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* base = std::getenv("TMPDIR");
  // A short name: the scenarios show paths in the file chooser's Filename field.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/modeler-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    std::perror("scratch_folder: mkdtemp");
    return 1;
  }
  const std::string folder = name.data();
  // Open to all as /tmp is, for tests that go on as an ordinary user.
  chmod(folder.c_str(), 01777);
  if (StartJanitor(folder) < 0) {
    std::perror("scratch_folder: janitor");
    RemoveTree(folder);
    return 1;
  }

  struct sigaction forward = {};
  forward.sa_handler = ForwardSignal;
  sigaction(SIGTERM, &forward, nullptr);
  sigaction(SIGINT, &forward, nullptr);
  sigaction(SIGHUP, &forward, nullptr);

  test = fork();
  if (test == 0) {
    setenv("TMPDIR", folder.c_str(), 1);
    setenv(scratchVariable, folder.c_str(), 1);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  while (test > 0 && waitpid(test, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  CleanUp(folder);
  if (test < 0) {
    std::perror("scratch_folder: fork");
    return 1;
  }
  if (WIFSIGNALED(status)) {
    // Die the same way, so CTest reports the test's own signal.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
