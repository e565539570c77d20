// modeler-render's smoothed and transparent pictures, run as a person runs the command with
// no display; and the pieces in which a picture larger than the GL buffer is drawn, against
// the same picture drawn in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "draw/draw_settings.h"
#include "figure/figure_scene.h"
#include "render/offscreen_context.h"
#include "render/render_picture.h"
#include "support/child_process.h"
#include "support/image_compare.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace {

// The figure from a little to its right and above, arms and a leg out: many edges, some
// nearly along the pixel grid and some slanted, against the sky and against the slab.
const char EdgePose[] = "0.35 3.6 -30 0 0 1 0\n0 0\n2 40\n4 -30\n5 30\n12 25\n";

class RenderPicture : public testing::Test {
 protected:
  void SetUp() override { WriteFile(folder.Path("pose.pos"), EdgePose); }

  // Runs the command on the pose and decodes the PNG it wrote to name.
  DecodedPng RenderPng(std::vector<std::string> args, const std::string& name, bool alpha) {
    args.insert(args.end(), {"--pose", "pose.pos", "--png", name});
    const ProcessResult result = RunProgram(MODELER_RENDER, args, folder.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    DecodedPng png;
    EXPECT_TRUE(DecodePng(folder.Path(name), alpha, &png)) << name;
    return png;
  }

  TempFolder folder;
};

Image ToImage(const DecodedPng& png) {
  Image image;
  image.width = png.width;
  image.height = png.height;
  image.rgb = png.pixels;
  return image;
}

// Pixels at an edge of the reference: their 3 x 3 neighbourhood spans more than a few
// levels in some channel. Elsewhere every picture is the same flat colour.
std::vector<std::size_t> EdgePixels(const Image& reference) {
  std::vector<std::size_t> edges;
  for (int y = 1; y + 1 < reference.height; y++) {
    for (int x = 1; x + 1 < reference.width; x++) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * reference.width + x);
      int spread = 0;
      for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          const std::size_t other = at + 3 * (dy * reference.width + dx);
          for (int c = 0; c < 3; c++) {
            spread = std::max(spread, std::abs(reference.rgb[at + c] - reference.rgb[other + c]));
          }
        }
      }
      if (spread > 16) edges.push_back(at);
    }
  }
  return edges;
}

// Mean difference of a channel from the reference over the given pixels.
double MeanError(const Image& picture, const Image& reference,
                 const std::vector<std::size_t>& pixels) {
  double total = 0;
  for (std::size_t at : pixels) {
    for (int c = 0; c < 3; c++) total += std::abs(picture.rgb[at + c] - reference.rgb[at + c]);
  }
  return total / (3.0 * pixels.size());
}

// --- Smoother edges ---

TEST_F(RenderPicture, AntialiasBringsEdgesCloserToAFinelySampledPicture) {
  // The reference takes 8 x 8 samples a pixel: the view drawn at eight times the size,
  // averaged down here.
  const DecodedPng fine =
      RenderPng({"--quality", "high", "--size", "1600x1200"}, "fine.png", false);
  const Image reference = Downscale(ToImage(fine), 8);
  ASSERT_EQ(reference.width, 200);
  const std::vector<std::size_t> edges = EdgePixels(reference);
  ASSERT_GT(edges.size(), 1000u) << "the pose shows too few edges to measure";

  const Image plain = ToImage(
      RenderPng({"--quality", "high", "--size", "200x150", "--antialias", "1"}, "1.png", false));
  const Image smooth = ToImage(
      RenderPng({"--quality", "high", "--size", "200x150", "--antialias", "3"}, "3.png", false));
  const double plainError = MeanError(plain, reference, edges);
  const double smoothError = MeanError(smooth, reference, edges);

  std::printf("mean error over %zu edge pixels: %.2f with --antialias 1, %.2f with 3\n",
              edges.size(), plainError, smoothError);
  EXPECT_LT(smoothError, 0.5 * plainError);
  // Away from the edges nothing moves: the pictures agree once shrunk, block by block.
  const ImageDifference difference =
      CompareImages(Downscale(smooth, ShrinkFactor), Downscale(plain, ShrinkFactor));
  EXPECT_TRUE(difference.matches) << difference.differingPixels << " pixels differ";
}

// --- A transparent background ---

struct TransparentCase {
  const char* name;
  const char* antialias;
  const char* mode;
};

// clang-format off
const TransparentCase transparentCases[] = {
    {"Plain",       "1", "normal"},
    {"Antialiased", "3", "normal"},
    {"Wireframe",   "2", "wireframe"},
};
// clang-format on

void PrintTo(const TransparentCase& test, std::ostream* out) {
  *out << test.name;
}

class Transparent : public RenderPicture, public testing::WithParamInterface<TransparentCase> {};

