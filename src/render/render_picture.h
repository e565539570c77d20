// modeler-render's pictures: the view drawn once at its size, exactly as Save Bitmap File
// draws it, or drawn at a whole multiple of its size and averaged down to smooth its
// edges, in as many pieces as the GL buffer needs; with or without an alpha channel.
#pragma once

#include <cstddef>

class FigureScene;

struct PictureSettings {
  int width = 0;  // the picture's size in pixels
  int height = 0;
  // Samples per pixel in each direction: the view is drawn at factor times the picture's
  // size and each factor x factor square of samples averaged into one pixel.
  int factor = 1;
  // Red, green, blue and alpha, with the background transparent, instead of red, green
  // and blue on black.
  bool alpha = false;
  // The size of the current GL buffer, which the pieces must fit: at least factor pixels
  // each way, and with factor 1 the whole picture.
  int bufferWidth = 0;
  int bufferHeight = 0;
};

// Bytes of a picture with these settings.
std::size_t PictureBytes(const PictureSettings& settings);

// Draws the scene in the current GL context and leaves the picture in pixels: rows of width
// pixels with no gaps, bottom row first, each pixel red, green, blue (and alpha). With
// factor 1 and no alpha the pixels are those of one draw at the scene's size, as Save
// Bitmap File reads them back. Alpha is straight, not premultiplied: a pixel at an edge has
// the colour of the part of it that is covered.
void DrawPicture(FigureScene* scene, const PictureSettings& settings, unsigned char* pixels);
