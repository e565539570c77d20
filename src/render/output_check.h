// The check before anything is drawn: every name of every file a run will write is tried,
// and no two of them, nor one of them and the pose read, may be one file. A run that
// passes it can only fail through what changes while it draws, such as a disk filling up.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/output_plan.h"
#include "render/render_options.h"

// Pipes the check opened to see that a reader is there. Each stays open until its file
// has been written: closing the only writer would tell the reader that the file had ended
// before it began.
class HeldPipes {
 public:
  HeldPipes() = default;
  ~HeldPipes();
  void Hold(const std::string& name, int fd);
  // Closes the pipe held for name, if any.
  void Release(const std::string& name);

 private:
  HeldPipes(const HeldPipes&) = delete;
  HeldPipes& operator=(const HeldPipes&) = delete;

  std::vector<std::pair<std::string, int>> pipes_;
};

// False, with problem saying why in one line, when a file of the run's plan (PlanFiles of the
// options) could not be written, or would be written twice, or would replace the pose. Makes
// no file and changes none; pipes with a reader are kept open in pipes. With showProgress, a
// run of ProgressFrames frames or more tells on the standard error stream, in a line each,
// every tenth of its frames checked, as a million frames' names take some seconds.
bool CheckOutputs(const RenderOptions& options, const std::vector<PlannedFile>& files,
                  HeldPipes* pipes, std::string* problem, bool showProgress = false);

const int ProgressFrames = 100000;
