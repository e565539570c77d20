// Video files through FFmpeg's libraries, written into the atomic save's temporary file by
// an I/O context of our own, so that every byte goes the way every other file's bytes go.
#include "formats/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/atomic_file.h"
#include "formats/kept_frames.h"

namespace {

// x264's preset and quality. An MP4 must cost no more than its frames written as PNG files,
// in CPU seconds as in wall time. At 1920x1080 "ultrafast" takes some 30 percent less CPU
// than the PNG files, "superfast" about as much, and "veryfast" a third more: of what is
// left, converting the pixels to yuv420p is half. So "ultrafast": it gives up B-frames,
// CABAC and the deblocking filter, and its files are some four times those of "veryfast",
// still a fiftieth of the PNG files. Quality 20: the colour halved to yuv420p is what bounds
// a drawn picture's PSNR (some 41 dB on the figure at any quality from 18 to 23), and
// a lower number keeps blocks off the moving figure where no deblocking smooths them.
const char H264Preset[] = "ultrafast";
const char H264Quality[] = "20";
// libvpx's VP9: its realtime mode at its fastest setting that still keeps the picture, with
// rows coded in parallel; the default "good" mode is tens of times slower.
const char Vp9Deadline[] = "realtime";
const char Vp9Speed[] = "8";
const char Vp9Quality[] = "24";
// The GIF's palette and its use: 256 colours less one kept for the transparency that the
// GIF encoder uses for pixels unchanged since the last frame; error diffusion for smooth
// shading, redone only where a frame changed, so that still parts do not shimmer.
const char GifPalette[] = "max_colors=256:stats_mode=full";
const char GifDither[] = "dither=sierra2_4a:diff_mode=rectangle";

const int IoBufferSize = 1 << 16;

// Write callbacks take a const buffer from libavformat 61 on.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

// FFmpeg logs to the standard error stream by default; a program's messages are its own.
void SilenceFfmpeg() {
  av_log_set_level(AV_LOG_QUIET);
}

// Puts RGB rows, the first at first and each next step bytes on, into picture, whose pixels
// are FFmpeg's RGB32, the only form palettegen and paletteuse take: 0xAARRGGBB in the
// machine's own byte order.
void ToRgb32(const unsigned char* first, std::ptrdiff_t step, AVFrame* picture) {
  for (int y = 0; y < picture->height; y++) {
    const unsigned char* from = first + y * step;
    uint32_t* to = reinterpret_cast<uint32_t*>(picture->data[0] + y * picture->linesize[0]);
    for (int x = 0; x < picture->width; x++, from += 3) {
      to[x] = 0xff000000u | uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
    }
  }
}

// The GIF's time of frame index in hundredths of a second, rounded, so that the delays
// (the differences) keep the whole as near index / fps as hundredths allow.
int64_t GifTime(int64_t index, int fps) {
  return (200 * index + fps) / (2 * fps);
}

// A filter of name with args into graph; nullptr when it cannot be made.
AVFilterContext* MakeFilter(AVFilterGraph* graph, const char* name, const char* label,
                            const std::string& args) {
  AVFilterContext* filter = nullptr;
  const AVFilter* kind = avfilter_get_by_name(name);
  if (!kind) return nullptr;
  if (avfilter_graph_create_filter(&filter, kind, label, args.c_str(), nullptr, graph) < 0) {
    return nullptr;
  }
  return filter;
}

// A buffer source's arguments for frames of this size and pixel format, timed in hundredths.
std::string SourceArgs(int width, int height, AVPixelFormat format) {
  return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
         ":pix_fmt=" + av_get_pix_fmt_name(format) + ":time_base=1/100:pixel_aspect=1/1";
}

}  // namespace

