#include "render/render_picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "figure/figure_scene.h"
#include "view/view_frame.h"
#include "view/view_picture.h"

namespace {

int Channels(const PictureSettings& settings) {
  return settings.alpha ? 4 : 3;
}

// Averages a drawn piece of the large picture, RGBA samples read back bottom row first,
// into the pixels of the picture it covers. The piece starts and ends on whole pixels.
void AverageTile(const unsigned char* samples, const ViewTile& tile,
                 const PictureSettings& settings, unsigned char* pixels) {
  const int factor = settings.factor;
  const unsigned count = static_cast<unsigned>(factor * factor);
  const int channels = Channels(settings);
  const int columns = tile.width / factor;
  std::vector<unsigned> sums(4 * static_cast<std::size_t>(columns));
  for (int row = 0; row < tile.height / factor; row++) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = 0; sy < factor; sy++) {
      const unsigned char* sample =
          &samples[4 * static_cast<std::size_t>(row * factor + sy) * tile.width];
      for (unsigned* sum = sums.data(); sum != sums.data() + sums.size(); sum += 4) {
        // Four named sums rather than a loop over the channels, so that the compiler keeps
        // them in registers: this loop is where the time goes.
        unsigned red = sum[0], green = sum[1], blue = sum[2], alpha = sum[3];
        for (int sx = 0; sx < factor; sx++, sample += 4) {
          red += sample[0];
          green += sample[1];
          blue += sample[2];
          alpha += sample[3];
        }
        sum[0] = red;
        sum[1] = green;
        sum[2] = blue;
        sum[3] = alpha;
      }
    }
    const std::size_t y = static_cast<std::size_t>(tile.y / factor + row);
    unsigned char* pixel = pixels + channels * (y * settings.width + tile.x / factor);
    for (const unsigned* sum = sums.data(); sum != sums.data() + sums.size();
         sum += 4, pixel += channels) {
      if (!settings.alpha) {
        for (int c = 0; c < 3; c++) {
          pixel[c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
        continue;
      }
      // Every sample is either drawn, opaque, or the clear's black with alpha 0. The
      // pixel takes the colour of its drawn samples alone: the black would darken the edge
      // once the picture is laid over something else.
      const unsigned alpha = sum[3];
      for (int c = 0; c < 3; c++) {
        pixel[c] = static_cast<unsigned char>(alpha ? (255 * sum[c] + alpha / 2) / alpha : 0);
      }
      pixel[3] = static_cast<unsigned char>((alpha + count / 2) / count);
    }
  }
}

}  // namespace

std::size_t PictureBytes(const PictureSettings& settings) {
  return static_cast<std::size_t>(settings.width) * settings.height * Channels(settings);
}

void DrawPicture(FigureScene* scene, const PictureSettings& settings, unsigned char* pixels) {
  if (settings.factor == 1 && !settings.alpha) {
    scene->Draw();
    ReadViewPicture(settings.width, settings.height, pixels);
    return;
  }
  const int factor = settings.factor;
  const int fullWidth = settings.width * factor;
  const int fullHeight = settings.height * factor;
  // Pieces of whole pixels of the picture, as large as the buffer holds.
  const int tileWidth = std::min(fullWidth, settings.bufferWidth / factor * factor);
  const int tileHeight = std::min(fullHeight, settings.bufferHeight / factor * factor);
  // Left uninitialized: each piece fills what it reads, and a picture of several pieces
  // has tens of megabytes of samples.
  std::unique_ptr<unsigned char[]> samples(
      new unsigned char[4 * static_cast<std::size_t>(tileWidth) * tileHeight]);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int y = 0; y < fullHeight; y += tileHeight) {
    for (int x = 0; x < fullWidth; x += tileWidth) {
      ViewTile tile = {fullWidth, fullHeight, x, y, 0, 0};
      tile.width = std::min(tileWidth, fullWidth - x);
      tile.height = std::min(tileHeight, fullHeight - y);
      scene->Draw(&tile);
      glPixelStorei(GL_PACK_ROW_LENGTH, tile.width);
      glReadPixels(0, 0, tile.width, tile.height, GL_RGBA, GL_UNSIGNED_BYTE, samples.get());
      AverageTile(samples.get(), tile, settings, pixels);
    }
  }
}
