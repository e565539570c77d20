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

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;
  // Makes a width_ x height_ buffer, in place of any earlier one, and makes it current.
  bool MakeBuffer(EGLConfig config, std::string* problem);

  EGLDisplay display_;
  EGLSurface surface_;
  EGLContext context_;
  int width_;
  int height_;
};
