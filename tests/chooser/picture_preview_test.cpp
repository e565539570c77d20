// Crafted pictures through the toolkit's shared picture cache, asked exactly as the file
// chooser's preview asks it, with the program's guards in place. Every one of the hostile
// files here crashed, froze or exhausted the program through the toolkit's own readers.
#include <FL/Fl_Shared_Image.H>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "chooser/file_preview.h"
#include "chooser/preview_handler.h"
#include "formats/bmp_writer.h"
#include "support/temp_folder.h"

namespace {

// --- Pictures built byte by byte ---

void Put(std::string* out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) (*out)[at + i] = static_cast<char>(value >> (8 * i));
}

// A BMP with a 40-byte header, sound as it stands: 4x3 pixels of 24 bits, each row padded
// to 12 bytes, every pixel byte `fill`. Cases change one field or another afterwards.
struct Bmp {
  std::uint32_t pixelsAt = 54, headerSize = 40, compression = 0, coloursUsed = 0;
  std::int32_t width = 4, height = 3;
  std::uint16_t planes = 1, depth = 24;
  std::size_t fileSize = 54 + 12 * 3;
  char fill = 0x01;

  std::string Bytes() const {
    std::string out(fileSize, fill);
    out.replace(0, 2, "BM");
    Put(&out, 2, static_cast<std::uint32_t>(fileSize), 4);
    Put(&out, 6, 0, 4);
    Put(&out, 10, pixelsAt, 4);
    Put(&out, 14, headerSize, 4);
    Put(&out, 18, static_cast<std::uint32_t>(width), 4);
    Put(&out, 22, static_cast<std::uint32_t>(height), 4);
    Put(&out, 26, planes, 2);
    Put(&out, 28, depth, 2);
    Put(&out, 30, compression, 4);
    for (std::size_t at = 34; at < 46; at += 4) Put(&out, at, 0, 4);  // sizes, resolution
    Put(&out, 46, coloursUsed, 4);
    Put(&out, 50, 0, 4);
    return out;
  }
};

std::string BigEndian(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; i++) out[i] = static_cast<char>(value >> (24 - 8 * i));
  return out;
}

std::string Chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
  return BigEndian(static_cast<std::uint32_t>(data.size())) + typed +
         BigEndian(static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(typed.size()))));
}

std::string Deflate(const std::string& data) {
  std::string out(compressBound(data.size()), '\0');
  uLongf length = out.size();
  compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), 9);
  out.resize(length);
  return out;
}

// An RGB PNG of the given size whose header claims claimedWidth x claimedHeight, holding
// the rows of the real size (grey) followed by extraZeros more inflated bytes, and the given
// chunks before its data.
std::string Png(int width, int height, std::uint32_t claimedWidth, std::uint32_t claimedHeight,
                const std::string& chunksBefore = "", std::size_t extraZeros = 0) {
  std::string header = BigEndian(claimedWidth) + BigEndian(claimedHeight);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string rows;
  for (int y = 0; y < height; y++) rows += '\0' + std::string(3 * width, '\x80');
  rows += std::string(extraZeros, '\0');
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + chunksBefore + Chunk("IDAT", Deflate(rows)) +
         Chunk("IEND", "");
}

std::string SoundPng(int width, int height) {
  return Png(width, height, width, height);
}

// A zTXt chunk whose text inflates to `size` bytes.
std::string CompressedText(std::size_t size) {
  return Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate(std::string(size, 'a')));
}

// A 16x8 baseline JPEG, as ImageMagick writes it.
const std::string soundJpeg(
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00"
    "\x43"
    "\x00\x0a\x07\x07\x08\x07\x06\x0a\x08\x08\x08\x0b\x0a\x0a\x0b\x0e\x18\x10\x0e\x0d\x0d\x0e\x1d"
    "\x15"
    "\x16\x11\x18\x23\x1f\x25\x24\x22\x1f\x22\x21\x26\x2b\x37\x2f\x26\x29\x34\x29\x21\x22\x30\x41"
    "\x31"
    "\x34\x39\x3b\x3e\x3e\x3e\x25\x2e\x44\x49\x43\x3c\x48\x37\x3d\x3e\x3b\xff\xdb\x00\x43\x01\x0a"
    "\x0b"
    "\x0b\x0e\x0d\x0e\x1c\x10\x10\x1c\x3b\x28\x22\x28\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b"
    "\x3b"
    "\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b"
    "\x3b"
    "\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\x3b\xff\xc0\x00\x11\x08\x00\x08\x00\x10"
    "\x03"
    "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x15\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x06\xff\xc4\x00\x16\x10\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x00\x00\x00\x00\x00\x00\x15\x62\xff\xc4\x00\x15\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x00\x00\x00\x00\x00\x05\x06\xff\xc4\x00\x19\x11\x00\x02\x03\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x00\x00\x00\x00\x00\x52\x04\x05\x15\x16\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f"
    "\x00"
    "\x83\xa3\xa2\x8e\x81\x7f\xcf\xd7\xa0\x8e\xe4\xe6\x3f\xff\xd9",
    303);
