#include "render/render_job.h"

#include <FL/Fl_Group.H>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/control_spec.h"
#include "app/figure_control.h"
#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "draw/draw_settings.h"
#include "figure/figure_nodes.h"
#include "figure/figure_view.h"
#include "formats/atomic_file.h"
#include "formats/bmp_writer.h"
#include "formats/gltf_writer.h"
#include "formats/obj_writer.h"
#include "formats/png_writer.h"
#include "formats/ray_scene.h"
#include "formats/scene_capture.h"
#include "render/frame_name.h"
#include "render/offscreen_context.h"
#include "view/view_picture.h"

namespace {

void Tell(const std::string& problem) {
  std::fprintf(stderr, "modeler-render: %s\n", problem.c_str());
  std::fflush(stderr);
}

void TellCannotWrite(const std::string& path, int error) {
  Tell("cannot write " + path + ": " + std::strerror(error));
}

// With frames, a glTF file is written once, with every frame in it.
bool OnePerRun(const RenderOptions& options, const RenderOutput& output) {
  return options.frames > 0 && output.format == OutputFormat::Gltf;
}

// The names of one picture's or one frame's files, one for each output, in their order.
std::vector<std::string> NamesOf(const RenderOptions& options, int frame) {
  std::vector<std::string> names;
  for (const RenderOutput& output : options.outputs) {
    names.push_back(options.frames == 0 || OnePerRun(options, output)
                        ? output.path
                        : FrameName(output.path, frame));
  }
  return names;
}

// Every file an output writes under a name: the named one, and an OBJ's material library.
std::vector<std::string> FilesOf(OutputFormat format, const std::string& name) {
  if (format == OutputFormat::Obj) return {name, MaterialLibraryName(name)};
  return {name};
}

// Whether a save to path could start, found by making and removing the temporary file the
// save will use; the target is not touched. Devices, pipes and the like are written
// directly by the save and are not tried here: opening a pipe would wait for a reader.
bool CanWrite(const std::string& path, int* error) {
  struct stat target;
  const bool exists = stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) {
    *error = EISDIR;
    return false;
  }
  const bool regular = exists && S_ISREG(target.st_mode);
  const bool absent = lstat(path.c_str(), &target) != 0 && errno == ENOENT;
  if (!regular && !absent) return true;
  AtomicFile file;
  if (!file.Open(path.c_str())) {
    *error = file.error();
    return false;
  }
  file.Abandon();
  return true;
}

// Checks every file the run will write before anything is drawn, so that a name that
// cannot be written, or one that two outputs would share, stops the run with nothing
// written.
bool CheckOutputs(const RenderOptions& options) {
  const int count = options.frames == 0 ? 1 : options.frames;
  std::set<std::string> seen;
  for (int frame = 0; frame < count; frame++) {
    const std::vector<std::string> names = NamesOf(options, frame);
    for (std::size_t i = 0; i < names.size(); i++) {
      if (frame > 0 && OnePerRun(options, options.outputs[i])) continue;
      for (const std::string& path : FilesOf(options.outputs[i].format, names[i])) {
        if (!seen.insert(path).second) {
          Tell("the name " + path + " is given for two outputs");
          return false;
        }
        int error = 0;
        if (!CanWrite(path, &error)) {
          TellCannotWrite(path, error);
          return false;
        }
      }
    }
  }
  return true;
}

bool IsPicture(OutputFormat format) {
  return format == OutputFormat::Bmp || format == OutputFormat::Png;
}

// Writes one file of a state. A picture's pixels come from the draw its caller made; a
// scene draws the view once more through its sink.
bool WriteOutput(ModelerView* view, OutputFormat format, const std::string& path,
                 const unsigned char* pixels) {
  const int width = view->w();
  const int height = view->h();
  bool written = false;
  std::string failed = path;
  switch (format) {
    case OutputFormat::Bmp:
      written = WriteBmpFile(path.c_str(), width, height, pixels);
      break;
    case OutputFormat::Png:
      written = WritePngFile(path.c_str(), width, height, pixels);
      break;
    case OutputFormat::Ray:
      if (BeginRayScene(path.c_str())) {
        view->draw();
        written = EndRayScene();
      }
      break;
    case OutputFormat::Gltf:
      written = WriteGltfFile(path.c_str(), FigureNodes, FigureNodeCount, {CaptureScene(view)},
                              QuadricDivisions());
      break;
    case OutputFormat::Obj:
      written = WriteObjFiles(path, MaterialLibraryName(path), FigureNodes, FigureNodeCount,
                              CaptureScene(view), QuadricDivisions(), &failed);
      break;
  }
  if (!written) TellCannotWrite(failed, errno);
  return written;
}

// Writes one state's files, each as the modeler's File command would: every picture from
// one draw, each scene from a draw of its own.
bool WriteOutputs(ModelerView* view, const RenderOptions& options,
                  const std::vector<std::string>& names) {
  std::vector<unsigned char> pixels;
  for (const RenderOutput& output : options.outputs) {
    if (IsPicture(output.format) && pixels.empty()) {
      pixels.resize(static_cast<std::size_t>(view->w()) * view->h() * 3);
      DrawViewPicture(view, view->w(), view->h(), pixels.data());
    }
  }
  for (std::size_t i = 0; i < names.size(); i++) {
    if (OnePerRun(options, options.outputs[i])) continue;
    if (!WriteOutput(view, options.outputs[i].format, names[i], pixels.data())) return false;
  }
  return true;
}

