// Video files: the name's format, what each format can take, and the file itself, saved as
// every file is; the encoding is the video module's (video_encoder.h).
#include "formats/video_writer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/video_module.h"
#include "saving/paths.h"

bool VideoFormatOfName(const std::string& path, VideoFormat* format) {
  struct Extension {
    const char* text;
    VideoFormat format;
  };
  // clang-format off
  static const Extension extensions[] = {
      {".mp4",  VideoFormat::Mp4},
      {".webm", VideoFormat::WebM},
      {".gif",  VideoFormat::Gif},
  };
  // clang-format on
  // The extension of the name's last part, which must hold more than the extension.
  const std::string name = LastPartOf(path);
  for (const Extension& extension : extensions) {
    const std::size_t length = std::strlen(extension.text);
    if (name.size() > length &&
        strcasecmp(name.c_str() + name.size() - length, extension.text) == 0) {
      *format = extension.format;
      return true;
    }
  }
  return false;
}

// The checks run from general to particular and the first that fails gives the clause. At 60
// frames a second an 800x600 MP4 passes and a GIF of the same size does not.
std::string VideoRequestProblem(VideoFormat format, int width, int height, int fps) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1) return "a video needs a size of at least 1x1, not " + size;
  if (fps < 1 || fps > VideoFpsLimit) {
    return "a video plays at 1 to " + std::to_string(VideoFpsLimit) + " frames a second, not " +
           std::to_string(fps);
  }
  switch (format) {
    case VideoFormat::Mp4:
      // yuv420p halves the colour in each direction, which H.264 needs whole.
      if (width % 2 != 0 || height % 2 != 0) {
        return "an MP4 needs an even width and height, not " + size;
      }
      break;
    case VideoFormat::WebM:
      break;
    case VideoFormat::Gif:
      if (fps > GifFpsLimit) {
        return "a GIF plays at most " + std::to_string(GifFpsLimit) +
               " frames a second, its delays being whole hundredths of a second of at least 2, "
               "not " +
               std::to_string(fps);
      }
      // A GIF stores its width and height in 16 bits each.
      if (width > 65535 || height > 65535) {
        return "a GIF is at most 65535 pixels wide and high, not " + size;
      }
      break;
  }
  return "";
}

std::uint64_t GifKeptBytes(int frames, int width, int height) {
  return static_cast<std::uint64_t>(frames) * width * height * 3 / 16;
}

VideoWriter::VideoWriter()
    : output_{this, Write, Seek, Size, Read, -1},
      module_(nullptr),
      encoder_(nullptr),
      width_(0),
      height_(0),
      frames_(0),
      error_(0) {}

VideoWriter::~VideoWriter() {
  Abandon();
}

// Later failures leave error_ and reason_ alone until Open clears them. The file's error is read
// before Abandon drops the file.
bool VideoWriter::Fail(int code, const std::string& what) {
  if (error_ == 0) {
    // A write that failed tells why better than whatever came of it.
    const int written = file_.error();
    error_ = written ? written : code;
    reason_ = written || what.empty() ? std::strerror(error_) : what;
  }
  Abandon();
  return false;
}

// Needs an open encoder. The code and the text are both taken, the text copied into a string,
// before Fail closes the encoder they come from.
bool VideoWriter::FailEncoding() {
  return Fail(module_->error(encoder_), module_->reason(encoder_));
}

// A short write counts as a failure, never as a smaller size. Bytes the stream still buffers can
// fail later, at a flush in Seek, Size or Read.
int VideoWriter::Write(void* self, const uint8_t* data, int size) {
  VideoWriter* writer = static_cast<VideoWriter*>(self);
  FILE* stream = writer->file_.Stream();
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), stream) ==
      static_cast<std::size_t>(size)) {
    return size;
  }
  return -(writer->file_.error() ? writer->file_.error() : EIO);
}

int64_t VideoWriter::Seek(void* self, int64_t offset, int whence) {
  VideoWriter* writer = static_cast<VideoWriter*>(self);
  // What the stream holds goes out at the offset it was written for, before the offset moves.
  if (std::fflush(writer->file_.Stream()) != 0) {
    return -(writer->file_.error() ? writer->file_.error() : EIO);
  }
  // With the stream flushed, moving the descriptor's offset also decides where the next fwrite
  // lands.
  const off_t at = lseek(writer->file_.Descriptor(), offset, whence);
  return at < 0 ? -errno : at;
}

