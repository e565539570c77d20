// Reads a PNG picture back as rows of red, green and blue, for a video made of frames that
// were written as PNG files. Every byte of the file is checked by libpng; a picture larger
// than the caller allows is refused before its pixels are read.
#pragma once

#include <string>
#include <vector>

struct PngPicture {
  int width = 0;
  int height = 0;
  // width * height pixels of three bytes, the top row first; a transparent picture is laid
  // over black.
  std::vector<unsigned char> rgb;
};

// Reads the size of the PNG file path, without its pixels. False, with problem saying why in
// a clause, when the file cannot be opened or is no PNG.
bool ReadPngSize(const std::string& path, int* width, int* height, std::string* problem);

// Reads the PNG file path, which must be wantedWidth x wantedHeight pixels, into picture.
// False, with problem saying why in a clause, when the file cannot be opened or read, is no
// PNG, or has another size.
bool ReadPngFile(const std::string& path, int wantedWidth, int wantedHeight, PngPicture* picture,
                 std::string* problem);
