#include "saving/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "saving/temporary_files.h"

namespace {

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is fd since every one below it is open by now.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

void PrepareProcess() {
  OpenMissingStandardStreams();
  RemoveTemporaryFilesOnSignals();
}
