// Writes a picture as an uncompressed 24-bit BMP file.
#pragma once

// rgb holds height rows of width * 3 bytes (red, green, blue per pixel), bottom row
// first, with no gaps; it is only read. Returns false, leaving any previous file at path
// as it was, when the file cannot be created or written completely (errno tells why).
bool WriteBmpFile(const char* path, int width, int height, const unsigned char* rgb);
