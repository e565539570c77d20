#include "render/render_picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "view/modeler_view.h"
#include "view/view_picture.h"

namespace {

int Channels(const PictureSettings& settings) {
  return settings.alpha ? 4 : 3;
}

// Averages a drawn piece of the large picture, RGBA samples read back bottom row first,
// into the pixels of the picture it covers. The piece starts and ends on whole pixels.
void AverageTile(const std::vector<unsigned char>& samples, const ViewTile& tile,
                 const PictureSettings& settings, unsigned char* pixels) {
  const int factor = settings.factor;
  const unsigned count = static_cast<unsigned>(factor * factor);
  const int channels = Channels(settings);
  for (int row = 0; row < tile.height / factor; row++) {
    for (int column = 0; column < tile.width / factor; column++) {
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned covered[3] = {0, 0, 0};  // each colour weighted by its sample's alpha
      for (int sy = 0; sy < factor; sy++) {
        const unsigned char* sample =
            &samples[4 * (static_cast<std::size_t>(row * factor + sy) * tile.width +
                          static_cast<std::size_t>(column) * factor)];
        for (int sx = 0; sx < factor; sx++, sample += 4) {
          for (int c = 0; c < 3; c++) {
            sum[c] += sample[c];
            covered[c] += sample[c] * sample[3];
          }
          sum[3] += sample[3];
        }
      }
      const std::size_t x = static_cast<std::size_t>(tile.x / factor + column);
      const std::size_t y = static_cast<std::size_t>(tile.y / factor + row);
      unsigned char* pixel = pixels + channels * (y * settings.width + x);
      if (!settings.alpha) {
        for (int c = 0; c < 3; c++)
          pixel[c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
        continue;
      }
      // The colour of the covered samples alone; a background sample is black with no
      // alpha and would darken the edge once the picture is laid over something else.
      const unsigned alpha = sum[3];
      for (int c = 0; c < 3; c++) {
        pixel[c] = static_cast<unsigned char>(alpha ? (covered[c] + alpha / 2) / alpha : 0);
      }
      pixel[3] = static_cast<unsigned char>((alpha + count / 2) / count);
    }
  }
}

}  // namespace

std::size_t PictureBytes(const PictureSettings& settings) {
  return static_cast<std::size_t>(settings.width) * settings.height * Channels(settings);
}

void DrawPicture(ModelerView* view, const PictureSettings& settings, unsigned char* pixels) {
  if (settings.factor == 1 && !settings.alpha) {
    DrawViewPicture(view, settings.width, settings.height, pixels);
    return;
  }
  const int factor = settings.factor;
  const int fullWidth = settings.width * factor;
  const int fullHeight = settings.height * factor;
  // Pieces of whole pixels of the picture, as large as the buffer holds.
  const int tileWidth = std::min(fullWidth, settings.bufferWidth / factor * factor);
  const int tileHeight = std::min(fullHeight, settings.bufferHeight / factor * factor);
  std::vector<unsigned char> samples(4 * static_cast<std::size_t>(tileWidth) * tileHeight);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int y = 0; y < fullHeight; y += tileHeight) {
    for (int x = 0; x < fullWidth; x += tileWidth) {
      const ViewTile tile = {fullWidth,
                             fullHeight,
                             x,
                             y,
                             std::min(tileWidth, fullWidth - x),
                             std::min(tileHeight, fullHeight - y)};
      view->SetTile(&tile);
      view->draw();
      glPixelStorei(GL_PACK_ROW_LENGTH, tile.width);
      glReadPixels(0, 0, tile.width, tile.height, GL_RGBA, GL_UNSIGNED_BYTE, samples.data());
      AverageTile(samples, tile, settings, pixels);
    }
  }
  view->SetTile(nullptr);
}
