/*
 * Writes small pictures with WriteBmpFile into a temporary folder and judges the result from the
 * file's bytes, from the return value and, for most failures, from errno. One parameterized test
 * walks the headers, rows and padding over a grid of sizes, then decodes the file back to the
 * input pixels. The single tests after it pin down colour order, a large size and replacement of
 * an existing file. The last two make writing fail and check that the earlier file keeps its
 * content and that no extra file appears beside it.
 */
#include "formats/bmp_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "support/bmp_decode.h"
#include "support/temp_folder.h"
#include "support/write_failures.h"

namespace {

struct WidthCase {
  int width;
  // Three bytes per pixel rounded up to a multiple of four: width 3 needs 9 bytes and takes 12,
  // width 4 needs 12 and takes no pad.
  std::uint32_t stride;  // bytes per row in the file, pad included
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WidthCase.
void PrintTo(const WidthCase& test, std::ostream* out) {
  *out << "width " << test.width;
}

// Every pixel different, and red, green and blue of one pixel different from each other.
std::vector<unsigned char> TestPicture(int width, int height) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // Bytes go in as red, green, blue; pixel (2, 1) is 9, 101, 198. The casts keep the low eight
      // bits, so at x = 800 blue is -600 stored as 168.
      rgb.push_back(static_cast<unsigned char>(x + 7 * y));
      rgb.push_back(static_cast<unsigned char>(100 + y));
      rgb.push_back(static_cast<unsigned char>(200 - x));
    }
  }
  return rgb;
}

class BmpLayout : public testing::TestWithParam<std::tuple<WidthCase, int>> {};

TEST_P(BmpLayout, HeadersRowsAndPadAreAsWritten) {
  const WidthCase widthCase = std::get<0>(GetParam());
  const int width = widthCase.width;
  const int height = std::get<1>(GetParam());
  const std::vector<unsigned char> picture = TestPicture(width, height);
  const std::vector<unsigned char> before = picture;
  TempFolder folder;
  const std::string path = folder.Path("picture.bmp");

  // With width or height 0 the vector is empty and data() may be null; the call must still succeed
  // and write the headers alone.
  ASSERT_TRUE(WriteBmpFile(path.c_str(), width, height, picture.data()));

  EXPECT_EQ(picture, before) << "the input is only read";
  const std::string bytes = ReadFile(path);
  // Headers take 14 + 40 bytes; width 3 and height 5 give 54 + 12 * 5 = 114.
  const std::uint32_t fileSize = 54 + widthCase.stride * height;
  // Fatal on a mismatch, because the checks below index up to this size.
  ASSERT_EQ(bytes.size(), fileSize);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(LittleEndianAt(bytes, 2, 4), fileSize);  // bfSize
  EXPECT_EQ(LittleEndianAt(bytes, 6, 2), 0u);        // bfReserved1
  EXPECT_EQ(LittleEndianAt(bytes, 8, 2), 0u);        // bfReserved2
  EXPECT_EQ(LittleEndianAt(bytes, 10, 4), 54u);      // bfOffBits
  EXPECT_EQ(LittleEndianAt(bytes, 14, 4), 40u);      // biSize
  EXPECT_EQ(LittleEndianAt(bytes, 18, 4), static_cast<std::uint32_t>(width));
  // A positive height means rows run bottom up, so input row 0 is the bottom row of the shown
  // image.
  EXPECT_EQ(LittleEndianAt(bytes, 22, 4), static_cast<std::uint32_t>(height));
  EXPECT_EQ(LittleEndianAt(bytes, 26, 2), 1u);     // biPlanes
  EXPECT_EQ(LittleEndianAt(bytes, 28, 2), 24u);    // biBitCount
  EXPECT_EQ(LittleEndianAt(bytes, 30, 4), 0u);     // biCompression
  EXPECT_EQ(LittleEndianAt(bytes, 34, 4), 0u);     // biSizeImage
  EXPECT_EQ(LittleEndianAt(bytes, 38, 4), 2834u);  // biXPelsPerMeter
  EXPECT_EQ(LittleEndianAt(bytes, 42, 4), 2834u);  // biYPelsPerMeter
  EXPECT_EQ(LittleEndianAt(bytes, 46, 4), 0u);     // biClrUsed
  EXPECT_EQ(LittleEndianAt(bytes, 50, 4), 0u);     // biClrImportant

  // Row y of the file is input row y, each pixel blue, green, red, then zero pad bytes.
  for (int y = 0; y < height; y++) {
    const std::size_t row = 54 + y * widthCase.stride;
    for (int x = 0; x < width; x++) {
      // The input has no padding, so its offset differs from the file's: at width 2, pixel (1, 1)
      // is at 9 here and at 62 + 3 = 65 in the file.
      const unsigned char* in = &picture[3 * (y * width + x)];
      // The cast matters where char is signed: a byte above 127 would otherwise compare as
      // negative.
      ASSERT_EQ(static_cast<unsigned char>(bytes[row + 3 * x + 0]), in[2]) << x << "," << y;
      ASSERT_EQ(static_cast<unsigned char>(bytes[row + 3 * x + 1]), in[1]) << x << "," << y;
      ASSERT_EQ(static_cast<unsigned char>(bytes[row + 3 * x + 2]), in[0]) << x << "," << y;
    }
    for (std::size_t pad = 3 * width; pad < widthCase.stride; pad++) {
      ASSERT_EQ(bytes[row + pad], '\0') << "pad byte " << pad << " of row " << y;
    }
  }
  EXPECT_EQ(DecodeBmpPixels(bytes), picture);
}

