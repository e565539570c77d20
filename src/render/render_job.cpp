#include "render/render_job.h"

#include <FL/Fl_Group.H>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/control_spec.h"
#include "app/figure_control.h"
#include "app/modeler_application.h"
#include "draw/draw_settings.h"
#include "figure/figure_view.h"
#include "formats/bmp_writer.h"
#include "formats/png_writer.h"
#include "formats/position_file.h"
#include "formats/pov_scene.h"
#include "formats/ray_scene.h"
#include "render/frame_name.h"
#include "render/offscreen_context.h"
#include "render/output_check.h"
#include "render/output_files.h"
#include "render/pose_input.h"
#include "render/render_message.h"
#include "view/view_picture.h"

namespace {

// What the writers are handed for standard output: the name of its open descriptor.
const char StandardOutputPath[] = "/dev/stdout";

// Where the file of output goes in frame frame.
std::string WritePathOf(const RenderOptions& options, const RenderOutput& output, int frame) {
  if (output.path == StandardStream) return StandardOutputPath;
  return options.frames == 0 ? output.path : FrameName(output.path, frame);
}

void TellCannotWrite(const std::string& path, int error) {
  Tell("cannot write " + ShownName(path) + ": " + std::strerror(error));
}

// The names of one picture's or one frame's files, one for each output, in their order.
std::vector<std::string> NamesOf(const RenderOptions& options, int frame) {
  std::vector<std::string> names;
  for (const RenderOutput& output : options.outputs) {
    names.push_back(options.frames == 0 ? output.path : FrameName(output.path, frame));
  }
  return names;
}

bool IsPicture(OutputFormat format) {
  return format == OutputFormat::Bmp || format == OutputFormat::Png;
}

// Writes one file of a state into path; name is what the user called it. A picture's
// pixels come from the draw its caller made; a scene draws the view once more through its
// sink.
bool WriteOutput(ModelerView* view, OutputFormat format, const std::string& name,
                 const std::string& path, const unsigned char* pixels) {
  const int width = view->w();
  const int height = view->h();
  bool written = false;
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
    case OutputFormat::Pov: {
      PovScene scene;
      if (scene.Open(path.c_str())) {
        DrawSettings::Get()->sceneSink = &scene;
        view->draw();
        DrawSettings::Get()->sceneSink = nullptr;
        written = scene.Close();
      }
      break;
    }
  }
  if (!written) TellCannotWrite(name, errno);
  return written;
}

// Writes the files of one state, frame number frame, each as the modeler's File command
// would: every picture from one draw, each scene from a draw of its own. The pipes held
// for them are let go once they are written.
bool WriteOutputs(ModelerView* view, const RenderOptions& options, int frame, HeldPipes* pipes) {
  std::vector<unsigned char> pixels;
  for (const RenderOutput& output : options.outputs) {
    if (IsPicture(output.format) && pixels.empty()) {
      pixels.resize(static_cast<std::size_t>(view->w()) * view->h() * 3);
      DrawViewPicture(view, view->w(), view->h(), pixels.data());
    }
  }
  const std::vector<std::string> names = NamesOf(options, frame);
  for (std::size_t i = 0; i < names.size(); i++) {
    const RenderOutput& output = options.outputs[i];
    if (!WriteOutput(view, output.format, names[i], WritePathOf(options, output, frame),
                     pixels.data())) {
      return false;
    }
    pipes->Release(names[i]);
  }
  return true;
}

void ShowProgress(int frame, int frames, const std::vector<std::string>& names) {
  std::string line = "frame " + std::to_string(frame + 1) + " of " + std::to_string(frames) + ":";
  for (const std::string& path : names) line += " " + path;
  std::fprintf(stderr, "%s\n", Printable(line).c_str());
  std::fflush(stderr);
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
  if (!options.posePath.empty()) {
    PositionRecord pose;
    if (!ReadPose(options.posePath, ModelerApplication::Get()->ControlCount(), &pose, &problem)) {
      Tell(problem);
      return RenderImpossible;
    }
    // As Open Position File applies it; the redraw that asks for is the first draw below.
    ApplyPositionRecord(pose, view->camera);
  }
  HeldPipes pipes;
  if (!CheckOutputs(options, &pipes, &problem)) {
    Tell(problem);
    return RenderImpossible;
  }
  // A run of many scenes says once, not in every frame, that their format is unfinished.
  WarnOfRayScenesOnce();

  if (options.frames == 0)
    return WriteOutputs(view, options, 0, &pipes) ? RenderDone : RenderFailed;

  // After a load the modeler redraws the view, and that draw runs the animation cycle when
  // the pose's Animation value is new; the frames follow on from it as from the window.
  if (!options.posePath.empty()) view->draw();
  const bool terminal = isatty(STDERR_FILENO);
  // A frame needs none of the frames before it: the cycle sets the nine joints it drives from
  // the frame's Animation value alone (or set them for that value in the draw above), and
  // leaves the others as the pose has them. So a run may start at any frame and still write
  // there what the whole run writes.
  for (int frame = options.first; frame <= options.last; frame++) {
    ModelerApplication::Get()->SetValue(Animation,
                                        static_cast<double>(frame) / (options.frames - 1));
    if (!WriteOutputs(view, options, frame, &pipes)) return RenderFailed;
    if (terminal) ShowProgress(frame, options.frames, NamesOf(options, frame));
  }
  return RenderDone;
}
