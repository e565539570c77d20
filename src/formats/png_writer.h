// Writes a picture as an 8-bit RGB or RGBA PNG file, through libpng.
#pragma once

#include <vector>

// rgb is laid out as WriteBmpFile takes it: height rows of width * 3 bytes (red, green,
// blue), bottom row first, no gaps. The file is written through the same atomic save as
// every other file: false, with errno telling why, when it cannot be written completely,
// and any previous file at path is then left as it was.
bool WritePngFile(const char* path, int width, int height, const unsigned char* rgb);

// The same for a picture with an alpha channel, written as an 8-bit RGBA PNG: rgba holds
// four bytes a pixel (red, green, blue, then straight, not premultiplied, alpha).
bool WritePngRgbaFile(const char* path, int width, int height, const unsigned char* rgba);

// The same PNG in memory, for a picture held top row first with channels bytes a pixel (3,
// RGB, or 4, RGBA): what a notebook shows. Empty when libpng refuses it.
std::vector<unsigned char> PngBytesTopDown(int width, int height, const unsigned char* pixels,
                                           int channels);
