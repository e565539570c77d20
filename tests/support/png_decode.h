// Reads a PNG file into a picture for the tests, with libpng's simplified reader.
#pragma once

#include <png.h>

#include <cstring>
#include <string>

#include "support/image_compare.h"

// The pixels of the PNG at path as RGB, top row first; false when it cannot be read.
inline bool ReadPngImage(const std::string& path, Image* image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}