// Where the frame header gives the height, then the width; where the one scan starts.
const std::size_t jpegFrameAt = soundJpeg.find("\xff\xc0") + 5;
const std::size_t jpegScanAt = soundJpeg.find("\xff\xda");

std::string JpegClaiming(int width, int height) {
  std::string out = soundJpeg;
  out[jpegFrameAt] = static_cast<char>(height >> 8);
  out[jpegFrameAt + 1] = static_cast<char>(height);
  out[jpegFrameAt + 2] = static_cast<char>(width >> 8);
  out[jpegFrameAt + 3] = static_cast<char>(width);
  return out;
}

// The sound JPEG with its scan given `scans` times, as a file made to be decoded over and over.
std::string JpegWithScans(int scans) {
  const std::string scan = soundJpeg.substr(jpegScanAt, soundJpeg.size() - 2 - jpegScanAt);
  std::string out = soundJpeg.substr(0, jpegScanAt);
  for (int i = 0; i < scans; i++) out += scan;
  return out + "\xff\xd9";
}

// --- The table ---

enum class Shown { Text, Blank, Picture };

struct PictureCase {
  const char* name;
  std::string content;
  Shown shown;
  int width, height;  // of a picture shown
};

std::vector<PictureCase> Cases() {
  Bmp manyColours;  // an 8-bit picture that claims more colours than its table's 256
  manyColours.depth = 8;
  manyColours.coloursUsed = 0x7fffffff;
  manyColours.fileSize = 2048;
  Bmp wide;
  wide.width = 0x20000000;
  wide.height = 1;
  wide.depth = 32;
  Bmp hugeHeader;
  hugeHeader.headerSize = 0x7fffffff;
  Bmp huge;
  huge.width = huge.height = 0x0fffffff;
  Bmp hugeTopDown;
  hugeTopDown.width = 0x7fffffff;
  hugeTopDown.height = -0x7fffffff;
  Bmp noWidth;
  noWidth.width = 0;
  Bmp shortRows;  // the rows run past the end of the file
  shortRows.fileSize = 54 + 12 * 2;
  Bmp pixelsBeyond;
  pixelsBeyond.pixelsAt = 1 << 20;
  Bmp pixelsInHeader;  // no room for the 256 colours of an 8-bit picture
  pixelsInHeader.depth = 8;
  Bmp runLength;
  runLength.depth = 8;
  runLength.compression = 1;
  runLength.pixelsAt = 54 + 1024;
  runLength.fileSize = 54 + 1024 + 12;
  Bmp twoPlanes;
  twoPlanes.planes = 2;
  Bmp soundPalette;  // 8 bits, its table of 256 colours, 4-byte rows
  soundPalette.depth = 8;
  soundPalette.pixelsAt = 54 + 1024;
  soundPalette.fileSize = 54 + 1024 + 4 * 3;

  std::string xbm =
      "#define x_width 200000\n#define x_height 200000\nstatic char x_bits[]={0x00};\n";
  std::string xpm =
      "/* XPM */\nstatic char *x[] = {\n\"4 3 2147483647 1\",\n\"a c #000000\",\n"
      "\"aaaa\",\n\"aaaa\",\n\"aaaa\"\n};\n";

  // clang-format off
  return {
      {"pose.pos",             "0.2 3.14 -50 0 0 0 0\n0 0\n",             Shown::Text,    0, 0},
      {"sound-24-bit.bmp",     Bmp().Bytes(),                              Shown::Picture, 4, 3},
      {"sound-8-bit.bmp",      soundPalette.Bytes(),                       Shown::Picture, 4, 3},
      {"sound.png",            SoundPng(5, 2),                             Shown::Picture, 5, 2},
      {"sound.jpg",            soundJpeg,                                  Shown::Picture, 16, 8},
      {"many-colours.bmp",     manyColours.Bytes(),                        Shown::Blank,   0, 0},
      {"wide.bmp",             wide.Bytes(),                               Shown::Blank,   0, 0},
      {"huge-header.bmp",      hugeHeader.Bytes(),                         Shown::Blank,   0, 0},
      {"huge.bmp",             huge.Bytes(),                               Shown::Blank,   0, 0},
      {"huge-top-down.bmp",    hugeTopDown.Bytes(),                        Shown::Blank,   0, 0},
      {"no-width.bmp",         noWidth.Bytes(),                            Shown::Blank,   0, 0},
      {"short-rows.bmp",       shortRows.Bytes(),                          Shown::Blank,   0, 0},
      {"pixels-beyond.bmp",    pixelsBeyond.Bytes(),                       Shown::Blank,   0, 0},
      {"pixels-in-header.bmp", pixelsInHeader.Bytes(),                     Shown::Blank,   0, 0},
      {"run-length.bmp",       runLength.Bytes(),                          Shown::Blank,   0, 0},
      {"two-planes.bmp",       twoPlanes.Bytes(),                          Shown::Blank,   0, 0},
      {"cut-short.bmp",        "BM old",                                   Shown::Blank,   0, 0},
      {"huge.png",             Png(1, 1, 0x7fffffff, 0x7fffffff),          Shown::Blank,   0, 0},
      {"too-many-pixels.png",  Png(1, 1, 4096, 4096),                      Shown::Blank,   0, 0},
      {"short-data.png",       Png(5, 1, 5, 2),                            Shown::Blank,   0, 0},
      {"data-bomb.png",        Png(5, 2, 5, 2, "", 20 << 20),              Shown::Blank,   0, 0},
      {"text-bomb.png",        Png(5, 2, 5, 2, CompressedText(4 << 20)),   Shown::Blank,   0, 0},
      {"some-text.png",        Png(5, 2, 5, 2, CompressedText(1000)),      Shown::Picture, 5, 2},
      {"huge.jpg",             JpegClaiming(65535, 65535),                 Shown::Blank,   0, 0},
      {"no-height.jpg",        JpegClaiming(16, 0),                        Shown::Blank,   0, 0},
      {"many-scans.jpg",       JpegWithScans(5000),                        Shown::Blank,   0, 0},
      {"cut-short.jpg",        soundJpeg.substr(0, 200),                   Shown::Blank,   0, 0},
      {"huge.gif",             std::string("GIF89a\xff\xff\xff\xff\x80\0\0", 13) +
                               std::string("\0\0\0\xff\xff\xff,\0\0\0\0\xff\xff\xff\xff\0\x02\x02\x44\x01\0;", 22),
                                                                           Shown::Blank,   0, 0},
      {"huge.ppm",             "P6\n2000000000 2000000000\n255\n" + std::string(90, '\x7f'),
                                                                           Shown::Blank,   0, 0},
      {"huge.xbm",             xbm,                                        Shown::Blank,   0, 0},
      {"colours.xpm",          xpm,                                        Shown::Blank,   0, 0},
  };
  // clang-format on
}

