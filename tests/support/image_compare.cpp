/*
 * Reads pictures from OpenGL or PPM files and judges them against stored references, allowing for
 * small rendering noise. MatchesReference leads: it either rewrites the reference or loads it, has
 * CompareImages count the differing pixels block by block, and on failure saves pictures to look
 * at and names them in the message. Images are held top row first, three bytes a pixel with no
 * padding between rows, and the loops here index them that way.
 */
#include "support/image_compare.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* FailureFolder = "image-failures";

// The file name without folder and extension: "normal" for ".../normal.ppm".
std::string Stem(const std::string& path) {
  // The folder goes first, so that a dot in a folder's name is not taken for the start of the
  // extension.
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string WorkingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// Writes image into the failure folder and returns the path it went to.
std::string WriteFailureImage(const Image& image, const std::string& name) {
  const std::string folder = WorkingFolder() + "/" + FailureFolder;
  // The result is not checked because the folder may be there from an earlier failure. If it
  // really cannot be made, WritePpm fails and the returned text says so.
  mkdir(folder.c_str(), 0777);
  const std::string path = folder + "/" + name + ".ppm";
  if (!WritePpm(path, image))
    return "(could not write " + path + ")";
  return path;
}

bool UpdatingReferences() {
  const char* value = std::getenv("MODELER_UPDATE_REFERENCES");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

Image ReadBackBuffer(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  // The cast comes first so that the whole product is worked out in size_t rather than int.
  image.rgb.resize(static_cast<size_t>(width) * height * 3);
  std::vector<unsigned char> bottomUp(image.rgb.size());
  glReadBuffer(GL_BACK);
  // By default OpenGL pads each row to a multiple of 4 bytes. A width of 5 would take 16 bytes a
  // row instead of 15, skewing the picture and overrunning the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL's row 0 is the bottom one.
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; y++) {
    std::memcpy(&image.rgb[y * row], &bottomUp[(height - 1 - y) * row], row);
  }
  return image;
}

// Averages each factor by factor square into one pixel. Columns and rows that do not fill a square
// are dropped: a width of 10 with factor 4 gives 2 pixels, made from the first 8 columns.
Image Downscale(const Image& image, int factor) {
  Image small;
  small.width = image.width / factor;
  small.height = image.height / factor;
  small.rgb.resize(static_cast<size_t>(small.width) * small.height * 3);
  for (int y = 0; y < small.height; y++) {
    for (int x = 0; x < small.width; x++) {
      for (int c = 0; c < 3; c++) {
        // Adding half the divisor before dividing rounds: with factor 2, levels 10, 10, 11 and 11
        // sum to 42, and (42 + 2) / 4 gives 11.
        int sum = 0;
        for (int dy = 0; dy < factor; dy++) {
          for (int dx = 0; dx < factor; dx++) {
            sum += image.rgb[((y * factor + dy) * image.width + x * factor + dx) * 3 + c];
          }
        }
        // Rounded to the nearest level.
        small.rgb[(y * small.width + x) * 3 + c] =
            static_cast<unsigned char>((sum + factor * factor / 2) / (factor * factor));
      }
    }
  }
  return small;
}

// Takes only binary PPMs with a maximum of 255 and no comment in the header. When the pixels are
// cut short it returns false, but image has already been resized.
bool ReadPpm(const std::string& path, Image* image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  int width = 0;
  int height = 0;
  int maximum = 0;
  // One whitespace byte separates the header from the pixels.
  const bool header = std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum) == 3 &&
                      std::fgetc(file) != EOF && width > 0 && height > 0 && maximum == 255;
  bool read = false;
  if (header) {
    image->width = width;
    image->height = height;
    image->rgb.resize(static_cast<size_t>(width) * height * 3);
    read = std::fread(image->rgb.data(), 1, image->rgb.size(), file) == image->rgb.size();
  }
  std::fclose(file);
  return read;
}

