// Writes a run of pictures as a video file through FFmpeg's libraries: H.264 in MP4, VP9 in
// WebM, or an animated GIF. Frames go to the encoder one at a time, in memory, and the file
// is saved as every file is (atomic_file.h).
#pragma once

#include <stdint.h>

#include <cstdint>
#include <string>

#include "saving/atomic_file.h"
#include "video/video_encoder.h"
#include "video/video_format.h"

// The frame rates a video takes: whole frames a second from 1 to this.
const int VideoFpsLimit = 1000;
// A GIF's delays are in hundredths of a second, and players stretch those under 2 to a
// tenth: 50 frames a second is the most a GIF plays.
const int GifFpsLimit = 50;

// The format a file name asks for by its extension, in any case: ".mp4", ".webm" or ".gif".
// False when it ends in none of these.
bool VideoFormatOfName(const std::string& path, VideoFormat* format);

// Why a video of this format cannot be made at this size and rate, as a clause to follow the
// file's name ("an MP4 needs an even width and height, not 801x600"), or empty when it can.
std::string VideoRequestProblem(VideoFormat format, int width, int height, int fps);

// What a GIF of frames frames of width by height pixels needs on the disk of its folder
// while it is made: it keeps every frame, deflated, until the palette made from all of them
// is known (kept_frames.h). The figure on its ground deflates to some 2 to 4 % of its
// 3 bytes a pixel (32 to 50 KB a frame at 800x600, 1 MB at 4096x4096); a sixteenth of them is
// asked for, to spare.
std::uint64_t GifKeptBytes(int frames, int width, int height);

// How the rows of a frame's pixels are laid out.
enum class RowOrder {
  BottomUp,  // the bottom row first, as glReadPixels returns it and the BMP writer takes it
  TopDown,
};

// One video file being written. Open, then AddFrame for every frame in order, then Finish,
// which puts the file in place; a writer dropped or abandoned before Finish leaves the target
// as it was and no temporary file behind, as does any failure. The encoding is done by the
// video module (video_encoder.h), loaded at the first Open.
//
// Memory: an MP4 or a WebM holds only the frames the encoder looks ahead by, whatever the
// count of frames. A GIF's palette must see every frame before the first can be written, so
// its frames are kept until Finish, each deflated on its own (kept_frames.h): a drawn figure
// on a plain background shrinks to a few percent of its raw size. Finish then encodes them
// all, so for a GIF it takes longer than for the other two.
//
// FFmpeg's own log is silenced: failures come back as error() and reason(), for the caller to
// report in its own words.
class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();

  // Starts writing path, a regular file (new or to replace); the format and size are checked
  // first (VideoRequestProblem), and the encoder is opened, so that a request it refuses
  // fails here, before any frame is drawn. False on failure.
  bool Open(const char* path, VideoFormat format, int width, int height, int fps);
  // Adds the next frame: width * height pixels of three bytes (red, green, blue), rows of
  // width * 3 bytes with no gaps, in the given order. Only read. False on failure; the file
  // is then abandoned.
  bool AddFrame(const unsigned char* rgb, RowOrder rows);
  // Encodes what is left, finishes the file and puts it in place. A video needs at least one
  // frame. False on failure, with the target left as it was.
  bool Finish();
  // Drops the file being written; the target is left as it was.
  void Abandon();

  // The frames added so far.
  int frameCount() const { return frames_; }
  // The errno of the first failure, 0 if none: ENOSPC, EFBIG, EACCES and the like from the
  // file; EINVAL for a request VideoRequestProblem refuses or a call out of order; ESPIPE for
  // a target that is not a regular file, as a video goes back over what it wrote; ENOSYS when
  // the video module or an encoder is missing; EIO for another failure of FFmpeg's.
  int error() const { return error_; }
  // What failed, in one clause: the system's text for error(), or what FFmpeg refused.
  const std::string& reason() const { return reason_; }

 private:
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Records the first failure (the file's own, when a write failed) and abandons; false.
  bool Fail(int code, const std::string& what = "");
  bool FailEncoding();

  // The module's way to the file.
  static int Write(void* self, const uint8_t* data, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);
  static int64_t Size(void* self);
  static int Read(void* self, int64_t position, uint8_t* data, int size);

  AtomicFile file_;
  VideoOutput output_;
  const VideoEncoderFunctions* module_;
  VideoEncoder* encoder_;
  int width_;
  int height_;
  int frames_;
  int error_;
  std::string reason_;
};
