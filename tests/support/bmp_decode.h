// Reads back what WriteBmpFile wrote, field by field, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; i--) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  }
  return value;
}

// The pixels of a 24-bit bottom-up BMP as rows of red, green, blue, bottom row first:
// the layout glReadPixels gives and WriteBmpFile takes. Empty when the header does not
// say 24-bit uncompressed with the data at byte 54.
inline std::vector<unsigned char> DecodeBmpPixels(const std::string& bytes) {
  if (bytes.size() < 54 || LittleEndianAt(bytes, 10, 4) != 54 ||
      LittleEndianAt(bytes, 28, 2) != 24 || LittleEndianAt(bytes, 30, 4) != 0) {
    return {};
  }
  const std::size_t width = LittleEndianAt(bytes, 18, 4);
  const std::size_t height = LittleEndianAt(bytes, 22, 4);
  const std::size_t stride = (3 * width + 3) / 4 * 4;
  std::vector<unsigned char> rgb;
  rgb.reserve(width * height * 3);
  for (std::size_t y = 0; y < height; y++) {
    for (std::size_t x = 0; x < width; x++) {
      const std::size_t at = 54 + y * stride + 3 * x;
      rgb.push_back(static_cast<unsigned char>(bytes.at(at + 2)));
      rgb.push_back(static_cast<unsigned char>(bytes.at(at + 1)));
      rgb.push_back(static_cast<unsigned char>(bytes.at(at + 0)));
    }
  }
  return rgb;
}