// Laid over black, the transparent picture must be the opaque one: the background had
// nothing to give, the figure and slab cover what they cover, and an edge pixel is
// covered in part.
TEST_P(Transparent, LaidOverBlackIsTheOpaquePicture) {
  const TransparentCase& test = GetParam();
  const std::vector<std::string> args = {"--size",  "160x120",     "--mode",
                                         test.mode, "--antialias", test.antialias};
  const DecodedPng opaque = RenderPng(args, "opaque.png", false);
  std::vector<std::string> transparentArgs = args;
  transparentArgs.push_back("--transparent");
  const DecodedPng clear = RenderPng(transparentArgs, "clear.png", true);
  ASSERT_TRUE(clear.hadAlpha) << "the PNG has no alpha channel";
  ASSERT_EQ(clear.pixels.size(), opaque.pixels.size() / 3 * 4);

  const bool whole = std::string(test.antialias) == "1";
  int worst = 0;
  int partial = 0;
  for (std::size_t i = 0; i < opaque.pixels.size() / 3; i++) {
    const unsigned char* rgba = &clear.pixels[4 * i];
    const unsigned char* rgb = &opaque.pixels[3 * i];
    for (int c = 0; c < 3; c++) {
      const int laid = (rgba[c] * rgba[3] + 127) / 255;
      worst = std::max(worst, std::abs(laid - rgb[c]));
    }
    if (rgba[3] != 0 && rgba[3] != 255) partial++;
    if (whole) {
      const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
      ASSERT_EQ(rgba[3], black ? 0 : 255) << "pixel " << i;
    }
  }
  EXPECT_LE(worst, whole ? 0 : 1) << "largest difference from the opaque picture";
  if (whole) {
    EXPECT_EQ(partial, 0);
  } else {
    EXPECT_GT(partial, 50) << "no edge is covered in part";
  }
  // The sky at the top left shows through; in Normal the slab at the bottom does not.
  EXPECT_EQ(clear.pixels[3], 0);
  if (std::string(test.mode) == "normal") {
    EXPECT_EQ(clear.pixels.back(), 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Transparent, testing::ValuesIn(transparentCases),
                         [](const testing::TestParamInfo<TransparentCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Pictures larger than the GL buffer ---

// 2100 x 1000 drawn at twice the size is wider than the 4096 pixels llvmpipe draws
// off-screen at most, so it is drawn in pieces; it is still the same view.
TEST_F(RenderPicture, LargerThanTheBufferIsDrawnInPieces) {
  const Image plain = ToImage(RenderPng({"--size", "2100x1000"}, "plain.png", false));
  const Image smooth =
      ToImage(RenderPng({"--size", "2100x1000", "--antialias", "2"}, "smooth.png", false));
  ASSERT_EQ(smooth.width, 2100);
  ASSERT_EQ(smooth.height, 1000);
  const ImageDifference difference =
      CompareImages(Downscale(smooth, ShrinkFactor), Downscale(plain, ShrinkFactor));
  EXPECT_TRUE(difference.matches) << difference.differingPixels << " pixels differ";
}

// The figure as modeler-render draws it, in an off-screen context of this process.
class PictureInPieces : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_EQ(context.Open(BufferWidth, BufferHeight, &problem), OffscreenContext::Result::Ready)
        << problem;
    scene.pose.camera = {0.35f, 3.6f, -30, 0, {0, 1, 0}};
    scene.pose.controls[LeftUpperArmX] = -30;
  }

  static const int Width = 97;
  static const int Height = 61;
  static const int BufferWidth = 4 * Width;
  static const int BufferHeight = 4 * Height;
  OffscreenContext context;
  FigureScene scene{Width, Height};
};

struct PiecesCase {
  const char* name;
  int factor;
  bool alpha;
  int pieceWidth;  // the buffer the pieces must fit
  int pieceHeight;
};

// clang-format off
const PiecesCase piecesCases[] = {
    {"ThreeByThreeInUnevenPieces", 3, false, 100, 50},
    {"FourByFourWithAlpha",        4, true,  150, 90},
    {"TwoByTwoInRowsOfOnePixel",   2, false, 1000, 2},
};
// clang-format on

void PrintTo(const PiecesCase& test, std::ostream* out) {
  *out << test.name;
}

class Pieces : public PictureInPieces, public testing::WithParamInterface<PiecesCase> {};

TEST_P(Pieces, MakeThePictureOfOneDraw) {
  const PiecesCase& test = GetParam();
  PictureSettings settings;
  settings.width = Width;
  settings.height = Height;
  settings.factor = test.factor;
  settings.alpha = test.alpha;
  settings.bufferWidth = BufferWidth;
  settings.bufferHeight = BufferHeight;
  std::vector<unsigned char> whole(PictureBytes(settings));
  DrawPicture(&scene, settings, whole.data());

  settings.bufferWidth = test.pieceWidth;
  settings.bufferHeight = test.pieceHeight;
  std::vector<unsigned char> pieces(PictureBytes(settings), 0xAB);
  DrawPicture(&scene, settings, pieces.data());

  // Each piece sees its part of the view through the same projection, up to the last bit
  // of a float; an edge sample may fall the other way, but no more than that.
  int differing = 0;
  int worst = 0;
  for (std::size_t i = 0; i < whole.size(); i++) {
    const int difference = std::abs(whole[i] - pieces[i]);
    differing += difference != 0;
    worst = std::max(worst, difference);
  }
  EXPECT_LE(differing, 20) << "bytes that differ";
  EXPECT_LE(worst, 255 / (test.factor * test.factor) + 1) << "largest difference";
}

INSTANTIATE_TEST_SUITE_P(Settings, Pieces, testing::ValuesIn(piecesCases),
                         [](const testing::TestParamInfo<PiecesCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
