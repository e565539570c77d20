/*
 * Reads PNG files through libpng's simplified interface in two steps. BeginRead opens the file and
 * parses its header; the caller then either stops at the size or goes on to decode the pixels.
 * Once BeginRead succeeds, its caller must release both libpng's state and the open file.
 */
#include "formats/png_reader.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens path and reads its PNG header into image; on success the caller frees image and
// closes *file.
bool BeginRead(const std::string& path, png_image* image, FILE** file, std::string* problem) {
  *file = std::fopen(path.c_str(), "rb");
  if (!*file) {
    *problem = std::strerror(errno);
    return false;
  }
  std::memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(image, *file) != 0) return true;
  *problem = std::string("not a PNG picture (") + image->message + ")";
  // A failed begin has already released libpng's own state, so only the file is left to close.
  std::fclose(*file);
  return false;
}

}  // namespace

bool ReadPngSize(const std::string& path, int* width, int* height, std::string* problem) {
  png_image image;
  FILE* file = nullptr;
  if (!BeginRead(path, &image, &file, problem)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  png_image_free(&image);
  std::fclose(file);
  return true;
}

bool ReadPngFile(const std::string& path, int wantedWidth, int wantedHeight, PngPicture* picture,
                 std::string* problem) {
  png_image image;
  FILE* file = nullptr;
  if (!BeginRead(path, &image, &file, problem)) return false;
  bool read = false;
  if (static_cast<long>(image.width) != wantedWidth ||
      static_cast<long>(image.height) != wantedHeight) {
    *problem = "a picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               ", not " + std::to_string(wantedWidth) + "x" + std::to_string(wantedHeight);
    // Needed only here: png_image_finish_read releases the image itself, whether it succeeds or
    // fails.
    png_image_free(&image);
  } else {
    // Set before PNG_IMAGE_SIZE, which depends on it: 4x2 pixels in RGB take 4 * 3 * 2 = 24 bytes.
    image.format = PNG_FORMAT_RGB;
    picture->width = wantedWidth;
    picture->height = wantedHeight;
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color black = {0, 0, 0};
    read = png_image_finish_read(&image, &black, picture->rgb.data(), 0, nullptr) != 0;
    if (!read) *problem = std::string("a damaged PNG picture (") + image.message + ")";
  }
  std::fclose(file);
  return read;
}
