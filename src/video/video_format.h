// The formats a video is written in, which the program and its video module (video_encoder.h)
// both know: across the boundary a format is its number, so each keeps the one it has.
#pragma once

enum class VideoFormat {
  // H.264 (x264), yuv420p tagged BT.709, its index at the front: plays in every browser and
  // on phones.
  Mp4 = 0,
  // VP9 (libvpx), yuv420p tagged BT.709.
  WebM = 1,
  // One palette of 256 colours for the whole file, made from all its frames; delays in
  // hundredths of a second.
  Gif = 2,
};
