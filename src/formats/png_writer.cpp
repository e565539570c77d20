#include "formats/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "saving/save_file.h"

namespace {

// format is PNG_FORMAT_RGB or PNG_FORMAT_RGBA, of channels bytes a pixel.
bool WritePng(const char* path, int width, int height, const unsigned char* pixels,
              png_uint_32 format, int channels) {
  if (width <= 0 || height <= 0) {
    errno = EINVAL;
    return false;
  }
  return SaveFile(path, [&](FILE* out) {
    // libpng's simplified interface keeps its error handling (setjmp) to itself.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.flags = PNG_IMAGE_FLAG_FAST;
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
  return WritePng(path, width, height, rgb, PNG_FORMAT_RGB, 3);
}

bool WritePngRgbaFile(const char* path, int width, int height, const unsigned char* rgba) {
  return WritePng(path, width, height, rgba, PNG_FORMAT_RGBA, 4);
}
