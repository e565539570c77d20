#include "render/offscreen_context.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The name of EGL's last error, as egl.h spells it.
std::string LastEglError() {
  static const char* const names[] = {
      "EGL_SUCCESS",       "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",
      "EGL_BAD_ALLOC",     "EGL_BAD_ATTRIBUTE",       "EGL_BAD_CONFIG",
      "EGL_BAD_CONTEXT",   "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY",
      "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP",   "EGL_BAD_NATIVE_WINDOW",
      "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST"};
  const EGLint error = eglGetError();
  const EGLint index = error - EGL_SUCCESS;
  if (index >= 0 && index < static_cast<EGLint>(sizeof names / sizeof names[0])) {
    return names[index];
  }
  return "EGL error " + std::to_string(error);
}

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
  EGLint value = 0;
  eglGetConfigAttrib(display, config, name, &value);
  return value;
}

// Eight bits for each of red, green, blue and alpha, and no multisampling. Without the
// alpha bits llvmpipe rounds some colours one step away from the model window's. Of those,
// the deepest depth buffer, as Mesa gives the model window.
bool ChooseConfig(EGLDisplay display, EGLConfig* chosen) {
  // clang-format off
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                           EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, 8,
                           EGL_DEPTH_SIZE, 24,
                           EGL_NONE};
  // clang-format on
  EGLint count = 0;
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) return false;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  eglChooseConfig(display, wanted, configs.data(), count, &count);
  configs.resize(static_cast<std::size_t>(std::max(count, 0)));
  EGLint bestDepth = -1;
  for (EGLConfig config : configs) {
    const bool exact = Attribute(display, config, EGL_RED_SIZE) == 8 &&
                       Attribute(display, config, EGL_GREEN_SIZE) == 8 &&
                       Attribute(display, config, EGL_BLUE_SIZE) == 8 &&
                       Attribute(display, config, EGL_ALPHA_SIZE) == 8 &&
                       Attribute(display, config, EGL_SAMPLES) == 0;
    const EGLint depth = Attribute(display, config, EGL_DEPTH_SIZE);
    if (exact && depth > bestDepth) {
      bestDepth = depth;
      *chosen = config;
    }
  }
  return bestDepth >= 0;
}

}  // namespace

OffscreenContext::OffscreenContext()
    : display_(EGL_NO_DISPLAY),
      config_(nullptr),
      surface_(EGL_NO_SURFACE),
      context_(EGL_NO_CONTEXT),
      width_(0),
      height_(0),
      surfaceWidth_(0),
      surfaceHeight_(0) {}

OffscreenContext::~OffscreenContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  // The display itself stays initialized until the process ends, as the modeler's GLX
  // connection does: eglTerminate unloads Mesa's driver, which leaves blocks behind that a
  // leak check can then no longer trace to any library.
  eglReleaseThread();
}

OffscreenContext::Result OffscreenContext::StartDisplay(std::string* problem) {
  const std::string unavailable = "no off-screen OpenGL: ";
  // Mesa's EGL tells of its troubles in lines of its own, before the one line that says
  // what failed; unless the user asks for them, only a fatal one gets through.
  setenv("EGL_LOG_LEVEL", "fatal", 0);
  display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY) {
    *problem = unavailable + "Mesa's EGL with its surfaceless platform is not installed";
    return Result::Unavailable;
  }
  // The platform is there; what fails here is its driver.
  if (!eglInitialize(display_, nullptr, nullptr)) {
    display_ = EGL_NO_DISPLAY;
    *problem =
        "the off-screen OpenGL context could not be made: EGL could not start its "
        "driver (" +
        LastEglError() + ")";
    return Result::Unavailable;
  }
  if (!eglBindAPI(EGL_OPENGL_API) || !ChooseConfig(display_, &config_)) {
    *problem = unavailable + "EGL offers no 8-bit RGBA buffer with depth for desktop OpenGL";
    return Result::Unavailable;
  }
  return Result::Ready;
}

OffscreenContext::Result OffscreenContext::Open(int width, int height, std::string* problem) {
  return OpenUpTo(width, height, width, height, problem);
}

