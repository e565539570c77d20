// Decides, from a file's bytes alone, whether the file chooser's preview may hand a picture to
// the toolkit's decoder for its format. Those decoders believe whatever a file claims, so only
// pictures whose headers are consistent with themselves and with the file's length pass;
// kept free of the toolkit so that it can be fuzzed on its own.
#pragma once

#include <cstddef>

// The largest picture the preview decodes: at four bytes a pixel, 16 MiB once decoded.
constexpr long long previewMaxPixels = 4ll << 20;
constexpr long long previewMaxSide = 16384;
// How much of a file the preview looks at; a picture must be whole within it.
constexpr std::size_t previewMaxBytes = 20u << 20;
// A JPEG decoder goes over the whole picture for every scan; encoders write about ten. And
// it takes time for every byte of coded data: tens of milliseconds a megabyte, progressive.
constexpr int previewMaxScans = 64;
constexpr std::size_t previewMaxJpegBytes = 4u << 20;

enum class PictureCheck {
  NotAPicture,  // no format the toolkit reads pictures of: left to others (the chooser shows text)
  Blank,        // a picture format, but doubtful or not one we decode: preview nothing
  Bmp,          // consistent, for the decoder of its format
  Png,
  Jpeg,
};

// data holds the file's first size bytes: the whole file, or its first previewMaxBytes.
// With only the start of a file (a header), NotAPicture already tells whether the file is
// claimed as a picture.
PictureCheck CheckPicture(const unsigned char* data, std::size_t size);
