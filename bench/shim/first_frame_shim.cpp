// Preloaded into the modeler by start_bench, never linked into it: once the first frame
// has been swapped and the X server has taken it, writes the moment (CLOCK_MONOTONIC
// seconds, a double) to the file descriptor named in MODELER_FIRST_FRAME_FD.
#include <GL/glx.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static bool reported = false;
  real(display, drawable);
  if (reported) return;
  reported = true;
  // The swap only queues the picture; the round trip makes sure the server has it.
  XSync(display, False);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double seconds = now.tv_sec + now.tv_nsec * 1e-9;
  const char* fd = std::getenv("MODELER_FIRST_FRAME_FD");
  if (fd && write(std::atoi(fd), &seconds, sizeof seconds) != sizeof seconds) {
    // The launcher has gone; nobody is left to tell.
  }
}