OffscreenContext::Result OffscreenContext::OpenUpTo(int width, int height, int neededWidth,
                                                    int neededHeight, std::string* problem) {
  const std::string failed = "the off-screen OpenGL context could not be made: ";
  const bool kept = context_ != EGL_NO_CONTEXT;
  if (!kept) {
    const Result started = StartDisplay(problem);
    if (started != Result::Ready) return started;
  }
  EGLConfig config = config_;
  const EGLint maxWidth = Attribute(display_, config, EGL_MAX_PBUFFER_WIDTH);
  const EGLint maxHeight = Attribute(display_, config, EGL_MAX_PBUFFER_HEIGHT);
  const EGLint maxPixels = Attribute(display_, config, EGL_MAX_PBUFFER_PIXELS);
  const std::string tooLarge = "size " + std::to_string(neededWidth) + "x" +
                               std::to_string(neededHeight) +
                               " is larger than this OpenGL draws off-screen (at most " +
                               std::to_string(maxWidth) + "x" + std::to_string(maxHeight) + ")";
  width_ = std::min<long long>(width, maxWidth);
  height_ = std::min<long long>(height, maxHeight);
  // Within a limit on the pixels too, the buffer gives up height first: the pieces of a
  // picture are then rows as wide as can be.
  if (maxPixels > 0 && width_ > 0 && static_cast<long long>(width_) * height_ > maxPixels) {
    height_ = static_cast<int>(std::max<long long>(maxPixels / width_, neededHeight));
  }
  if (neededWidth > width_ || neededHeight > height_ ||
      (maxPixels > 0 && static_cast<long long>(width_) * height_ > maxPixels)) {
    *problem = tooLarge;
    return Result::TooLarge;
  }

  if (kept && width_ == surfaceWidth_ && height_ == surfaceHeight_) {
    // The buffer is the one there already; only the state goes back to a new context's.
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
      *problem = "the off-screen OpenGL context could not be made current (" + LastEglError() + ")";
      return Result::Unavailable;
    }
    ResetDrawingState();
    return Result::Ready;
  }
  if (!kept) {
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) {
      *problem = failed + "EGL made no desktop OpenGL context (" + LastEglError() + ")";
      return Result::Unavailable;
    }
  }
  if (!MakeBuffer(config, problem)) return Result::Unavailable;
  if (kept) ResetDrawingState();

  // The viewport is the last limit: it must cover the whole buffer.
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  if (neededWidth > viewport[0] || neededHeight > viewport[1]) {
    *problem = tooLarge;
    return Result::TooLarge;
  }
  if (width_ > viewport[0] || height_ > viewport[1]) {
    width_ = std::min<int>(width_, viewport[0]);
    height_ = std::min<int>(height_, viewport[1]);
    if (!MakeBuffer(config, problem)) return Result::Unavailable;
  }
  return Result::Ready;
}

bool OffscreenContext::MakeBuffer(EGLConfig config, std::string* problem) {
  if (surface_ != EGL_NO_SURFACE) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, surface_);
  }
  const EGLint size[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config, size);
  if (surface_ == EGL_NO_SURFACE) {
    *problem = "cannot make an off-screen buffer of " + std::to_string(width_) + "x" +
               std::to_string(height_) + " pixels (" + LastEglError() + ")";
    surfaceWidth_ = surfaceHeight_ = 0;
    return false;
  }
  surfaceWidth_ = width_;
  surfaceHeight_ = height_;
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    *problem = "the off-screen OpenGL context could not be made current (" + LastEglError() + ")";
    return false;
  }
  return true;
}

void OffscreenContext::Release() {
  if (display_ != EGL_NO_DISPLAY) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

void OffscreenContext::Close() {
  if (display_ == EGL_NO_DISPLAY) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  eglTerminate(display_);
  eglReleaseThread();
  display_ = EGL_NO_DISPLAY;
  config_ = nullptr;
  surface_ = EGL_NO_SURFACE;
  context_ = EGL_NO_CONTEXT;
  width_ = height_ = surfaceWidth_ = surfaceHeight_ = 0;
}

void OffscreenContext::ResetDrawingState() {
  // OpenGL's own starting values; everything else a draw sets up itself at every frame.
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glColor4f(1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  glTexCoord4f(0, 0, 0, 1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}
