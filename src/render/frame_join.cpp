#include "render/frame_join.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formats/png_reader.h"
#include "formats/video_writer.h"
#include "render/frame_name.h"
#include "render/render_job.h"
#include "render/render_message.h"

namespace {

// A frame's header is read before its pixels, and may claim any size up to 2^31 - 1: a bound
// well past 8K keeps a damaged or foreign file from asking for memory the size of a disk.
const int FrameSizeLimit = 16384;

}  // namespace

int RunJoin(const RenderOptions& options) {
  const std::string& video = options.outputs[0].path;
  // However the names are spelt, the video must not be saved over one of its own frames.
  struct stat videoStatus;
  const bool videoExists = stat(video.c_str(), &videoStatus) == 0;
  // All the parts must have finished: a frame left out would shift every one after it.
  for (int frame = 0; frame < options.frames; frame++) {
    const std::string name = FrameName(options.joinPattern, frame);
    struct stat status;
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      Tell("cannot join " + video + ": frame " + std::to_string(frame) + " (" + name +
           ") is missing; run the parts that draw it first");
      return RenderImpossible;
    }
    if (videoExists && status.st_dev == videoStatus.st_dev && status.st_ino == videoStatus.st_ino) {
      Tell("--join's frames and --video cannot be one file");
      return RenderImpossible;
    }
  }
  int width = 0;
  int height = 0;
  std::string problem;
  const std::string first = FrameName(options.joinPattern, 0);
  if (!ReadPngSize(first, &width, &height, &problem)) {
    Tell("cannot join " + video + ": cannot read " + first + ": " + problem);
    return RenderImpossible;
  }
  if (width > FrameSizeLimit || height > FrameSizeLimit) {
    Tell("cannot join " + video + ": " + first + " is a picture of " + std::to_string(width) + "x" +
         std::to_string(height) + ", larger than the " + std::to_string(FrameSizeLimit) +
         " pixels a side a joined frame may be");
    return RenderImpossible;
  }
  VideoFormat format = VideoFormat::Mp4;
  VideoFormatOfName(video, &format);
  VideoWriter writer;
  if (!writer.Open(video.c_str(), format, width, height, options.fps)) {
    Tell("cannot write " + video + ": " + writer.reason());
    return RenderImpossible;
  }
  PngPicture picture;
  for (int frame = 0; frame < options.frames; frame++) {
    const std::string name = FrameName(options.joinPattern, frame);
    if (!ReadPngFile(name, width, height, &picture, &problem)) {
      Tell("cannot join " + video + ": cannot read " + name + ": " + problem);
      return RenderFailed;
    }
    if (!writer.AddFrame(picture.rgb.data(), RowOrder::TopDown)) {
      Tell("cannot write " + video + ": " + writer.reason());
      return RenderFailed;
    }
  }
  if (!writer.Finish()) {
    Tell("cannot write " + video + ": " + writer.reason());
    return RenderFailed;
  }
  if (isatty(STDERR_FILENO)) {
    const std::string line =
        "video of " + std::to_string(writer.frameCount()) + " frames: " + video;
    std::fprintf(stderr, "%s\n", Printable(line).c_str());
  }
  return RenderDone;
}
