// modeler-render in the hands of a shell: outputs named by the shell's own descriptors
// (`--ray /dev/stdout >> log`), a run ended by a signal part-way, and a run started with its
// standard streams closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

// Runs script with sh in folder, the renderer as $0, as a person types it at a shell.
ProcessResult Shell(const std::string& script, const std::string& folder) {
  return RunProgram("/bin/sh", {"-c", script, MODELER_RENDER}, folder);
}

// What the renderer writes for the fresh start, as files: the scene and the picture.
struct Reference {
  explicit Reference(const std::string& folder) {
    const ProcessResult result =
        RunProgram(MODELER_RENDER, {"--ray", "ref.ray", "--png", "ref.png"}, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    scene = ReadFile(folder + "/ref.ray");
    picture = ReadFile(folder + "/ref.png");
    unlink((folder + "/ref.ray").c_str());
    unlink((folder + "/ref.png").c_str());
  }
  std::string scene;
  std::string picture;
};

// The lines of listing that are not in expected.
std::string Unexpected(const std::string& listing, const std::string& expected) {
  std::string extra;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = listing.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = listing.substr(start, end + 1 - start);
    if (expected.find(line) == std::string::npos) extra += line;
  }
  return extra;
}

bool IsWholePng(const std::string& bytes) {
  static const std::string signature = "\x89PNG\r\n\x1a\n";
  static const std::string end = std::string("IEND\xae\x42\x60\x82", 8);
  return bytes.size() > 20 && bytes.compare(0, 8, signature) == 0 &&
         bytes.compare(bytes.size() - 8, 8, end) == 0;
}

}  // namespace

TEST(RenderProcess, OutputNamedByAnOpenDescriptorIsWrittenIntoIt) {
  TempFolder folder;
  const Reference reference(folder.path());

  // Appending to a log keeps what the log held.
  WriteFile(folder.Path("log"), "earlier line\n");
  ProcessResult result = Shell("exec \"$0\" --ray /dev/stdout >> log", folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string log = ReadFile(folder.Path("log"));
  EXPECT_TRUE(log == "earlier line\n" + reference.scene) << log.substr(0, 100);

  // A pipe gets the picture.
  result = RunProgram(MODELER_RENDER, {"--png", "/dev/stdout"}, folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out == reference.picture) << result.out.size() << " bytes";

  // A descriptor that is not open is refused before anything is drawn.
  result = Shell("exec \"$0\" --ray /dev/fd/7 7>&-", folder.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "modeler-render: cannot write /dev/fd/7: Bad file descriptor\n");
  EXPECT_EQ(ListFolder(folder.path()), "log\n");
}

// A long run ended by Ctrl+C, `kill`, a closed terminal or a batch scheduler's warning before
// it kills (SIGUSR1, SIGXCPU) while it writes a frame: the frames finished before stay whole,
// the frame being written keeps the file it had, no temporary file is left and the shell sees
// the run ended by that signal. Each run is signalled the moment a frame's temporary file
// appears, or once the first bytes go into one.
TEST(RenderProcess, SignalMidRunLeavesEveryFileWholeAndNoTemporaryFile) {
  struct Case {
    int signal;
    bool atFirstWrite;  // else at the temporary file's creation
  };
  // clang-format off
  const Case cases[] = {
      {SIGINT,  false}, {SIGTERM, false}, {SIGHUP,  false},
      {SIGINT,  true},  {SIGTERM, true},  {SIGHUP,  true},
      {SIGUSR1, true},  {SIGXCPU, true},
  };
  // clang-format on
  const int frames = 500;
  const int finishedBeforeSignal = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.atFirstWrite ? " at first write" : ""));
    TempFolder folder;
    std::string expectedNames;
    char name[32];
    for (int frame = 0; frame < frames; frame++) {
      for (const char* extension : {"bmp", "png"}) {
        std::snprintf(name, sizeof name, "f%03d.%s", frame, extension);
        WriteFile(folder.Path(name), "earlier\n");
        expectedNames += std::string(name) + "\n";
      }
    }
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO),
              0);

    const pid_t child = fork();
    if (child == 0) {
      // As from an interactive shell: the signal at its default action, no display, and no
      // core file from the signals whose default action dumps one.
      std::signal(c.signal, SIG_DFL);
      const rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      unsetenv("DISPLAY");
      if (chdir(folder.path().c_str()) == 0) {
        execl(MODELER_RENDER, MODELER_RENDER, "--frames", std::to_string(frames).c_str(), "--bmp",
              "f%03d.bmp", "--png", "f%03d.png", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    ASSERT_GT(child, 0);

    // Watches the folder until the moment comes; the run's own check of every name before
    // drawing makes and removes temporary files too, so frames must be finished first.
    int finished = 0;
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!signalled && std::chrono::steady_clock::now() < deadline) {
      pollfd ready = {watch, POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0) continue;
      alignas(inotify_event) char events[16384];
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got && !signalled;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const bool temporary = event->len > 0 && event->name[0] == '.';
        if ((event->mask & IN_MOVED_TO) && !temporary) finished++;
        const std::uint32_t moment = c.atFirstWrite ? IN_MODIFY : IN_CREATE;
        if (temporary && (event->mask & moment) && finished >= finishedBeforeSignal) {
          kill(child, c.signal);
          signalled = true;
        }
      }
    }
    close(watch);
    if (!signalled) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(signalled) << "no temporary file was seen after " << finished << " files";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;

    const std::string listing = ListFolder(folder.path());
    EXPECT_TRUE(listing == expectedNames) << "left over: " << Unexpected(listing, expectedNames);
    int pictures = 0;
    for (int frame = 0; frame < frames; frame++) {
      std::snprintf(name, sizeof name, "f%03d.png", frame);
      const std::string png = ReadFile(folder.Path(name));
      std::snprintf(name, sizeof name, "f%03d.bmp", frame);
      const std::string bmp = ReadFile(folder.Path(name));
      EXPECT_TRUE(png == "earlier\n" || IsWholePng(png)) << "frame " << frame;
      EXPECT_TRUE(bmp == "earlier\n" || (bmp.size() == 1440054 && bmp.compare(0, 2, "BM") == 0))
          << "frame " << frame;
      pictures += (png != "earlier\n") + (bmp != "earlier\n");
    }
    EXPECT_GE(pictures, finishedBeforeSignal);
  }
}

// Started by a shell with `2>&-` and the like: every file is written whole, and nothing the
// run prints lands in one of them.
TEST(RenderProcess, StartedWithClosedStandardStreamsWritesItsFilesWhole) {
  TempFolder folder;
  const Reference reference(folder.path());
  for (const char* closing : {"0<&- 1>&- 2>&-", "1>&- 2>&-", "2>&-"}) {
    SCOPED_TRACE(closing);
    const ProcessResult result = Shell(
        std::string("exec \"$0\" --ray scene.ray --png picture.png ") + closing, folder.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(ReadFile(folder.Path("scene.ray")) == reference.scene);
    EXPECT_TRUE(ReadFile(folder.Path("picture.png")) == reference.picture);
    EXPECT_EQ(ListFolder(folder.path()), "picture.png\nscene.ray\n");
  }
}
