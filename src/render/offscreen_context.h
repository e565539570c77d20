// An OpenGL context that draws into memory, from the system's Mesa through EGL's
// surfaceless platform: no X server, no DISPLAY. Its pbuffer is a window-system buffer
// like the model window's, so the same draw gives the same pixels in both; a framebuffer
// object would not (Mesa rasterises some of its edges one pixel over).
#pragma once

#include <EGL/egl.h>

#include <string>

class OffscreenContext {
 public:
  OffscreenContext();
  // Releases the context and the buffer.
  ~OffscreenContext();

  enum class Result { Ready, TooLarge, Unavailable };
  // Makes a context with a width x height back buffer and makes it current. Otherwise
  // problem holds one line saying why: TooLarge when the size is beyond what this OpenGL
  // can draw, Unavailable when there is no off-screen OpenGL at all.
  Result Open(int width, int height, std::string* problem);
  // As Open, for a picture drawn in pieces: the buffer is width x height, or as much of it
  // in each direction as this OpenGL can draw, but never less than neededWidth x
  // neededHeight (TooLarge). The buffer's size is then width() x height().
  Result OpenUpTo(int width, int height, int neededWidth, int neededHeight, std::string* problem);

  // Opened again, the context is kept and only its buffer made anew when its size changes,
  // and it draws as a new context would: what earlier draws left in OpenGL's current state
  // (the material, the colour, the polygon mode) is put back to where a new context starts,
  // so a picture never depends on the pictures before it.

  // Makes the context current in no thread, so that another thread may open it next.
  void Release();
  // Ends the context and EGL's hold on its driver, whose threads a forked process would not
  // have: a process about to fork closes its context, and the parent and the child each
  // make their own at their next Open.
  void Close();

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;
  // Makes a width_ x height_ buffer, in place of any earlier one, and makes it current.
  bool MakeBuffer(EGLConfig config, std::string* problem);
  // Starts EGL on Mesa's surfaceless platform and chooses the buffers' configuration.
  Result StartDisplay(std::string* problem);

  // Puts back the current state that draws change to what a new context starts with.
  void ResetDrawingState();

  EGLDisplay display_;
  EGLConfig config_;
  EGLSurface surface_;
  EGLContext context_;
  int width_;
  int height_;
  // The size of the buffer made last (0 x 0 for none).
  int surfaceWidth_;
  int surfaceHeight_;
};