struct VideoWriter::Encoder {
  VideoFormat format = VideoFormat::Mp4;
  int width = 0;
  int height = 0;
  int fps = 0;
  AtomicFile file;
  AVFormatContext* muxer = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  // The encoder's input: yuv420p for MP4 and WebM, converted by scaler; for a GIF, RGB32
  // for the palette filters.
  AVFrame* picture = nullptr;
  SwsContext* scaler = nullptr;
  // The GIF's palette, made by palettegen as frames arrive; only its histogram grows.
  AVFilterGraph* paletteGraph = nullptr;
  AVFilterContext* paletteSource = nullptr;
  AVFilterContext* paletteSink = nullptr;
  // The GIF's frames, until the palette is known, and room to restore one.
  std::unique_ptr<KeptFrames> kept;
  std::vector<unsigned char> restored;
  int frames = 0;
  bool open = false;
  int64_t readPosition = 0;  // of the read-back context the MP4's second pass uses
  int error = 0;
  std::string reason;

  ~Encoder() { Release(); }

  bool Open(const char* path);
  bool OpenEncoder();
  bool OpenPaletteGraph();
  bool AddFrame(const unsigned char* rgb, RowOrder rows);
  bool Encode(AVFrame* frame);
  bool EncodeGif();
  bool Finish();
  void Release();

  // Records the first failure, drops the file and everything FFmpeg holds; false.
  bool Fail(int code, const std::string& what = "");
  // A failure FFmpeg reported as status while doing what: a failed write of the file comes
  // back as its own errno, as every other file's does.
  bool FailAt(int status, const char* what);
  // The file's first failed write, or the I/O context's, as an errno; 0 if none.
  int WriteError() const;

  // libavformat's way to the file.
  static int WritePacket(void* self, WriteBuffer data, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);
  // The MP4 muxer's second pass reads back what it wrote, through this context over the
  // same temporary file's descriptor: no path is opened again.
  static int OpenReadBack(AVFormatContext* muxer, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
  static int CloseReadBack(AVFormatContext* muxer, AVIOContext* io);
  static int ReadPacket(void* self, uint8_t* data, int size);
  static int64_t SeekReadBack(void* self, int64_t offset, int whence);
};

bool VideoFormatOfName(const std::string& path, VideoFormat* format) {
  struct Extension {
    const char* text;
    VideoFormat format;
  };
  static const Extension extensions[] = {
      {".mp4", VideoFormat::Mp4}, {".webm", VideoFormat::WebM}, {".gif", VideoFormat::Gif}};
  // The extension of the name's last part, which must hold more than the extension.
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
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
      if (width > 65535 || height > 65535) {
        return "a GIF is at most 65535 pixels wide and high, not " + size;
      }
      break;
  }
  return "";
}

bool VideoWriter::Encoder::Fail(int code, const std::string& what) {
  if (error == 0) {
    error = code;
    reason = what.empty() ? std::strerror(code) : what;
  }
  Release();
  return false;
}

int VideoWriter::Encoder::WriteError() const {
  if (file.error() != 0) return file.error();
  if (muxer && muxer->pb && muxer->pb->error < 0) {
    const int code = AVUNERROR(muxer->pb->error);
    return code > 0 && code < 4096 ? code : EIO;
  }
  return 0;
}

bool VideoWriter::Encoder::FailAt(int status, const char* what) {
  if (const int written = WriteError()) return Fail(written);
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(status, text, sizeof text);
  const int code = AVUNERROR(status);
  return Fail(code > 0 && code < 4096 ? code : EIO, std::string(what) + ": " + text);
}

int VideoWriter::Encoder::WritePacket(void* self, WriteBuffer data, int size) {
  Encoder* encoder = static_cast<Encoder*>(self);
  FILE* stream = encoder->file.Stream();
  if (!stream) return AVERROR(EBADF);
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), stream) !=
      static_cast<std::size_t>(size)) {
    return AVERROR(encoder->file.error() ? encoder->file.error() : EIO);
  }
  return size;
}

