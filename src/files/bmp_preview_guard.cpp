#include "files/bmp_preview_guard.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Shared_Image.H>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

namespace {

std::int32_t LittleEndian(const uchar* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; i--) value = (value << 8) | bytes[i];
  return static_cast<std::int32_t>(value);
}

// Whether a BMP file's header could describe the file: its pixels must fit the file. No
// BMP packs more than a few hundred pixels into a byte, even run-length encoded.
bool PlausibleBmp(const char* name, const uchar* header, int headerLength) {
  if (headerLength < 26) return false;
  struct stat status;
  if (stat(name, &status) != 0) return false;
  const bool coreHeader = LittleEndian(header + 14, 4) == 12;
  std::int64_t width, height;
  if (coreHeader) {
    width = LittleEndian(header + 18, 2);
    height = LittleEndian(header + 20, 2);
  } else {
    width = LittleEndian(header + 18, 4);
    height = std::llabs(LittleEndian(header + 22, 4));
  }
  return width > 0 && height > 0 &&
         width * height <= 256 * static_cast<std::int64_t>(status.st_size);
}

Fl_Image* CheckBmp(const char* name, uchar* header, int headerLength) {
  if (headerLength < 2 || header[0] != 'B' || header[1] != 'M') return nullptr;
  // Null hands a sound file on to the toolkit's own reader.
  if (PlausibleBmp(name, header, headerLength)) return nullptr;
  static const uchar blank[3] = {0, 0, 0};
  return new Fl_RGB_Image(blank, 1, 1, 3);
}

}  // namespace

void GuardBmpPreviews() {
  // Handlers are asked in the order they were added, and adding one twice adds it once.
  Fl_Shared_Image::add_handler(CheckBmp);
}
