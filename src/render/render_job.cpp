#include "render/render_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/draw_settings.h"
#include "draw/scene_sink.h"
#include "figure/figure_nodes.h"
#include "figure/figure_scene.h"
#include "formats/bmp_writer.h"
#include "formats/gltf_writer.h"
#include "formats/joints_file.h"
#include "formats/obj_writer.h"
#include "formats/png_writer.h"
#include "formats/position_file.h"
#include "formats/pov_scene.h"
#include "formats/ray_scene.h"
#include "formats/video_writer.h"
#include "render/frame_join.h"
#include "render/key_poses.h"
#include "render/offscreen_context.h"
#include "render/output_check.h"
#include "render/output_plan.h"
#include "render/picture_joints.h"
#include "render/pose_input.h"
#include "render/pov_picture.h"
#include "render/render_message.h"
#include "render/render_picture.h"

namespace {

// What the writers are handed for standard output: the name of its open descriptor.
const char StandardOutputPath[] = "/dev/stdout";

void TellCannotWrite(const std::string& name, int error) {
  Tell("cannot write " + ShownName(name) + ": " + std::strerror(error));
}

// Where a file named name is written.
std::string WritePath(const std::string& name) {
  return name == StandardStream ? StandardOutputPath : name;
}

// The picture that the command in the header of each --pov file of the plan writes, at the
// file's index; an empty name for the plan's other files.
using PovPictures = std::vector<PlannedFile>;

// The name of the picture of frame frame that a joints file refers to: the plan's first PNG
// or BMP file, or none.
std::string FramePicture(const std::vector<PlannedFile>& plan, int frame) {
  for (const PlannedFile& file : plan) {
    if (file.format == OutputFormat::Png || file.format == OutputFormat::Bmp) {
      return file.IsStandardOutput() ? std::string() : file.NameIn(frame);
    }
  }
  return std::string();
}

// Writes the file plan[file] of frame frame from the scene in its state now: a picture from
// the pixels its caller drew, a scene from a draw of its own through its sink. Tells what
// failed, an OBJ file's material library among them.
bool WriteFile(FigureScene* scene, const std::vector<PlannedFile>& plan, std::size_t file,
               int frame, const PictureSettings& picture, const unsigned char* pixels,
               const PovPictures& povPictures) {
  const PlannedFile& planned = plan[file];
  const std::string name = planned.NameIn(frame);
  const std::string path = WritePath(name);
  const int width = scene->width();
  const int height = scene->height();
  bool written = false;
  std::string failed = name;
  switch (planned.format) {
    case OutputFormat::Bmp:
      written = WriteBmpFile(path.c_str(), width, height, pixels);
      break;
    case OutputFormat::Png:
      written = picture.alpha ? WritePngRgbaFile(path.c_str(), width, height, pixels)
                              : WritePngFile(path.c_str(), width, height, pixels);
      break;
    case OutputFormat::Ray:
      if (BeginRayScene(path.c_str())) {
        scene->Draw();
        written = EndRayScene();
      }
      break;
    case OutputFormat::Pov: {
      PovScene pov;
      {
        const SceneSinkScope sink(&pov);
        scene->Draw();
      }
      written = pov.Write(path.c_str(), povPictures[file].NameIn(frame));
      break;
    }
    case OutputFormat::Gltf:
      written = WriteGltfFile(path.c_str(), FigureNodes, FigureNodeCount, scene->Capture(),
                              QuadricDivisions());
      break;
    case OutputFormat::Obj: {
      const std::string library = CompanionOf(plan, file)->NameIn(frame);
      written = WriteObjFiles(path, library, FigureNodes, FigureNodeCount, scene->Capture(),
                              QuadricDivisions(), &failed);
      if (failed == path) failed = name;
      break;
    }
    case OutputFormat::Video:
      // Takes the frames' pictures as they are drawn (RunVideo), never one file of its own.
      errno = EINVAL;
      break;
    case OutputFormat::Joints:
      written = WriteJointsFile(path.c_str(), width, height,
                                {{frame, FramePicture(plan, frame), JointsInPicture(scene)}});
      break;
  }
  if (!written) TellCannotWrite(failed, errno);
  return written;
}

bool IsFile(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether every file the plan writes in frame frame exists. A save puts a file in place whole,
// so a file that exists holds all of its frame.
bool FrameWritten(const std::vector<PlannedFile>& plan, int frame) {
  return std::all_of(plan.begin(), plan.end(), [frame](const PlannedFile& file) {
    return !file.perFrame || IsFile(file.NameIn(frame));
  });
}

// The frames of the run already written, by number from the first, for --skip-existing; told
// in one line, also to a log, so that a task run again shows what it left out.
std::vector<bool> FramesToSkip(const RenderOptions& options, const std::vector<PlannedFile>& plan) {
  std::vector<bool> skip(static_cast<std::size_t>(options.last - options.first + 1), false);
  if (!options.skipExisting) return skip;
  int skipped = 0;
  for (int frame = options.first; frame <= options.last; frame++) {
    if (FrameWritten(plan, frame)) {
      skip[static_cast<std::size_t>(frame - options.first)] = true;
      skipped++;
    }
  }
  std::fprintf(stderr, "skipped %d of %zu frames\n", skipped, skip.size());
  std::fflush(stderr);
  return skip;
}

// The videos of a run, each open from before the first frame until after the last: a file of
// the whole run that takes each frame's picture as it is drawn.
struct RunVideo {
  std::size_t file;  // in the plan
  std::unique_ptr<VideoWriter> writer;
};

bool IsVideo(const PlannedFile& file) {
  return InfoOf(file.format).picture && InfoOf(file.format).wholeRun;
}

// Writes the files of the plan made in every frame (perFrame) or the files of a run without
// frames, for frame number frame, each as the modeler's File command would: every picture
// from one draw, each scene from a draw of its own; and adds the frame's picture to each
// video. The pipes held for them are let go once they are written.
bool WriteFiles(FigureScene* scene, const std::vector<PlannedFile>& plan,
                const PovPictures& povPictures, const PictureSettings& picture, int frame,
                bool perFrame, HeldPipes* pipes, std::vector<RunVideo>* videos = nullptr) {
  std::vector<unsigned char> pixels;
  bool pictured = videos && !videos->empty();
  for (const PlannedFile& file : plan) {
    pictured = pictured || (file.perFrame == perFrame && InfoOf(file.format).picture);
  }
  if (pictured) {
    pixels.resize(PictureBytes(picture));
    DrawPicture(scene, picture, pixels.data());
  }
  for (std::size_t file = 0; file < plan.size(); file++) {
    if (plan[file].perFrame != perFrame || plan[file].companion || IsVideo(plan[file])) continue;
    if (!WriteFile(scene, plan, file, frame, picture, pixels.data(), povPictures)) return false;
    pipes->Release(plan[file].NameIn(frame));
  }
  if (!videos) return true;
  for (RunVideo& video : *videos) {
    if (!video.writer->AddFrame(pixels.data(), RowOrder::BottomUp)) {
      Tell("cannot write " + plan[video.file].name + ": " + video.writer->reason());
      return false;
    }
  }
  return true;
}

// Tells which files the frame wrote, an OBJ file's material library among them.
void ShowProgress(int frame, int frames, const std::vector<PlannedFile>& plan) {
  std::string line = "frame " + std::to_string(frame + 1) + " of " + std::to_string(frames) + ":";
  for (const PlannedFile& file : plan) {
    if (file.perFrame || IsVideo(file)) line += " " + file.NameIn(frame);
  }
  std::fprintf(stderr, "%s\n", Printable(line).c_str());
  std::fflush(stderr);
}

// How a run's frames differ: the cycle's Animation value, a turntable's camera, or a pose
// tweened from keys.
struct RunFrames {
  const RenderOptions* options;
  // Where a turntable's camera starts.
  float startAzimuth = 0;
  // The keys' numbers at their frames; empty without keys.
  std::vector<TweenKey> keys;
  // Each frame's own pose; empty but for a run handed its poses.
  const std::vector<Pose>* poses = nullptr;

  // Sets scene to frame number frame: the Animation value of the cycle; the camera a
  // turntable's part of a whole turn further on from where it started; or, with keys, the
  // scene --pose would draw from a position file of the frame's numbers, as if the run had
  // just started, so that no frame depends on another.
  void Set(int frame, FigureScene* scene) const {
    if (poses && !poses->empty()) {
      *scene = FigureScene(scene->width(), scene->height());
      scene->pose = (*poses)[static_cast<std::size_t>(frame)];
    } else if (!keys.empty()) {
      *scene = FigureScene(scene->width(), scene->height());
      scene->pose = KeyedPose(keys, options->interpolation, frame);
    } else if (options->turntable) {
      const double turn = 6.283185307179586 * frame / options->frames;
      scene->pose.camera.azimuth = static_cast<float>(startAzimuth + turn);
    } else {
      scene->pose.controls[Animation] = static_cast<double>(frame) / (options->frames - 1);
    }
  }
};

// The samples of a run's glTF file: frame after frame, each drawn as the run draws it, or the
// one still pose of a turntable. Drawn on a copy of the scene, so the frames that follow are
// drawn exactly as without the file.
class RunSamples : public KeyScenes {
 public:
  RunSamples(const FigureScene& scene, const RunFrames& frames) : scene_(scene), frames_(frames) {}
  int Count() const override { return frames_.options->turntable ? 1 : frames_.options->frames; }
  // A frame needs none before it (see RunRender), so one drawn again comes out the same.
  CapturedScene Draw(int key) override {
    if (!frames_.options->turntable) frames_.Set(key, &scene_);
    return scene_.Capture();
  }

 private:
  FigureScene scene_;
  const RunFrames& frames_;
};

// Writes the files that hold a whole run of frames as scenes (a glTF file): every frame, drawn
// as the run draws it, is one sample of its animation, whatever part of the frames the run
// writes. A turntable holds its pose, so its glTF file is that still pose, for a viewer to turn
// round.
bool WriteWholeRun(const FigureScene& scene, const RunFrames& frames,
                   const std::vector<PlannedFile>& plan, bool terminal) {
  const RenderOptions& options = *frames.options;
  const bool keyed = !frames.keys.empty();
  // Every part would write the same file: the first part alone does.
  if (options.partGiven && options.part > 0) return true;
  for (const PlannedFile& file : plan) {
    if (file.format != OutputFormat::Gltf) continue;
    if (options.skipExisting && IsFile(file.name)) continue;
    RunSamples samples(scene, frames);
    const GltfAnimation animation = {keyed ? "keys" : CycleAnimation.name, options.fps};
    if (!WriteGltfFile(WritePath(file.name).c_str(), FigureNodes, FigureNodeCount, &samples,
                       QuadricDivisions(), animation)) {
      TellCannotWrite(file.name, errno);
      return false;
    }
    if (terminal) {
      const std::string run = options.turntable ? "still pose: "
                              : keyed ? "keys over " + std::to_string(options.frames) + " frames: "
                                      : "cycle of " + std::to_string(options.frames) + " frames: ";
      std::fprintf(stderr, "%s\n", Printable(run + ShownName(file.name)).c_str());
      std::fflush(stderr);
    }
  }
  return true;
}

// Opens the run's videos before anything is drawn or written. False, after telling why, when
// one cannot be made: its module missing, or its file refused.
bool OpenVideos(const RenderOptions& options, const std::vector<PlannedFile>& plan,
                std::vector<RunVideo>* videos) {
  for (std::size_t file = 0; file < plan.size(); file++) {
    if (!IsVideo(plan[file])) continue;
    VideoFormat format = VideoFormat::Mp4;
    VideoFormatOfName(plan[file].name, &format);
    RunVideo video{file, std::make_unique<VideoWriter>()};
    if (!video.writer->Open(plan[file].name.c_str(), format, options.width, options.height,
                            options.fps)) {
      Tell("cannot write " + plan[file].name + ": " + video.writer->reason());
      return false;
    }
    videos->push_back(std::move(video));
  }
  return true;
}

// Puts each video in place once its last frame is in.
bool FinishVideos(const std::vector<PlannedFile>& plan, std::vector<RunVideo>* videos,
                  bool terminal) {
  for (RunVideo& video : *videos) {
    const std::string& name = plan[video.file].name;
    if (!video.writer->Finish()) {
      Tell("cannot write " + name + ": " + video.writer->reason());
      return false;
    }
    if (terminal) {
      const std::string line =
          "video of " + std::to_string(video.writer->frameCount()) + " frames: " + name;
      std::fprintf(stderr, "%s\n", Printable(line).c_str());
      std::fflush(stderr);
    }
  }
  return true;
}

}  // namespace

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

FigureScene StartScene(const RenderOptions& options) {
  SelectQuality(options.quality);
  FigureScene scene(options.width, options.height);
  // The modeler's window draws its first frame in Normal, before anything can be picked,
  // and Flat Shaded and Wireframe light the figure with the GL material that Normal drawing
  // left behind. So that frame is drawn here too.
  SelectDrawMode(Normal);
  if (options.mode != Normal) scene.Draw();
  SelectDrawMode(options.mode);
  return scene;
}

namespace {

// Puts --camera's numbers into the pose as a position file's first line would, the spare
// number kept.
void ApplyCameraOption(const float numbers[6], Pose* pose) {
  PositionRecord record;
  record.camera[0] = numbers[0];
  record.camera[1] = numbers[1];
  record.camera[2] = numbers[2];
  record.camera[3] = pose->camera.spare;
  for (int i = 3; i < 6; i++) record.camera[i + 1] = numbers[i];
  ApplyPositionRecord(record, pose);
}

}  // namespace

int RunRender(const RenderOptions& options) {
  if (!options.joinPattern.empty()) return RunJoin(options);
  if (options.frames > 0 && options.first > options.last) {
    // More parts than frames: this one has none, and succeeds, so that a step that waits for
    // every part still runs.
    std::fprintf(stderr, "part %d/%d holds none of the %d frames: nothing to write\n", options.part,
                 options.parts, options.frames);
    return RenderDone;
  }
  OffscreenContext context;
  return RunRenderIn(&context, options, RunInput());
}

int RunRenderIn(OffscreenContext* context, const RenderOptions& options, const RunInput& input) {
  std::string problem;
  switch (OpenContext(context, options, &problem)) {
    case OffscreenContext::Result::Ready:
      break;
    case OffscreenContext::Result::TooLarge:
      Tell(problem);
      return RenderImpossible;
    case OffscreenContext::Result::Unavailable:
      Tell(problem);
      return RenderFailed;
  }

  FigureScene scene = StartScene(options);
  if (input.pose) {
    scene.pose = *input.pose;
  } else if (!options.posePath.empty()) {
    PositionRecord pose;
    if (!ReadPose(options.posePath, FigureControlCount, &pose, &problem)) {
      Tell(problem);
      return RenderImpossible;
    }
    // As Open Position File applies it; the redraw that asks for is the first draw below.
    ApplyPositionRecord(pose, &scene.pose);
  }
  if (options.cameraGiven) ApplyCameraOption(options.camera, &scene.pose);
  RunFrames frames;
  frames.options = &options;
  frames.poses = &input.framePoses;
  for (std::size_t k = 0; k < options.keys.size(); k++) {
    PositionRecord key;
    if (!ReadPose(options.keys[k].file, FigureControlCount, &key, &problem)) {
      Tell(problem);
      return RenderImpossible;
    }
    frames.keys.push_back(
        {options.keyFrames[k], KeyNumbers(key, options.cameraGiven ? options.camera : nullptr)});
  }
  const std::vector<PlannedFile> plan = PlanFiles(options);
  HeldPipes pipes;
  const bool terminal = input.showProgress && isatty(STDERR_FILENO);
  if (!CheckOutputs(options, plan, &pipes, &problem, terminal)) {
    Tell(problem);
    return RenderImpossible;
  }
  std::vector<RunVideo> videos;
  if (!OpenVideos(options, plan, &videos)) return RenderImpossible;
  // A run of many scenes says once, not in every frame, that their format is unfinished.
  WarnOfRayScenesOnce();

  const PictureSettings picture = PictureOf(options, *context);
  // What a scene's own command writes must be no file of this request.
  PovPictures povPictures(plan.size());
  std::vector<std::string> inputs;
  if (!options.posePath.empty()) inputs.push_back(options.posePath);
  for (const KeyArgument& key : options.keys) inputs.push_back(key.file);
  for (std::size_t file = 0; file < plan.size(); file++) {
    if (plan[file].format == OutputFormat::Pov) {
      povPictures[file] = PovPictureOf(plan, file, options.first, options.last, inputs);
    }
  }
  if (options.frames == 0) {
    return WriteFiles(&scene, plan, povPictures, picture, 0, false, &pipes) ? RenderDone
                                                                            : RenderFailed;
  }

  // After a load the modeler redraws the view, and that draw runs the animation cycle when
  // the pose's Animation value is new; the frames follow on from it as from the window.
  if (!options.posePath.empty() || input.pose) scene.Draw();
  if (!WriteWholeRun(scene, frames, plan, terminal)) return RenderFailed;
  frames.startAzimuth = scene.pose.camera.azimuth;
  // A frame needs none of the frames before it: the cycle sets the nine joints it drives from
  // the frame's Animation value alone (or set them for that value in the draw above), and
  // leaves the others as the pose has them; a turntable's camera turns from where it started;
  // a keyed frame starts afresh. So a run may start at any frame and still write there what
  // the whole run writes.
  const auto jointsFile = std::find_if(plan.begin(), plan.end(), [](const PlannedFile& file) {
    return file.format == OutputFormat::Joints;
  });
  std::vector<JointsRecord> joints;
  const bool perFrame =
      !videos.empty() || jointsFile != plan.end() ||
      std::any_of(plan.begin(), plan.end(), [](const PlannedFile& file) { return file.perFrame; });
  const std::vector<bool> skip = FramesToSkip(options, plan);
  for (int frame = options.first; perFrame && frame <= options.last; frame++) {
    if (input.stopped && input.stopped()) return RenderFailed;
    if (skip[static_cast<std::size_t>(frame - options.first)]) continue;
    frames.Set(frame, &scene);
    if (!WriteFiles(&scene, plan, povPictures, picture, frame, true, &pipes, &videos)) {
      return RenderFailed;
    }
    if (jointsFile != plan.end()) {
      joints.push_back({frame, FramePicture(plan, frame), JointsInPicture(&scene)});
    }
    if (terminal) ShowProgress(frame, options.frames, plan);
  }
  if (!FinishVideos(plan, &videos, terminal)) return RenderFailed;
  if (jointsFile != plan.end() && !WriteJointsFile(WritePath(jointsFile->name).c_str(),
                                                   options.width, options.height, joints)) {
    TellCannotWrite(jointsFile->name, errno);
    return RenderFailed;
  }
  return RenderDone;
}
