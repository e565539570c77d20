// The boundary between the program and its video module, the one part of it that links
// FFmpeg's libraries. FFmpeg brings some 160 shared libraries, the X client library among
// them, and a tenth of a second or more to every start; so the program loads the module
// (video_module.h) only when it writes a video. Plain C types, as for any loaded module.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Where the module writes: a file the program opened and puts in place itself.
struct VideoOutput {
  void* file;
  // Writes size bytes at the offset, which moves past them: size, or a negative errno.
  int (*write)(void* file, const uint8_t* data, int size);
  // Moves the offset as lseek does (SEEK_SET, SEEK_CUR, SEEK_END): the new offset, or a
  // negative errno.
  int64_t (*seek)(void* file, int64_t offset, int whence);
  // The file's size, everything written counted: the size, or a negative errno.
  int64_t (*size)(void* file);
  // Reads up to size bytes at position, the offset left as it is: the count read, 0 at the
  // end, or a negative errno. The MP4's second pass reads back what was written.
  int (*read)(void* file, int64_t position, uint8_t* data, int size);
  // An open folder (the file's own) where a GIF keeps its frames until its palette is known,
  // in a file of no name.
  int keepFolder;
};

// One video being encoded, the module's own.
struct VideoEncoder;

struct VideoEncoderFunctions {
  // VideoEncoderVersion of the module; the program uses no module of another.
  int version;
  // A new encoder for a video of format (a VideoFormat's value) that writes into output,
  // which must outlive it, the file's header written. Null only when memory runs out;
  // otherwise error() says whether it opened.
  VideoEncoder* (*open)(const VideoOutput* output, int format, int width, int height, int fps);
  // Adds the next frame: its top row of width * 3 bytes (red, green, blue) at top, each next
  // row step bytes on. 0, or an errno.
  int (*add)(VideoEncoder* encoder, const uint8_t* top, ptrdiff_t step);
  // Encodes what is left and writes the end of the file. 0, or an errno.
  int (*finish)(VideoEncoder* encoder);
  // The errno of the first failure, 0 if none; and what failed, in one clause.
  int (*error)(const VideoEncoder* encoder);
  const char* (*reason)(const VideoEncoder* encoder);
  void (*close)(VideoEncoder* encoder);
};

const int VideoEncoderVersion = 2;

// The x264 preset MP4 files are made with (video_encoder.cpp says why).
const char VideoH264Preset[] = "ultrafast";

// The module's one entry point, by the name the program looks it up by.
#define MODELER_VIDEO_ENTRY "ModelerVideoEncoder"
const VideoEncoderFunctions* ModelerVideoEncoder(void);

}  // extern "C"