int64_t VideoWriter::Size(void* self) {
  VideoWriter* writer = static_cast<VideoWriter*>(self);
  // fstat knows nothing of bytes still held in the stream.
  if (std::fflush(writer->file_.Stream()) != 0) {
    return -(writer->file_.error() ? writer->file_.error() : EIO);
  }
  struct stat status;
  return fstat(writer->file_.Descriptor(), &status) == 0 ? status.st_size : -errno;
}

int VideoWriter::Read(void* self, int64_t position, uint8_t* data, int size) {
  VideoWriter* writer = static_cast<VideoWriter*>(self);
  // What was written reaches the file before it is read back.
  if (std::fflush(writer->file_.Stream()) != 0) {
    return -(writer->file_.error() ? writer->file_.error() : EIO);
  }
  for (;;) {
    // pread leaves the descriptor's offset alone, so writing goes on where it stopped.
    const ssize_t got = pread(writer->file_.Descriptor(), data, static_cast<std::size_t>(size),
                              static_cast<off_t>(position));
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -errno;
  }
}

bool VideoWriter::Open(const char* path, VideoFormat format, int width, int height, int fps) {
  Abandon();
  error_ = 0;
  reason_.clear();
  frames_ = 0;
  const std::string problem = VideoRequestProblem(format, width, height, fps);
  if (!problem.empty()) return Fail(EINVAL, problem);
  std::string missing;
  module_ = VideoEncoderModule(&missing);
  if (!module_) return Fail(ENOSYS, missing);
  if (!file_.Open(path)) return Fail(file_.error());
  if (file_.Descriptor() < 0) {
    return Fail(ESPIPE,
                "a video goes back over what it wrote, so it needs a file, not a pipe or a "
                "device");
  }
  // A GIF keeps its frames beside its temporary file, in the folder a link leads to, where the
  // check before drawing looked for room.
  output_.keepFolder = fcntl(file_.Folder(), F_DUPFD_CLOEXEC, 0);
  if (output_.keepFolder < 0) return Fail(errno);
  width_ = width;
  height_ = height;
  encoder_ = module_->open(&output_, static_cast<int>(format), width, height, fps);
  if (!encoder_) return Fail(ENOMEM);
  if (module_->error(encoder_) != 0) return FailEncoding();
  return true;
}

bool VideoWriter::AddFrame(const unsigned char* rgb, RowOrder rows) {
  // After a failure this gives the first errno again, its reason kept; before Open or after Finish
  // it is EINVAL.
  if (!encoder_) return Fail(error_ ? error_ : EINVAL);
  const std::ptrdiff_t rowBytes = 3 * static_cast<std::ptrdiff_t>(width_);
  // The top row, and the step to the next row down.
  const unsigned char* top = rows == RowOrder::TopDown ? rgb : rgb + (height_ - 1) * rowBytes;
  // For 4x3 pixels bottom up, rowBytes is 12, top is rgb + 24 and step is -12, so the rows are
  // read at 24, 12 and 0.
  const std::ptrdiff_t step = rows == RowOrder::TopDown ? rowBytes : -rowBytes;
  if (module_->add(encoder_, top, step) != 0) return FailEncoding();
  frames_++;
  return true;
}

bool VideoWriter::Finish() {
  if (!encoder_) return Fail(error_ ? error_ : EINVAL);
  if (module_->finish(encoder_) != 0) return FailEncoding();
  module_->close(encoder_);
  encoder_ = nullptr;
  close(output_.keepFolder);
  output_.keepFolder = -1;
  if (!file_.Commit()) return Fail(file_.error());
  return true;
}

void VideoWriter::Abandon() {
  if (encoder_) module_->close(encoder_);
  encoder_ = nullptr;
  if (output_.keepFolder >= 0) close(output_.keepFolder);
  output_.keepFolder = -1;
  file_.Abandon();
}