int64_t VideoWriter::Encoder::Seek(void* self, int64_t offset, int whence) {
  Encoder* encoder = static_cast<Encoder*>(self);
  FILE* stream = encoder->file.Stream();
  const int fd = encoder->file.Descriptor();
  if (!stream || fd < 0) return AVERROR(ESPIPE);
  // What the stream holds goes out at the offset it was written for, before the offset moves.
  if (std::fflush(stream) != 0) return AVERROR(encoder->file.error() ? encoder->file.error() : EIO);
  if (whence == AVSEEK_SIZE) {
    struct stat status;
    return fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
  }
  const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

int VideoWriter::Encoder::OpenReadBack(AVFormatContext* muxer, AVIOContext** io, const char*,
                                       int flags, AVDictionary**) {
  Encoder* encoder = static_cast<Encoder*>(muxer->opaque);
  if ((flags & AVIO_FLAG_WRITE) || encoder->file.Descriptor() < 0) return AVERROR(EPERM);
  if (std::fflush(encoder->file.Stream()) != 0) {
    return AVERROR(encoder->file.error() ? encoder->file.error() : EIO);
  }
  unsigned char* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (!buffer) return AVERROR(ENOMEM);
  encoder->readPosition = 0;
  *io = avio_alloc_context(buffer, IoBufferSize, 0, encoder, ReadPacket, nullptr, SeekReadBack);
  if (!*io) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  return 0;
}

int VideoWriter::Encoder::CloseReadBack(AVFormatContext*, AVIOContext* io) {
  av_freep(&io->buffer);
  avio_context_free(&io);
  return 0;
}

int VideoWriter::Encoder::ReadPacket(void* self, uint8_t* data, int size) {
  Encoder* encoder = static_cast<Encoder*>(self);
  // The second pass writes only over what it has read; whatever it wrote reaches the file
  // before the next read all the same, so the reads see the file as it stands.
  if (std::fflush(encoder->file.Stream()) != 0) {
    return AVERROR(encoder->file.error() ? encoder->file.error() : EIO);
  }
  for (;;) {
    const ssize_t got = pread(encoder->file.Descriptor(), data, static_cast<std::size_t>(size),
                              encoder->readPosition);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    encoder->readPosition += got;
    return static_cast<int>(got);
  }
}

int64_t VideoWriter::Encoder::SeekReadBack(void* self, int64_t offset, int whence) {
  Encoder* encoder = static_cast<Encoder*>(self);
  struct stat status;
  if (fstat(encoder->file.Descriptor(), &status) != 0) return AVERROR(errno);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return status.st_size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += encoder->readPosition;
      break;
    case SEEK_END:
      offset += status.st_size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  encoder->readPosition = offset;
  return offset;
}

bool VideoWriter::Encoder::Open(const char* path) {
  SilenceFfmpeg();
  if (!file.Open(path)) return Fail(file.error());
  if (file.Descriptor() < 0) {
    return Fail(ESPIPE,
                "a video goes back over what it wrote, so it needs a file, not a "
                "pipe or a device");
  }
  static const char* const muxerNames[] = {"mp4", "webm", "gif"};
  const int status =
      avformat_alloc_output_context2(&muxer, nullptr, muxerNames[static_cast<int>(format)], path);
  if (status < 0) return FailAt(status, "FFmpeg cannot write this kind of file");

  unsigned char* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (!buffer) return Fail(ENOMEM);
  muxer->pb = avio_alloc_context(buffer, IoBufferSize, 1, this, nullptr, WritePacket, Seek);
  if (!muxer->pb) {
    av_free(buffer);
    return Fail(ENOMEM);
  }
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  muxer->opaque = this;
  muxer->io_open = OpenReadBack;
  muxer->io_close2 = CloseReadBack;

  if (!OpenEncoder()) return false;

  AVDictionary* options = nullptr;
  // The index (moov) at the front, so that a browser plays the file as it arrives.
  if (format == VideoFormat::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
  const int header = avformat_write_header(muxer, &options);
  av_dict_free(&options);
  if (header < 0) return FailAt(header, "the file's header could not be written");

  packet = av_packet_alloc();
  picture = av_frame_alloc();
  if (!packet || !picture) return Fail(ENOMEM);
  picture->width = width;
  picture->height = height;
  if (format == VideoFormat::Gif) {
    picture->format = AV_PIX_FMT_RGB32;
    if (av_frame_get_buffer(picture, 0) < 0) return Fail(ENOMEM);
    kept.reset(new KeptFrames(height, 3 * static_cast<std::size_t>(width)));
    if (!OpenPaletteGraph()) return false;
  } else {
    picture->format = AV_PIX_FMT_YUV420P;
    picture->color_range = AVCOL_RANGE_MPEG;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    if (av_frame_get_buffer(picture, 0) < 0) return Fail(ENOMEM);
    // RGB in full range to BT.709's YCbCr in the video range, the colour halved from the
    // full-width rows rather than from every other pixel.
    scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                            nullptr);
    if (!scaler) return Fail(ENOMEM);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  open = true;
  return true;
}

bool VideoWriter::Encoder::OpenEncoder() {
  const AVCodec* kind = nullptr;
  const char* missing = "";
  switch (format) {
    case VideoFormat::Mp4:
      kind = avcodec_find_encoder_by_name("libx264");
      missing = "this FFmpeg has no H.264 encoder (libx264)";
      break;
    case VideoFormat::WebM:
      kind = avcodec_find_encoder_by_name("libvpx-vp9");
      missing = "this FFmpeg has no VP9 encoder (libvpx-vp9)";
      break;
    case VideoFormat::Gif:
      kind = avcodec_find_encoder(AV_CODEC_ID_GIF);
      missing = "this FFmpeg has no GIF encoder";
      break;
  }
  if (!kind) return Fail(ENOSYS, missing);
  stream = avformat_new_stream(muxer, nullptr);
  codec = avcodec_alloc_context3(kind);
  if (!stream || !codec) return Fail(ENOMEM);

  codec->width = width;
  codec->height = height;
  codec->sample_aspect_ratio = AVRational{1, 1};
  codec->framerate = AVRational{fps, 1};
  AVDictionary* options = nullptr;
  if (format == VideoFormat::Gif) {
    codec->pix_fmt = AV_PIX_FMT_PAL8;
    codec->time_base = AVRational{1, 100};
  } else {
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, fps};
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->thread_count = 0;  // as many as the machine has
  }
  if (format == VideoFormat::Mp4) {
    av_dict_set(&options, "preset", H264Preset, 0);
    av_dict_set(&options, "crf", H264Quality, 0);
    av_dict_set(&options, "profile", "high", 0);
  } else if (format == VideoFormat::WebM) {
    codec->bit_rate = 0;  // constant quality
    av_dict_set(&options, "deadline", Vp9Deadline, 0);
    av_dict_set(&options, "cpu-used", Vp9Speed, 0);
    av_dict_set(&options, "crf", Vp9Quality, 0);
    av_dict_set(&options, "row-mt", "1", 0);
  }
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int status = avcodec_open2(codec, kind, &options);
  av_dict_free(&options);
  if (status < 0) return FailAt(status, "the encoder refused the video's size or rate");

  const int parameters = avcodec_parameters_from_context(stream->codecpar, codec);
  if (parameters < 0) return FailAt(parameters, "the encoder's parameters");
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = AVRational{fps, 1};
  stream->r_frame_rate = AVRational{fps, 1};
  return true;
}

bool VideoWriter::Encoder::OpenPaletteGraph() {
  paletteGraph = avfilter_graph_alloc();
  if (!paletteGraph) return Fail(ENOMEM);
  paletteSource =
      MakeFilter(paletteGraph, "buffer", "frames", SourceArgs(width, height, AV_PIX_FMT_RGB32));
  AVFilterContext* palette = MakeFilter(paletteGraph, "palettegen", "palette", GifPalette);
  paletteSink = MakeFilter(paletteGraph, "buffersink", "out", "");
  if (!paletteSource || !palette || !paletteSink ||
      avfilter_link(paletteSource, 0, palette, 0) < 0 ||
      avfilter_link(palette, 0, paletteSink, 0) < 0 ||
      avfilter_graph_config(paletteGraph, nullptr) < 0) {
    return Fail(ENOSYS, "this FFmpeg cannot make a GIF's palette (palettegen)");
  }
  return true;
}

bool VideoWriter::Encoder::Encode(AVFrame* frame) {
  const int sent = avcodec_send_frame(codec, frame);
  if (sent < 0) return FailAt(sent, "the encoder refused a frame");
  for (;;) {
    const int received = avcodec_receive_packet(codec, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) return FailAt(received, "the encoder failed");
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int written = av_interleaved_write_frame(muxer, packet);
    if (written < 0) return FailAt(written, "a frame could not be written");
  }
  // A full disk stops the run at the frame that met it, not at the end.
  if (const int written = WriteError()) return Fail(written);
  return true;
}

bool VideoWriter::Encoder::AddFrame(const unsigned char* rgb, RowOrder rows) {
  const std::ptrdiff_t rowBytes = 3 * static_cast<std::ptrdiff_t>(width);
  // The top row, and the step to the next row down.
  const unsigned char* top = rows == RowOrder::TopDown ? rgb : rgb + (height - 1) * rowBytes;
  const std::ptrdiff_t step = rows == RowOrder::TopDown ? rowBytes : -rowBytes;
  // The encoder or a filter may still hold the last frame's pixels.
  if (av_frame_make_writable(picture) < 0) return Fail(ENOMEM);

  if (format != VideoFormat::Gif) {
    picture->pts = frames;
    const int stride = static_cast<int>(step);
    sws_scale(scaler, &top, &stride, 0, height, picture->data, picture->linesize);
    if (!Encode(picture)) return false;
    frames++;
    return true;
  }

  if (!kept->Add(top, step)) return Fail(ENOMEM);
  // The palette's histogram takes the frame now; only the histogram stays.
  ToRgb32(top, step, picture);
  picture->pts = GifTime(frames, fps);
  const int added = av_buffersrc_add_frame_flags(
      paletteSource, picture, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
  if (added < 0) return FailAt(added, "the GIF's palette could not take a frame");
  frames++;
  return true;
}

bool VideoWriter::Encoder::EncodeGif() {
  // The palette, once palettegen has seen every frame.
  int status = av_buffersrc_add_frame_flags(paletteSource, nullptr, AV_BUFFERSRC_FLAG_PUSH);
  AVFrame* palette = av_frame_alloc();
  if (!palette) return Fail(ENOMEM);
  if (status >= 0) status = av_buffersink_get_frame(paletteSink, palette);
  if (status < 0) {
    av_frame_free(&palette);
    return FailAt(status, "the GIF's palette could not be made");
  }

  // Every frame through paletteuse with that one palette.
  AVFilterGraph* graph = avfilter_graph_alloc();
  AVFilterContext* source = nullptr;
  AVFilterContext* paletteInput = nullptr;
  AVFilterContext* sink = nullptr;
  AVFilterContext* use = nullptr;
  if (graph) {
    source = MakeFilter(graph, "buffer", "frames", SourceArgs(width, height, AV_PIX_FMT_RGB32));
    paletteInput = MakeFilter(
        graph, "buffer", "palette",
        SourceArgs(palette->width, palette->height, static_cast<AVPixelFormat>(palette->format)));
    use = MakeFilter(graph, "paletteuse", "use", GifDither);
    sink = MakeFilter(graph, "buffersink", "out", "");
  }
  const bool built =
      source && paletteInput && use && sink && avfilter_link(source, 0, use, 0) >= 0 &&
      avfilter_link(paletteInput, 0, use, 1) >= 0 && avfilter_link(use, 0, sink, 0) >= 0 &&
      avfilter_graph_config(graph, nullptr) >= 0;
  palette->pts = 0;
  status = built ? av_buffersrc_add_frame_flags(paletteInput, palette, 0) : AVERROR(ENOSYS);
  if (status >= 0) status = av_buffersrc_add_frame_flags(paletteInput, nullptr, 0);
  av_frame_free(&palette);
  if (status < 0) {
    avfilter_graph_free(&graph);
    return Fail(ENOSYS, "this FFmpeg cannot apply a GIF's palette (paletteuse)");
  }

  AVFrame* mapped = av_frame_alloc();
  bool ok = mapped != nullptr || Fail(ENOMEM);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  if (ok) restored.resize(rowBytes * height);
  for (std::size_t i = 0; ok && i <= kept->count(); i++) {
    if (i < kept->count()) {
      if (av_frame_make_writable(picture) < 0) {
        ok = Fail(ENOMEM);
        break;
      }
      if (!kept->Take(i, restored.data())) {
        ok = Fail(EIO, "a kept frame could not be read back");
        break;
      }
      ToRgb32(restored.data(), static_cast<std::ptrdiff_t>(rowBytes), picture);
      picture->pts = GifTime(static_cast<int64_t>(i), fps);
      status = av_buffersrc_add_frame_flags(source, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
    } else {
      status = av_buffersrc_add_frame_flags(source, nullptr, 0);  // the end
    }
    if (ok && status < 0) ok = FailAt(status, "the GIF's palette could not take a frame");
    while (ok) {
      status = av_buffersink_get_frame(sink, mapped);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
      if (status < 0) {
        ok = FailAt(status, "the GIF's palette could not be applied");
        break;
      }
      ok = Encode(mapped);
      av_frame_unref(mapped);
    }
  }
  av_frame_free(&mapped);
  avfilter_graph_free(&graph);
  if (!ok) return false;
  kept.reset();
  // The last frame lasts until the whole file has lasted frames / fps, in hundredths.
  av_opt_set_int(muxer->priv_data, "final_delay", GifTime(frames, fps) - GifTime(frames - 1, fps),
                 0);
  return Encode(nullptr);
}

bool VideoWriter::Encoder::Finish() {
  if (frames == 0) return Fail(EINVAL, "a video needs at least one frame");
  if (!(format == VideoFormat::Gif ? EncodeGif() : Encode(nullptr))) return false;
  // For an MP4 this is where the index is written and moved to the front.
  const int trailer = av_write_trailer(muxer);
  if (trailer < 0) return FailAt(trailer, "the file could not be finished");
  avio_flush(muxer->pb);
  if (const int written = WriteError()) return Fail(written);
  if (!file.Commit()) return Fail(file.error());
  Release();
  return true;
}

void VideoWriter::Encoder::Release() {
  open = false;
  kept.reset();
  avfilter_graph_free(&paletteGraph);
  paletteSource = paletteSink = nullptr;
  sws_freeContext(scaler);
  scaler = nullptr;
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  if (muxer) {
    if (muxer->pb) {
      av_freep(&muxer->pb->buffer);
      avio_context_free(&muxer->pb);
    }
    avformat_free_context(muxer);
    muxer = nullptr;
    stream = nullptr;
  }
  // Does nothing once committed; otherwise the target stays as it was.
  file.Abandon();
}

VideoWriter::VideoWriter() : encoder_(new Encoder) {}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(const char* path, VideoFormat format, int width, int height, int fps) {
  encoder_.reset(new Encoder);
  Encoder& encoder = *encoder_;
  const std::string problem = VideoRequestProblem(format, width, height, fps);
  if (!problem.empty()) return encoder.Fail(EINVAL, problem);
  encoder.format = format;
  encoder.width = width;
  encoder.height = height;
  encoder.fps = fps;
  return encoder.Open(path);
}

bool VideoWriter::AddFrame(const unsigned char* rgb, RowOrder rows) {
  if (!encoder_->open) return encoder_->Fail(encoder_->error ? encoder_->error : EINVAL);
  return encoder_->AddFrame(rgb, rows);
}

bool VideoWriter::Finish() {
  if (!encoder_->open) return encoder_->Fail(encoder_->error ? encoder_->error : EINVAL);
  return encoder_->Finish();
}

void VideoWriter::Abandon() {
  encoder_->Release();
}

int VideoWriter::frameCount() const {
  return encoder_->frames;
}

int VideoWriter::error() const {
  return encoder_->error;
}

const std::string& VideoWriter::reason() const {
  return encoder_->reason;
}
