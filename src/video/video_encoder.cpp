// The video module: MP4, WebM and GIF files through FFmpeg's libraries, written through the
// program's own file (video_encoder.h), so that every byte goes the way every other file's
// bytes go, and the MP4's second pass reads back through it too, opening nothing by name.
#include "video/video_encoder.h"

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

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "video/kept_frames.h"
#include "video/video_format.h"

namespace {

// x264's preset (VideoH264Preset) and quality. An MP4 must cost no more than its frames
// written as PNG files, in CPU seconds as in wall time. At 1920x1080 (bench/video_bench.cpp)
// "veryfast" took a third more CPU than the PNG files and "superfast" about as much;
// "ultrafast" takes some 30 percent less, half of it spent converting the pixels to yuv420p.
// It gives up B-frames, CABAC and the deblocking filter, so its files are some four times
// those of "veryfast": still about a tenth of the PNG files. Quality 20: the colour halved by
// yuv420p is what bounds a drawn picture's PSNR (some 41 dB on the figure at any quality from
// 18 to 23), and a low number keeps blocks off the moving figure, which no deblocking smooths.
const char H264Quality[] = "20";
// libvpx's VP9 at its fastest: the realtime mode at speed 8, rows coded in parallel. Quality
// 24 keeps the figure near 41 dB of PSNR, as the MP4 does, in smaller files.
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

// An errno from an FFmpeg status: its own codes are errno values; anything else is EIO.
int ErrnoOf(int status) {
  const int code = AVUNERROR(status);
  return code > 0 && code < 4096 ? code : EIO;
}

}  // namespace

struct VideoEncoder {
  VideoFormat format = VideoFormat::Mp4;
  int width = 0;
  int height = 0;
  int fps = 0;
  const VideoOutput* output = nullptr;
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
  // The GIF's frames, until the palette is known (in a file, see kept_frames.h), and room to
  // restore one.
  std::unique_ptr<KeptFrames> kept;
  std::vector<unsigned char> restored;
  int frames = 0;
  int writeError = 0;        // the first failed write's errno
  bool started = false;      // the header written, the end not yet
  bool discarding = false;   // writes go nowhere: the file is given up
  int64_t readPosition = 0;  // of the read-back context the MP4's second pass uses
  int error = 0;
  std::string reason;

  ~VideoEncoder() { Release(); }

  bool Open();
  bool OpenEncoder();
  bool OpenPaletteGraph();
  bool Add(const unsigned char* top, std::ptrdiff_t step);
  bool Encode(AVFrame* frame);
  bool EncodeGif();
  bool Finish();
  // Frees all that FFmpeg holds.
  void Release();

  // Records the first failure and releases everything; false.
  bool Fail(int code, const std::string& what = "");
  // A failure FFmpeg reported as status while doing what: a failed write of the file comes
  // back as its own errno, as every other file's does.
  bool FailAt(int status, const char* what);

