// Reads a PNG file back through libpng's simplified reader, for the tests that check the
// pictures modeler-render writes.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/image_compare.h"

struct DecodedPng {
  int width = 0;
  int height = 0;
  bool hadAlpha = false;  // the file itself holds an alpha channel
  // Top row first, no gaps, each pixel red, green, blue and, when asked for, alpha.
  std::vector<unsigned char> pixels;
};

// False when the file cannot be read as a PNG. With alpha, four bytes a pixel (alpha 255
// where the file has none); otherwise three.
inline bool DecodePng(const std::string& path, bool alpha, DecodedPng* decoded) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  decoded->hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  decoded->pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded->pixels.data(), 0, nullptr)) return false;
  decoded->width = static_cast<int>(image.width);
  decoded->height = static_cast<int>(image.height);
  return true;
}

// The pixels of the PNG at path as RGB, top row first; false when it cannot be read.
inline bool ReadPngImage(const std::string& path, Image* image) {
  DecodedPng decoded;
  if (!DecodePng(path, false, &decoded)) return false;
  image->width = decoded.width;
  image->height = decoded.height;
  image->rgb = std::move(decoded.pixels);
  return true;
}