bool WritePpm(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  const bool written = std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
  // fclose comes first in the test so that the file is closed even after a failed write. It also
  // reports errors that show only when buffered bytes go out.
  return std::fclose(file) == 0 && written;
}

ImageDifference CompareImages(const Image& actual, const Image& expected) {
  ImageDifference result;
  // Pictures of different sizes are not compared, so picture stays without pixels and the caller
  // has to report the sizes itself.
  if (actual.width != expected.width || actual.height != expected.height)
    return result;

  const int width = expected.width;
  const int height = expected.height;
  // Rounds up so that a partial block at the right or bottom edge gets its own count. Were blocks
  // 8 pixels wide, a width of 20 would give (20 + 7) / 8 = 3.
  const int blocksAcross = (width + BlockSize - 1) / BlockSize;
  const int blocksDown = (height + BlockSize - 1) / BlockSize;
  std::vector<int> blocks(static_cast<size_t>(blocksAcross) * blocksDown, 0);
  result.picture.width = width;
  result.picture.height = height;
  result.picture.rgb.resize(expected.rgb.size());

  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      // A pixel is judged by its worst channel, not by the sum, so small shifts in all three
      // channels do not add up to a difference.
      int worst = 0;
      for (int c = 0; c < 3; c++)
        worst = std::max(worst, std::abs(actual.rgb[i + c] - expected.rgb[i + c]));
      const bool differs = worst > NoiseFloor;
      if (differs) {
        result.differingPixels++;
        blocks[(y / BlockSize) * blocksAcross + x / BlockSize]++;
      }
      for (int c = 0; c < 3; c++) {
        // Differing pixels turn pure red, and the rest show the reference at a third of its
        // brightness so that the red stands out.
        result.picture.rgb[i + c] = differs ? (c == 0 ? 255 : 0) : expected.rgb[i + c] / 3;
      }
    }
  }
  // The fullest block decides, not the total: stray pixels spread over the picture can pass where
  // the same number close together fails.
  result.worstBlock = *std::max_element(blocks.begin(), blocks.end());
  result.matches = result.worstBlock <= BlockLimit;
  return result;
}

testing::AssertionResult MatchesReference(const Image& actual, const std::string& referencePath) {
  const std::string name = Stem(referencePath);
  // In this mode nothing is compared: the actual picture becomes the reference, and the check
  // passes if it could be written.
  if (UpdatingReferences()) {
    if (!WritePpm(referencePath, actual)) {
      return testing::AssertionFailure() << "could not write reference " << referencePath;
    }
    std::printf("Wrote reference %s\n", referencePath.c_str());
    return testing::AssertionSuccess();
  }

  Image expected;
  // A missing or unreadable reference fails the check, and the picture is kept as a candidate
  // instead of becoming the reference unseen.
  if (!ReadPpm(referencePath, &expected)) {
    const std::string candidate = WriteFailureImage(actual, name + "-actual");
    return testing::AssertionFailure()
           << "no reference picture at " << referencePath << "; candidate written to " << candidate
           << " (scripts/update-references makes the references)";
  }
  const ImageDifference difference = CompareImages(actual, expected);
  if (difference.matches)
    return testing::AssertionSuccess();

  const std::string actualPath = WriteFailureImage(actual, name + "-actual");
  testing::AssertionResult failure = testing::AssertionFailure();
  // Returns before the difference picture is written, since CompareImages makes none for unequal
  // sizes.
  if (actual.width != expected.width || actual.height != expected.height) {
    return failure << "picture is " << actual.width << "x" << actual.height << ", reference "
                   << referencePath << " is " << expected.width << "x" << expected.height
                   << "; actual written to " << actualPath;
  }
  const std::string diffPath = WriteFailureImage(difference.picture, name + "-diff");
  return failure << difference.differingPixels << " pixels differ from " << referencePath
                 << ", up to " << difference.worstBlock << " in one " << BlockSize << "x"
                 << BlockSize << " block (limit " << BlockLimit << "); actual written to "
                 << actualPath << ", difference to " << diffPath;
}