// Tells which files the frame wrote, an OBJ file's material library among them.
void ShowProgress(int frame, const RenderOptions& options, const std::vector<std::string>& names) {
  std::string line =
      "frame " + std::to_string(frame + 1) + " of " + std::to_string(options.frames) + ":";
  for (std::size_t i = 0; i < names.size(); i++) {
    if (OnePerRun(options, options.outputs[i])) continue;
    for (const std::string& path : FilesOf(options.outputs[i].format, names[i])) line += " " + path;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// What the figure's frames depend on: every control, and the Animation value the cycle saw
// last, which decides whether the next draw runs the cycle.
class FigureState {
 public:
  explicit FigureState(FigureView* figure) : figure_(figure) {
    for (int i = 0; i < FigureControlCount; i++) {
      values_[i] = ModelerApplication::Get()->ControlValue(i);
    }
    lastAnimation_ = figure->lastAnimation;
  }
  void Restore() const {
    for (int i = 0; i < FigureControlCount; i++) {
      ModelerApplication::Get()->SetValue(i, values_[i]);
    }
    figure_->lastAnimation = lastAnimation_;
  }

 private:
  FigureView* figure_;
  double values_[FigureControlCount];
  double lastAnimation_;
};

// Writes the glTF file of a run of frames: every frame, drawn as the run draws it, is one
// key of its animation. The figure is left as it was found, so the frames that follow are
// drawn exactly as without this file.
bool WriteGltfCycle(FigureView* figure, const RenderOptions& options, bool terminal) {
  for (const RenderOutput& output : options.outputs) {
    if (!OnePerRun(options, output)) continue;
    const FigureState state(figure);
    std::vector<CapturedScene> keys;
    for (int frame = 0; frame < options.frames; frame++) {
      ModelerApplication::Get()->SetValue(Animation,
                                          static_cast<double>(frame) / (options.frames - 1));
      keys.push_back(CaptureScene(figure));
    }
    state.Restore();
    if (!WriteGltfFile(output.path.c_str(), FigureNodes, FigureNodeCount, keys,
                       QuadricDivisions())) {
      TellCannotWrite(output.path, errno);
      return false;
    }
    if (terminal) {
      std::fprintf(stderr, "cycle of %d frames: %s\n", options.frames, output.path.c_str());
      std::fflush(stderr);
    }
  }
  return true;
}

// The model as the modeler builds it at start, without its windows: the fourteen controls
// and the figure's view, at the size of the picture.
class Model {
 public:
  Model(int width, int height) {
    FillFigureControls(table_);
    // The sliders join this group, which frees them.
    sliders_.reset(new Fl_Group(0, 0, 0, 0));
    ModelerApplication::Get()->InitializeControls(table_, FigureControlCount);
    sliders_->end();
    view_.reset(MakeFigureView(0, 0, width, height, nullptr));
  }
  ~Model() {
    view_.reset();
    delete ModelerApplication::Get();
    sliders_.reset();
  }
  ModelerView* view() const { return view_.get(); }
  // The figure's factory makes a FigureView.
  FigureView* figure() const { return static_cast<FigureView*>(view_.get()); }

 private:
  ControlSpec table_[FigureControlCount];
  std::unique_ptr<Fl_Group> sliders_;
  std::unique_ptr<ModelerView> view_;
};

}  // namespace

int RunRender(const RenderOptions& options) {
  OffscreenContext context;
  std::string problem;
  switch (context.Open(options.width, options.height, &problem)) {
    case OffscreenContext::Result::Ready:
      break;
    case OffscreenContext::Result::TooLarge:
      Tell(problem);
      return RenderImpossible;
    case OffscreenContext::Result::Unavailable:
      Tell(problem);
      return RenderFailed;
  }

  SelectQuality(options.quality);
  Model model(options.width, options.height);
  ModelerView* view = model.view();
  // The view is never shown, so the toolkit never marks it valid: every draw sets the
  // fixed GL state again, which changes nothing after the first.
  //
  // The modeler's window draws its first frame in Normal, before anything can be picked,
  // and Flat Shaded and Wireframe light the figure with the GL material that Normal drawing
  // left behind. So that frame is drawn here too.
  if (options.mode != Normal) view->draw();
  SelectDrawMode(options.mode);
  if (!options.posePath.empty() && !LoadViewPosition(view, options.posePath.c_str())) {
    return RenderImpossible;  // the loader has said why
  }
  if (!CheckOutputs(options)) return RenderImpossible;

  if (options.frames == 0)
    return WriteOutputs(view, options, NamesOf(options, 0)) ? RenderDone : RenderFailed;

  // After a load the modeler redraws the view, and that draw runs the animation cycle when
  // the pose's Animation value is new; the frames follow on from it as from the window.
  if (!options.posePath.empty()) view->draw();
  const bool terminal = isatty(STDERR_FILENO);
  if (!WriteGltfCycle(model.figure(), options, terminal)) return RenderFailed;
  bool perFrame = false;
  for (const RenderOutput& output : options.outputs) perFrame |= !OnePerRun(options, output);
  for (int frame = 0; perFrame && frame < options.frames; frame++) {
    ModelerApplication::Get()->SetValue(Animation,
                                        static_cast<double>(frame) / (options.frames - 1));
    const std::vector<std::string> names = NamesOf(options, frame);
    if (!WriteOutputs(view, options, names)) return RenderFailed;
    if (terminal) ShowProgress(frame, options, names);
  }
  return RenderDone;
}
