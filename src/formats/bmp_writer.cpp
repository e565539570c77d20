#include "formats/bmp_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "saving/save_file.h"

namespace {

void PutLittleEndian(unsigned char* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool WriteBmpFile(const char* path, int width, int height, const unsigned char* rgb) {
  // Rows are padded to a multiple of four bytes. The sizes must fit the header's 32 bits.
  const std::uint64_t wideStride = (3ull * static_cast<std::uint64_t>(width) + 3u) & ~3ull;
  if (width < 0 || height < 0 || 54 + wideStride * height > UINT32_MAX) {
    errno = EINVAL;
    return false;
  }
  const std::uint32_t rowBytes = 3u * static_cast<std::uint32_t>(width);
  const std::uint32_t stride = static_cast<std::uint32_t>(wideStride);
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);

  // BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes), little-endian.
  unsigned char header[54] = {'B', 'M'};
  PutLittleEndian(header + 2, 54 + imageSize, 4);  // bfSize
  PutLittleEndian(header + 10, 54, 4);             // bfOffBits
  PutLittleEndian(header + 14, 40, 4);             // biSize
  PutLittleEndian(header + 18, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(header + 22, static_cast<std::uint32_t>(height), 4);  // rows bottom-up
  PutLittleEndian(header + 26, 1, 2);                                   // biPlanes
  PutLittleEndian(header + 28, 24, 2);                                  // biBitCount
  PutLittleEndian(header + 38, 2834, 4);  // biXPelsPerMeter, about 72 dpi
  PutLittleEndian(header + 42, 2834, 4);  // biYPelsPerMeter

  return SaveFile(path, [&](FILE* out) {
    std::fwrite(header, 1, sizeof header, out);
    // One row buffer for the whole picture; the pad bytes stay zero.
    std::vector<unsigned char> row(stride, 0);
    // A picture 0 pixels wide has rows of no bytes: the headers are the whole file.
    for (int y = 0; stride > 0 && y < height; y++) {
      const unsigned char* in = rgb + static_cast<std::size_t>(y) * rowBytes;
      for (std::size_t i = 0; i < rowBytes; i += 3) {
        row[i + 0] = in[i + 2];
        row[i + 1] = in[i + 1];
        row[i + 2] = in[i + 0];
      }
      if (std::fwrite(row.data(), 1, stride, out) != stride) break;  // the save fails
    }
    return true;
  });
}
