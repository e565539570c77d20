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
#include "figure/figure_nodes.h"
#include "figure/figure_view.h"
#include "formats/bmp_writer.h"
#include "formats/gltf_writer.h"
#include "formats/obj_writer.h"
#include "formats/png_writer.h"
#include "formats/position_file.h"
#include "formats/pov_scene.h"
#include "formats/ray_scene.h"
#include "formats/scene_capture.h"
#include "render/frame_name.h"
#include "render/offscreen_context.h"
#include "render/output_check.h"
#include "render/output_files.h"
#include "render/pose_input.h"
#include "render/pov_picture.h"
#include "render/render_message.h"
#include "render/render_picture.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

// What the writers are handed for standard output: the name of its open descriptor.
const char StandardOutputPath[] = "/dev/stdout";

void TellCannotWrite(const std::string& path, int error) {
  Tell("cannot write " + ShownName(path) + ": " + std::strerror(error));
}

// With frames, a glTF file is written once, with every frame in it.
bool OnePerRun(const RenderOptions& options, const RenderOutput& output) {
  return options.frames > 0 && output.format == OutputFormat::Gltf;
}

// Where the file of output goes in frame frame.
std::string WritePathOf(const RenderOptions& options, const RenderOutput& output, int frame) {
  if (output.path == StandardStream) return StandardOutputPath;
  if (options.frames == 0 || OnePerRun(options, output)) return output.path;
  return FrameName(output.path, frame);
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

bool IsPicture(OutputFormat format) {
  return format == OutputFormat::Bmp || format == OutputFormat::Png;
}

// Writes one file of a state into path; name is what the user called it. A picture's
// pixels come from the draw its caller made; a scene draws the view once more through its
// sink. povPicture is what a POV-Ray scene's header has POV-Ray write.
bool WriteOutput(ModelerView* view, OutputFormat format, const std::string& name,
                 const std::string& path, const PictureSettings& picture,
                 const unsigned char* pixels, const std::string& povPicture) {
  const int width = view->w();
  const int height = view->h();
  bool written = false;
  std::string failed = path;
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
      if (scene.Open(path.c_str(), povPicture)) {
        DrawSettings::Get()->sceneSink = &scene;
        view->draw();
        DrawSettings::Get()->sceneSink = nullptr;
        written = scene.Close();
      }
      break;
    }
    case OutputFormat::Gltf:
      written = WriteGltfFile(path.c_str(), FigureNodes, FigureNodeCount, {CaptureScene(view)},
                              QuadricDivisions());
      break;
    case OutputFormat::Obj:
      written = WriteObjFiles(path, MaterialLibraryName(path), FigureNodes, FigureNodeCount,
                              CaptureScene(view), QuadricDivisions(), &failed);
      break;
  }
  // An OBJ file's material library may be the file that failed.
  if (!written) TellCannotWrite(failed == path ? name : failed, errno);
  return written;
}

// Writes the files of one state, frame number frame, each as the modeler's File command
// would: every picture from one draw, each scene from a draw of its own. The pipes held
// for them are let go once they are written. povPicture is PovPicturePattern's.
bool WriteOutputs(ModelerView* view, const RenderOptions& options, const PictureSettings& picture,
                  int frame, const std::string& povPicture, HeldPipes* pipes) {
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
    if (OnePerRun(options, output)) continue;
    const std::string povFramePicture =
        options.frames > 0 && !povPicture.empty() ? FrameName(povPicture, frame) : povPicture;
    if (!WriteOutput(view, output.format, names[i], WritePathOf(options, output, frame), picture,
                     pixels.data(), povFramePicture)) {
      return false;
    }
    pipes->Release(names[i]);
  }
  return true;
}

// Tells which files the frame wrote, an OBJ file's material library among them.
void ShowProgress(int frame, const RenderOptions& options) {
  std::string line =
      "frame " + std::to_string(frame + 1) + " of " + std::to_string(options.frames) + ":";
  for (const OutputFile& file : FilesOf(options)) {
    if (file.perFrame) line += " " + file.NameIn(frame);
  }
  std::fprintf(stderr, "%s\n", Printable(line).c_str());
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
// key of its animation, whatever part of the frames the run writes. The figure is left as
// it was found, so the frames that follow are drawn exactly as without this file. A
// turntable holds its pose, so its glTF file is that still pose, for a viewer to turn round.
bool WriteGltfCycle(FigureView* figure, const RenderOptions& options, bool terminal) {
  for (const RenderOutput& output : options.outputs) {
    if (!OnePerRun(options, output)) continue;
    const FigureState state(figure);
    std::vector<CapturedScene> keys;
    for (int frame = 0; frame < (options.turntable ? 1 : options.frames); frame++) {
      if (!options.turntable) {
        ModelerApplication::Get()->SetValue(Animation,
                                            static_cast<double>(frame) / (options.frames - 1));
      }
      keys.push_back(CaptureScene(figure));
    }
    state.Restore();
    if (!WriteGltfFile(WritePathOf(options, output, 0).c_str(), FigureNodes, FigureNodeCount, keys,
                       QuadricDivisions())) {
      TellCannotWrite(output.path, errno);
      return false;
    }
    if (terminal) {
      const std::string line = options.turntable ? "still pose: " + ShownName(output.path)
                                                 : "cycle of " + std::to_string(options.frames) +
                                                       " frames: " + ShownName(output.path);
      std::fprintf(stderr, "%s\n", Printable(line).c_str());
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
  // What a scene's own command writes must not be any file of this request.
  std::string povPicture;
  for (std::size_t i = 0; i < options.outputs.size(); i++) {
    if (options.outputs[i].format == OutputFormat::Pov) povPicture = PovPicturePattern(options, i);
  }
  if (options.frames == 0)
    return WriteOutputs(view, options, picture, 0, povPicture, &pipes) ? RenderDone : RenderFailed;

  // After a load the modeler redraws the view, and that draw runs the animation cycle when
  // the pose's Animation value is new; the frames follow on from it as from the window.
  if (!options.posePath.empty()) view->draw();
  const bool terminal = isatty(STDERR_FILENO);
  if (!WriteGltfCycle(model.figure(), options, terminal)) return RenderFailed;
  const float startAzimuth = view->camera->azimuth;
  // A frame needs none of the frames before it: the cycle sets the nine joints it drives from
  // the frame's Animation value alone (or set them for that value in the draw above), and
  // leaves the others as the pose has them; a turntable's camera turns from where it started.
  // So a run may start at any frame and still write there what the whole run writes.
  bool perFrame = false;
  for (const RenderOutput& output : options.outputs) perFrame |= !OnePerRun(options, output);
  for (int frame = options.first; perFrame && frame <= options.last; frame++) {
    if (options.turntable) {
      TurnCamera(view->camera, startAzimuth, frame, options.frames);
    } else {
      ModelerApplication::Get()->SetValue(Animation,
                                          static_cast<double>(frame) / (options.frames - 1));
    }
    if (!WriteOutputs(view, options, picture, frame, povPicture, &pipes)) return RenderFailed;
    if (terminal) ShowProgress(frame, options);
  }
  return RenderDone;
}
