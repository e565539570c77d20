/*
 * Checks what FLTK's shared-image loader hands back for BMP files once GuardBmpPreviews has run.
 * Each test installs the guard, registers the image formats, writes into a temporary folder and
 * loads by path: a broken file must come back as a 1 by 1 image, a sound one at its own size.
 */
#include "files/bmp_preview_guard.h"

#include <FL/Fl_Shared_Image.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/bmp_writer.h"
#include "support/temp_folder.h"

namespace {

// A 54-byte BMP header claiming the given size, followed by no pixels at all.
std::string HeaderClaiming(int width, int height) {
  std::string header(54, '\0');
  header[0] = 'B';
  header[1] = 'M';
  header[14] = 40;
  // Lowest byte first: 0x0fffffff becomes ff ff ff 0f, and -0x7fffffff becomes 01 00 00 80, a
  // negative height being how BMP marks rows stored top-down.
  for (int i = 0; i < 4; i++) {
    header[18 + i] = static_cast<char>(width >> (8 * i));
    header[22 + i] = static_cast<char>(height >> (8 * i));
  }
  header[26] = 1;
  header[28] = 24;
  return header;
}

}  // namespace

// Each of these once aborted the program from inside the file chooser's preview.
TEST(BmpPreviewGuard, BrokenBmpFilesPreviewBlankInsteadOfEndingTheProgram) {
  GuardBmpPreviews();
  fl_register_images();
  TempFolder folder;
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut-short.bmp", "BM old"},
      {"huge.bmp", HeaderClaiming(0x0fffffff, 0x0fffffff)},
      {"huge-top-down.bmp", HeaderClaiming(0x7fffffff, -0x7fffffff)},
      {"no-width.bmp", HeaderClaiming(0, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(c.name);
    WriteFile(path, c.content);
    Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w(), 1);
    EXPECT_EQ(image->h(), 1);
    // Gives back the reference that get took.
    image->release();
  }
}

TEST(BmpPreviewGuard, SoundBmpFilesStillPreviewAsThemselves) {
  GuardBmpPreviews();
  fl_register_images();
  TempFolder folder;
  const std::string path = folder.Path("shot.bmp");
  // A row is 7 * 3 = 21 bytes, not a multiple of four, so a 24-bit BMP has to pad it to 24.
  const std::vector<unsigned char> pixels(7 * 5 * 3, 200);
  ASSERT_TRUE(WriteBmpFile(path.c_str(), 7, 5, pixels.data()));
  Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->w(), 7);
  EXPECT_EQ(image->h(), 5);
  image->release();
}
