#include "python/drawing.h"

#include <Python.h>
#include <pthread.h>

#include <cstring>
#include <mutex>

#include "render/offscreen_context.h"
#include "render/render_message.h"

namespace {

// One thread draws at a time: OpenGL's current state, the draw settings and the message
// sink are the process's.
std::mutex drawing;

// Held while a request draws: the context is current in the drawing thread only while it
// draws, as EGL lets a context be current in one thread at a time.
class Drawing {
 public:
  Drawing() : lock_(drawing) {}
  ~Drawing();

 private:
  std::lock_guard<std::mutex> lock_;
};
OffscreenContext* context = nullptr;
// The messages of the request being run, its last line kept.
std::string told;

void Keep(const std::string& problem) {
  told = problem;
}

// A fork copies the driver's state but not its threads, so a child would wait on them for
// ever: the context is closed before any fork, once no picture is being drawn, and the
// parent and the child each make their own at their next picture.
void BeforeFork() {
  // A run that draws looks for Ctrl-C between frames, under the interpreter's lock, which a
  // forking Python thread holds: it lets go of it while it waits for the drawing to end.
  PyThreadState* waiting = Py_IsInitialized() && PyGILState_Check() ? PyEval_SaveThread() : nullptr;
  drawing.lock();
  if (waiting) PyEval_RestoreThread(waiting);
  if (context) context->Close();
}

void AfterFork() {
  drawing.unlock();
}

// The kept context, made on first use.
OffscreenContext* KeptContext() {
  if (!context) {
    // Kept to the end of the process: ending it at exit would race the driver's own
    // threads, and the process's end frees it anyway.
    context = new OffscreenContext();
    pthread_atfork(BeforeFork, AfterFork, AfterFork);
  }
  return context;
}

// Opens the context for a picture of the options' size, as a run does.
bool Open(const RenderOptions& options, DrawingResult* result) {
  switch (OpenContext(KeptContext(), options, &result->problem)) {
    case OffscreenContext::Result::Ready:
      return true;
    case OffscreenContext::Result::TooLarge:
      result->status = RenderImpossible;
      return false;
    case OffscreenContext::Result::Unavailable:
      result->status = RenderFailed;
      return false;
  }
  return false;
}

// The scene a run with a pose file of pose's numbers would draw its picture from.
FigureScene SceneOf(const RenderOptions& options, const Pose& pose) {
  FigureScene scene = StartScene(options);
  scene.pose = pose;
  return scene;
}

Drawing::~Drawing() {
  if (context) context->Release();
}

}  // namespace

DrawingResult DrawPose(const RenderOptions& options, const Pose& pose,
                       std::vector<unsigned char>* pixels) {
  const Drawing turn;
  DrawingResult result;
  if (!Open(options, &result)) return result;
  FigureScene scene = SceneOf(options, pose);
  const PictureSettings picture = PictureOf(options, *context);
  std::vector<unsigned char> bottomUp(PictureBytes(picture));
  DrawPicture(&scene, picture, bottomUp.data());
  const std::size_t row = bottomUp.size() / static_cast<std::size_t>(options.height);
  pixels->resize(bottomUp.size());
  for (int y = 0; y < options.height; y++) {
    std::memcpy(pixels->data() + row * static_cast<std::size_t>(y),
                bottomUp.data() + row * static_cast<std::size_t>(options.height - 1 - y), row);
  }
  return result;
}

DrawingResult FindJoints(const RenderOptions& options, const Pose& pose, PictureJoints* joints) {
  const Drawing turn;
  RenderOptions single = options;
  single.antialias = 1;
  DrawingResult result;
  if (!Open(single, &result)) return result;
  FigureScene scene = SceneOf(single, pose);
  *joints = JointsInPicture(&scene);
  return result;
}

DrawingResult RunRequest(const RenderOptions& options, const RunInput& input) {
  const Drawing turn;
  told.clear();
  SetMessageSink(Keep);
  DrawingResult result;
  result.status = RunRenderIn(KeptContext(), options, input);
  SetMessageSink(nullptr);
  result.problem = told;
  return result;
}
