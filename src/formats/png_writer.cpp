#include "formats/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "saving/save_file.h"

namespace {

// The picture's description for libpng's simplified interface, which keeps its error handling
// (setjmp) to itself.
png_image Image(int width, int height, int channels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  return image;
}

// channels is 3 for RGB, 4 for RGBA.
bool WritePng(const char* path, int width, int height, const unsigned char* pixels, int channels) {
  if (width <= 0 || height <= 0) {
    errno = EINVAL;
    return false;
  }
  return SaveFile(path, [&](FILE* out) {
    png_image image = Image(width, height, channels);
    // PNG stores the top row first; a negative stride hands the rows over from the end.
    const png_int_32 stride = -channels * width;
    const bool encoded = png_image_write_to_stdio(&image, out, 0, pixels, stride, nullptr);
    png_image_free(&image);
    // A failed write fails the save by itself; anything else is libpng's to refuse.
    if (!encoded && !std::ferror(out)) {
      errno = EINVAL;
      return false;
    }
    return true;
  });
}

}  // namespace

bool WritePngFile(const char* path, int width, int height, const unsigned char* rgb) {
  return WritePng(path, width, height, rgb, 3);
}

bool WritePngRgbaFile(const char* path, int width, int height, const unsigned char* rgba) {
  return WritePng(path, width, height, rgba, 4);
}

std::vector<unsigned char> PngBytesTopDown(int width, int height, const unsigned char* pixels,
                                           int channels) {
  std::vector<unsigned char> bytes;
  if (width <= 0 || height <= 0) return bytes;
  png_image image = Image(width, height, channels);
  png_alloc_size_t size = 0;
  // Asked once for the size, then written.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) {
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr)) {
      bytes.clear();
    }
    bytes.resize(bytes.empty() ? 0 : size);
  }
  png_image_free(&image);
  return bytes;
}