  // libavformat's way to the file.
  static int WritePacket(void* self, WriteBuffer data, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);
  // The MP4 muxer's second pass reads back what it wrote through this context, over the same
  // file: no path is opened again.
  static int OpenReadBack(AVFormatContext* muxer, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
  static int CloseReadBack(AVFormatContext* muxer, AVIOContext* io);
  static int ReadPacket(void* self, uint8_t* data, int size);
  static int64_t SeekReadBack(void* self, int64_t offset, int whence);
};

bool VideoEncoder::Fail(int code, const std::string& what) {
  if (error == 0) {
    error = code;
    reason = what.empty() ? std::strerror(code) : what;
  }
  Release();
  return false;
}

bool VideoEncoder::FailAt(int status, const char* what) {
  if (writeError != 0) return Fail(writeError);
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(status, text, sizeof text);
  return Fail(ErrnoOf(status), std::string(what) + ": " + text);
}

int VideoEncoder::WritePacket(void* self, WriteBuffer data, int size) {
  VideoEncoder* encoder = static_cast<VideoEncoder*>(self);
  if (encoder->discarding) return size;
  const int written = encoder->output->write(encoder->output->file, data, size);
  if (written == size) return size;
  if (encoder->writeError == 0) encoder->writeError = written < 0 ? -written : EIO;
  return AVERROR(encoder->writeError);
}

int64_t VideoEncoder::Seek(void* self, int64_t offset, int whence) {
  VideoEncoder* encoder = static_cast<VideoEncoder*>(self);
  const VideoOutput* output = encoder->output;
  const int64_t at = whence == AVSEEK_SIZE
                         ? output->size(output->file)
                         : output->seek(output->file, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(static_cast<int>(-at)) : at;
}

int VideoEncoder::OpenReadBack(AVFormatContext* muxer, AVIOContext** io, const char*, int flags,
                               AVDictionary**) {
  if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
  unsigned char* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (!buffer) return AVERROR(ENOMEM);
  VideoEncoder* encoder = static_cast<VideoEncoder*>(muxer->opaque);
  encoder->readPosition = 0;
  *io = avio_alloc_context(buffer, IoBufferSize, 0, encoder, ReadPacket, nullptr, SeekReadBack);
  if (!*io) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  return 0;
}

int VideoEncoder::CloseReadBack(AVFormatContext*, AVIOContext* io) {
  av_freep(&io->buffer);
  avio_context_free(&io);
  return 0;
}

int VideoEncoder::ReadPacket(void* self, uint8_t* data, int size) {
  VideoEncoder* encoder = static_cast<VideoEncoder*>(self);
  const int got = encoder->output->read(encoder->output->file, encoder->readPosition, data, size);
  if (got < 0) return AVERROR(-got);
  if (got == 0) return AVERROR_EOF;
  encoder->readPosition += got;
  return got;
}

int64_t VideoEncoder::SeekReadBack(void* self, int64_t offset, int whence) {
  VideoEncoder* encoder = static_cast<VideoEncoder*>(self);
  const int64_t size = encoder->output->size(encoder->output->file);
  if (size < 0) return AVERROR(static_cast<int>(-size));
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += encoder->readPosition;
      break;
    case SEEK_END:
      offset += size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  encoder->readPosition = offset;
  return offset;
}

bool VideoEncoder::Open() {
  SilenceFfmpeg();
  static const char* const muxerNames[] = {"mp4", "webm", "gif"};
  const int status = avformat_alloc_output_context2(&muxer, nullptr,
                                                    muxerNames[static_cast<int>(format)], nullptr);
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
  started = true;

  packet = av_packet_alloc();
  picture = av_frame_alloc();
  if (!packet || !picture) return Fail(ENOMEM);
  picture->width = width;
  picture->height = height;
  if (format == VideoFormat::Gif) {
    picture->format = AV_PIX_FMT_RGB32;
    if (av_frame_get_buffer(picture, 0) < 0) return Fail(ENOMEM);
    kept.reset(new KeptFrames(height, 3 * static_cast<std::size_t>(width), output->keepFolder));
    if (kept->error() != 0) return Fail(kept->error(), "the GIF's frames cannot be kept");
    return OpenPaletteGraph();
  }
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
  return true;
}

bool VideoEncoder::OpenEncoder() {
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
    av_dict_set(&options, "preset", VideoH264Preset, 0);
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

bool VideoEncoder::OpenPaletteGraph() {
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

bool VideoEncoder::Encode(AVFrame* frame) {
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
  if (writeError != 0) return Fail(writeError);
  return true;
}

bool VideoEncoder::Add(const unsigned char* top, std::ptrdiff_t step) {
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
  if (!kept->Add(top, step)) return Fail(kept->error());
  // The palette's histogram takes the frame now; only the histogram stays.
  ToRgb32(top, step, picture);
  picture->pts = GifTime(frames, fps);
  const int added = av_buffersrc_add_frame_flags(
      paletteSource, picture, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
  if (added < 0) return FailAt(added, "the GIF's palette could not take a frame");
  frames++;
  return true;
}

bool VideoEncoder::EncodeGif() {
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
        ok = Fail(kept->error(), "a kept frame could not be read back");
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

bool VideoEncoder::Finish() {
  if (!muxer) return Fail(EINVAL);
  if (frames == 0) return Fail(EINVAL, "a video needs at least one frame");
  if (!(format == VideoFormat::Gif ? EncodeGif() : Encode(nullptr))) return false;
  // For an MP4 this is where the index is written and moved to the front.
  started = false;
  const int trailer = av_write_trailer(muxer);
  if (trailer < 0) return FailAt(trailer, "the file could not be finished");
  avio_flush(muxer->pb);
  if (writeError != 0) return Fail(writeError);
  if (muxer->pb->error < 0) return Fail(ErrnoOf(muxer->pb->error));
  Release();
  return true;
}

void VideoEncoder::Release() {
  // The GIF muxer lets go of the frame it holds back only as it writes the file's end, so a
  // GIF given up is ended into nothing; the other muxers free all they hold with the context.
  if (started && format == VideoFormat::Gif) {
    discarding = true;
    av_write_trailer(muxer);
  }
  started = false;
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
}

namespace {

VideoEncoder* Open(const VideoOutput* output, int format, int width, int height, int fps) {
  VideoEncoder* encoder = new (std::nothrow) VideoEncoder;
  if (!encoder) return nullptr;
  encoder->output = output;
  encoder->format = static_cast<VideoFormat>(format);
  encoder->width = width;
  encoder->height = height;
  encoder->fps = fps;
  encoder->Open();
  return encoder;
}

int Add(VideoEncoder* encoder, const uint8_t* top, ptrdiff_t step) {
  if (!encoder->muxer) return encoder->error ? encoder->error : EINVAL;
  return encoder->Add(top, step) ? 0 : encoder->error;
}

int Finish(VideoEncoder* encoder) {
  return encoder->Finish() ? 0 : encoder->error;
}

int Error(const VideoEncoder* encoder) {
  return encoder->error;
}

const char* Reason(const VideoEncoder* encoder) {
  return encoder->reason.c_str();
}

void Close(VideoEncoder* encoder) {
  delete encoder;
}

const VideoEncoderFunctions functions = {
    VideoEncoderVersion, Open, Add, Finish, Error, Reason, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VideoEncoderFunctions* ModelerVideoEncoder(
    void) {
  return &functions;
}
