#include "render/render_job.h"

#include <FL/Fl_Group.H>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
#include "render/render_picture.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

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
                 const std::string& path, const PictureSettings& picture,
                 const unsigned char* pixels) {
  const int width = view->w();
  const int height = view->h();
  bool written = false;
  switch (format) {
    case OutputFormat::Bmp:
      written = WriteBmpFile(path.c_str(), width, height, pixels);
      break;
    case OutputFormat::Png:
      written = picture.alpha ? WritePngRgbaFile(path.c_str(), width, height, pixels)
                              : WritePngFile(path.c_str(), width, height, pixels);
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
bool WriteOutputs(ModelerView* view, const RenderOptions& options, const PictureSettings& picture,
                  int frame, HeldPipes* pipes) {
  std::vector<unsigned char> pixels;
  for (const RenderOutput& output : options.outputs) {
    if (IsPicture(output.format) && pixels.empty()) {
      pixels.resize(PictureBytes(picture));
      DrawPicture(view, picture, pixels.data());
    }
  }
  const std::vector<std::string> names = NamesOf(options, frame);
  for (std::size_t i = 0; i < names.size(); i++) {
    const RenderOutput& output = options.outputs[i];
    if (!WriteOutput(view, output.format, names[i], WritePathOf(options, output, frame), picture,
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

// The context for the pictures: a buffer of the picture's size, or of the size it is drawn
// at when antialiased, as far as OpenGL allows; pieces of it are then drawn in turn.
OffscreenContext::Result OpenContext(OffscreenContext* context, const RenderOptions& options,
                                     std::string* problem) {
  if (options.antialias == 1) return context->Open(options.width, options.height, problem);
  const long long width = static_cast<long long>(options.width) * options.antialias;
  const long long height = static_cast<long long>(options.height) * options.antialias;
  return context->OpenUpTo(static_cast<int>(std::min<long long>(width, INT_MAX)),
                           static_cast<int>(std::min<long long>(height, INT_MAX)), options.width,
                           options.height, problem);
}

PictureSettings PictureOf(const RenderOptions& options, const OffscreenContext& context) {
  PictureSettings picture;
  picture.width = options.width;
  picture.height = options.height;
  picture.factor = options.antialias;
  picture.alpha = options.transparent;
  picture.bufferWidth = context.width();
  picture.bufferHeight = context.height();
  return picture;
}

// Puts --camera's numbers into the camera as a position file's first line would, the
// spare number kept.
void ApplyCameraOption(const float numbers[6], OrbitCamera* camera) {
  PositionRecord record;
  record.camera[0] = numbers[0];
  record.camera[1] = numbers[1];
  record.camera[2] = numbers[2];
  record.camera[3] = camera->spare;
  for (int i = 3; i < 6; i++) record.camera[i + 1] = numbers[i];
  ApplyPositionRecord(record, camera);
}

// Frame frame of frames of a turntable: the camera's azimuth a whole turn's part further on
// from where it started.
void TurnCamera(OrbitCamera* camera, float startAzimuth, int frame, int frames) {
  const double turn = 6.283185307179586 * frame / frames;
  camera->azimuth = static_cast<float>(startAzimuth + turn);
  camera->dirty = true;
}

}  // namespace

int RunRender(const RenderOptions& options) {
  OffscreenContext context;
  std::string problem;
  switch (OpenContext(&context, options, &problem)) {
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
  if (options.cameraGiven) ApplyCameraOption(options.camera, view->camera);
  HeldPipes pipes;
  if (!CheckOutputs(options, &pipes, &problem)) {
    Tell(problem);
    return RenderImpossible;
  }
  // A run of many scenes says once, not in every frame, that their format is unfinished.
  WarnOfRayScenesOnce();

  const PictureSettings picture = PictureOf(options, context);
  if (options.frames == 0)
    return WriteOutputs(view, options, picture, 0, &pipes) ? RenderDone : RenderFailed;

  // After a load the modeler redraws the view, and that draw runs the animation cycle when
  // the pose's Animation value is new; the frames follow on from it as from the window.
  if (!options.posePath.empty()) view->draw();
  const bool terminal = isatty(STDERR_FILENO);
  const float startAzimuth = view->camera->azimuth;
  // A frame needs none of the frames before it: the cycle sets the nine joints it drives from
  // the frame's Animation value alone (or set them for that value in the draw above), and
  // leaves the others as the pose has them; a turntable's camera turns from where it started.
  // So a run may start at any frame and still write there what the whole run writes.
  for (int frame = options.first; frame <= options.last; frame++) {
    if (options.turntable) {
      TurnCamera(view->camera, startAzimuth, frame, options.frames);
    } else {
      ModelerApplication::Get()->SetValue(Animation,
                                          static_cast<double>(frame) / (options.frames - 1));
    }
    if (!WriteOutputs(view, options, picture, frame, &pipes)) return RenderFailed;
    if (terminal) ShowProgress(frame, options.frames, NamesOf(options, frame));
  }
  return RenderDone;
}
