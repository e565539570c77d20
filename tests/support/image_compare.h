// Rendering checks against small reference pictures kept in the source tree. Frames are
// shrunk by averaging before they are stored or compared, and the comparison ignores
// small per-pixel noise, so rasteriser differences pass while a moved limb fails.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An RGB picture, one byte a channel, top row first, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// Reads width x height pixels of the current GL context's back buffer, as left by a draw.
Image ReadBackBuffer(int width, int height);
// Averages each factor x factor square into one pixel; a partial square at the right or
// bottom edge is dropped.
Image Downscale(const Image& image, int factor);

// Binary PPM (P6, maximum 255), the format of the reference pictures.
bool ReadPpm(const std::string& path, Image* image);
bool WritePpm(const std::string& path, const Image& image);

// Frames are stored and compared at a quarter of their size in each direction.
const int ShrinkFactor = 4;

// What CompareImages found. A pixel differs when one of its channels is off by more than
// the noise floor; the pictures match when no block of the grid holds more differing
// pixels than the block limit.
struct ImageDifference {
  bool matches = false;
  int differingPixels = 0;
  int worstBlock = 0;  // most differing pixels found in one block
  Image picture;       // the expected picture dimmed, differing pixels in red
};

// A quarter of full scale: an edge that lands one screen pixel further along changes one
// row of a shrunk pixel's 4x4 square, which stays within it. Such edge flips are what
// rasterisers and sub-pixel camera shifts differ by; a limb that moves changes whole
// squares, and in clusters.
const int NoiseFloor = 64;
const int BlockSize = 10;  // shrunk pixels along each side of a block
const int BlockLimit = 8;  // differing pixels a block may hold

ImageDifference CompareImages(const Image& actual, const Image& expected);

// Compares actual with the reference picture at referencePath. A mismatch, or a missing
// reference, fails and writes <name>-actual.ppm (and <name>-diff.ppm when there was
// something to compare with) into image-failures/ under the working folder, saying where.
// Only when MODELER_UPDATE_REFERENCES is 1, as scripts/update-references sets it, is actual
// written as the new reference instead.
testing::AssertionResult MatchesReference(const Image& actual, const std::string& referencePath);