// What the chooser's preview does for path: the program files the preview, the shared cache
// is asked for the picture, and a large one is scaled to the box.
struct Preview {
  bool found = false;
  int width = 0, height = 0, depth = 0;
  double seconds = 0;
};

Preview PreviewLikeTheChooser(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  FilePreviewOf(path.c_str());
  Preview preview;
  if (Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str())) {
    preview.found = true;
    preview.width = image->w();
    preview.height = image->h();
    preview.depth = image->d();
    const int box = 150;
    if (image->w() > box || image->h() > box) {
      // The copy is filed in the cache too: released, not deleted, as the chooser does.
      static_cast<Fl_Shared_Image*>(image->copy(box, box * image->h() / image->w()))->release();
    }
    image->release();
  }
  preview.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return preview;
}

}  // namespace

TEST(PicturePreview, CraftedPicturesPreviewBlankAndSoundOnesAsThemselves) {
  // Image formats registered first, so the guard must put itself ahead of them.
  fl_register_images();
  GuardPicturePreviews();
  TempFolder folder;
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(c.name);
    WriteFile(path, c.content);
    const Preview preview = PreviewLikeTheChooser(path);
    EXPECT_LT(preview.seconds, 1.0);
    ASSERT_TRUE(preview.found);
    // A text preview is drawn, not a picture of pixels: it has no depth.
    EXPECT_EQ(preview.depth == 0, c.shown == Shown::Text);
    switch (c.shown) {
      case Shown::Text:  // the file's first lines
        break;
      case Shown::Blank:
        EXPECT_EQ(preview.width, 1);
        EXPECT_EQ(preview.height, 1);
        break;
      case Shown::Picture:
        EXPECT_EQ(preview.width, c.width);
        EXPECT_EQ(preview.height, c.height);
        break;
    }
  }
}

TEST(PicturePreview, APictureWrittenByTheProgramPreviewsAsItself) {
  GuardPicturePreviews();
  fl_register_images();
  TempFolder folder;
  const std::string path = folder.Path("shot.bmp");
  const std::vector<unsigned char> pixels(801 * 3 * 5, 200);
  ASSERT_TRUE(WriteBmpFile(path.c_str(), 801, 5, pixels.data()));
  const Preview preview = PreviewLikeTheChooser(path);
  EXPECT_TRUE(preview.found);
  EXPECT_EQ(preview.width, 801);
  EXPECT_EQ(preview.height, 5);
}

// A file that changes between two previews under the same name is looked at again: the
// blank held for an XPM file goes once it is a picture, and comes back when it is XPM again.
TEST(PicturePreview, TheGuardFollowsAFileThatChanges) {
  GuardPicturePreviews();
  fl_register_images();
  TempFolder folder;
  const std::string path = folder.Path("changing");
  const std::string xpm = "/* XPM */\n\"2147483647 1 1 1\",\n";
  WriteFile(path, xpm);
  EXPECT_EQ(PreviewLikeTheChooser(path).width, 1);
  WriteFile(path, SoundPng(5, 2) + "\n");  // a different size, as a rewrite may not show otherwise
  EXPECT_EQ(PreviewLikeTheChooser(path).width, 5);
  WriteFile(path, xpm);
  EXPECT_EQ(PreviewLikeTheChooser(path).width, 1);
}
