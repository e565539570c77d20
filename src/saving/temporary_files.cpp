#include "saving/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// A slot's states. The handler takes only Armed slots, and marks them so that nothing
// writes into a name it is reading; a slot it has taken is never used again, as the
// process is ending.
enum SlotState : int { Free, Filling, Armed, Removing };

// A file by its folder's descriptor and its name there, which stays short however long the
// folder's path is.
struct Slot {
  std::atomic<int> state;
  int folder;
  char name[NAME_MAX + 1];
};

// Fixed storage: a handler may not allocate. Any thread may run the handler, so the states
// are atomics, which are lock-free and so safe to use in it.
Slot slots[4];
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the handler needs lock-free atomics");

// The signals whose default action ends the process, with or without a core dump: the
// terminal's (SIGINT, SIGQUIT, SIGHUP), `kill`'s, a batch scheduler's warnings (SIGUSR1,
// SIGXCPU from `ulimit -t`), timers, and a crash's. The real-time signals end it too.
const int signalsHandled[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Gives signal the action while it has its default one: a signal ignored since the start
// stays ignored, and one that something else handles keeps its handler.
void Handle(int signal, const struct sigaction& action) {
  struct sigaction previous;
  if (sigaction(signal, nullptr, &previous) != 0) return;
  if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) return;
  sigaction(signal, &action, nullptr);
}

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    int armed = Armed;
    if (slot.state.compare_exchange_strong(armed, Removing)) unlinkat(slot.folder, slot.name, 0);
  }
  // The signal stays blocked until the handler returns, and is then taken with its
  // default action, which ends the process.
  ::signal(signal, SIG_DFL);
  raise(signal);
  errno = savedErrno;
}

}  // namespace

int TrackTemporaryFile(int folder, const char* name) {
  if (std::strlen(name) > NAME_MAX) return -1;
  for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); i++) {
    int free = Free;
    if (!slots[i].state.compare_exchange_strong(free, Filling)) continue;
    slots[i].folder = folder;
    std::strcpy(slots[i].name, name);
    slots[i].state.store(Armed);
    return i;
  }
  return -1;
}

void ForgetTemporaryFile(int handle) {
  if (handle < 0) return;
  int armed = Armed;
  // Fails only when the handler has the slot, and then the process is ending.
  slots[handle].state.compare_exchange_strong(armed, Free);
}

void RemoveTemporaryFilesOnSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveAndEnd;
  action.sa_flags = SA_RESTART;
  // One signal's removal is not interrupted by another's.
  sigfillset(&action.sa_mask);
  for (const int signal : signalsHandled) Handle(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++) Handle(signal, action);
}