// Widths 1 to 4 cover pads of 1, 2, 3 and 0 bytes; the zeros cover files without pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpLayout,
                         testing::Combine(testing::Values(WidthCase{0, 0}, WidthCase{1, 4},
                                                          WidthCase{2, 8}, WidthCase{3, 12},
                                                          WidthCase{4, 12}, WidthCase{801, 2404}),
                                          testing::Values(0, 1, 5)),
                         [](const testing::TestParamInfo<BmpLayout::ParamType>& info) {
                           return "Width" + std::to_string(std::get<0>(info.param).width) +
                                  "Height" + std::to_string(std::get<1>(info.param));
                         });

TEST(BmpWriter, RedIsStoredAsBlueGreenRed) {
  TempFolder folder;
  const std::string path = folder.Path("red.bmp");
  const unsigned char red[3] = {255, 0, 0};
  ASSERT_TRUE(WriteBmpFile(path.c_str(), 1, 1, red));
  // The explicit length is needed because the literal starts with a zero byte and would otherwise
  // give an empty string. The fourth byte is padding.
  EXPECT_EQ(ReadFile(path).substr(54), std::string("\x00\x00\xff\x00", 4));
}

TEST(BmpWriter, ModelWindowSizeGivesTheFullFileLength) {
  TempFolder folder;
  const std::string path = folder.Path("view.bmp");
  const std::vector<unsigned char> picture = TestPicture(800, 600);
  ASSERT_TRUE(WriteBmpFile(path.c_str(), 800, 600, picture.data()));
  const std::string bytes = ReadFile(path);
  // A row of 800 pixels is 2400 bytes, already a multiple of four, so 54 + 2400 * 600.
  EXPECT_EQ(bytes.size(), 1440054u);
  EXPECT_EQ(LittleEndianAt(bytes, 2, 4), 1440054u);
  EXPECT_EQ(DecodeBmpPixels(bytes), picture);
}

TEST(BmpWriter, ReplacesAnEarlierFileWhole) {
  TempFolder folder;
  const std::string path = folder.Path("picture.bmp");
  // Longer than the 70 bytes written next, so a leftover tail would show in the size.
  WriteFile(path, std::string(5000, 'x'));
  const std::vector<unsigned char> picture = TestPicture(2, 2);
  ASSERT_TRUE(WriteBmpFile(path.c_str(), 2, 2, picture.data()));
  EXPECT_EQ(ReadFile(path).size(), 54u + 2 * 8);
  EXPECT_EQ(ListFolder(folder.path()), "picture.bmp\n");
}

// Failures are told to the caller; an earlier file stays as it was and nothing is left.
TEST(BmpWriter, ReportsFilesThatCannotBeWritten) {
  TempFolder folder;
  // This picture takes 54 + 32 * 10 = 374 bytes, beyond the 100 allowed in the child process
  // below.
  const std::vector<unsigned char> picture = TestPicture(10, 10);
  const std::string earlier = folder.Path("earlier.bmp");
  WriteFile(earlier, "earlier picture");

  EXPECT_FALSE(WriteBmpFile(folder.Path("missing/picture.bmp").c_str(), 10, 10, picture.data()));
  // errno is read straight after each call, before another library call can change it.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(WriteBmpFile(folder.path().c_str(), 10, 10, picture.data()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(WriteBmpFile("/dev/full", 10, 10, picture.data()));
  EXPECT_EQ(errno, ENOSPC);
  // Past the file size limit, in a child process where SIGXFSZ keeps its default action.
  EXPECT_EXIT(
      {
        LimitFileSize(100);
        const bool written = WriteBmpFile(earlier.c_str(), 10, 10, picture.data());
        std::exit(!written && errno == EFBIG ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(WriteBmpFile(earlier.c_str(), -1, 10, picture.data()));
  EXPECT_FALSE(WriteBmpFile(earlier.c_str(), 10, -1, picture.data()));

  EXPECT_EQ(ReadFile(earlier), "earlier picture");
  EXPECT_EQ(ListFolder(folder.path()), "earlier.bmp\n");
}

TEST(BmpWriter, FullDiskKeepsTheEarlierFile) {
  TempFolder folder;
  const std::string disk = folder.Path("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  // Declared after folder, so it is destroyed first, while the mount point still exists.
  PrivateTmpfs tmpfs(disk);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = disk + "/picture.bmp";
  // Must come before Fill, while the disk still has room.
  WriteFile(path, "earlier picture");
  tmpfs.Fill();

  const std::vector<unsigned char> picture = TestPicture(100, 100);
  EXPECT_FALSE(WriteBmpFile(path.c_str(), 100, 100, picture.data()));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(ReadFile(path), "earlier picture");
  EXPECT_EQ(ListFolder(disk), "filler\npicture.bmp\n");
}

}  // namespace
