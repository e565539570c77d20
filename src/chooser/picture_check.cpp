#include "chooser/picture_check.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

using Bytes = const unsigned char*;

std::uint32_t LittleEndian(Bytes at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; i--) value = (value << 8) | at[i];
  return value;
}

std::uint32_t BigEndian(Bytes at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; i++) value = (value << 8) | at[i];
  return value;
}

bool SaneSize(long long width, long long height) {
  return width >= 1 && height >= 1 && width <= previewMaxSide && height <= previewMaxSide &&
         width * height <= previewMaxPixels;
}

// Whether data starts with magic, or with as much of it as there is: a file too short to
// tell is claimed too, so that no other reader guesses at it.
bool StartsWith(Bytes data, std::size_t size, const char* magic, std::size_t length) {
  return size > 0 && std::memcmp(data, magic, size < length ? size : length) == 0;
}

// --- BMP: what the toolkit's reader reads, it reads as the header says, so every count and
// offset it follows must be one the file can hold.

PictureCheck CheckBmp(Bytes data, std::size_t size) {
  if (size < 18) return PictureCheck::Blank;
  const std::uint32_t headerSize = LittleEndian(data + 14, 4);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124) {
    return PictureCheck::Blank;
  }
  if (14 + headerSize > size) return PictureCheck::Blank;

  long long width, height;
  std::uint32_t planes, depth, compression = 0, colours;
  if (core) {
    width = LittleEndian(data + 18, 2);
    height = LittleEndian(data + 20, 2);
    planes = LittleEndian(data + 22, 2);
    depth = LittleEndian(data + 24, 2);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return PictureCheck::Blank;
    colours = depth <= 8 ? 1u << depth : 0;
  } else {
    width = static_cast<std::int32_t>(LittleEndian(data + 18, 4));
    // A negative height means the rows run from the top.
    height = static_cast<std::int32_t>(LittleEndian(data + 22, 4));
    if (height < 0) height = -height;
    planes = LittleEndian(data + 26, 2);
    depth = LittleEndian(data + 28, 2);
    compression = LittleEndian(data + 30, 4);
    const std::uint32_t coloursUsed = LittleEndian(data + 46, 4);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
      return PictureCheck::Blank;
    }
    // Uncompressed, or 16 and 32 bits with their channel masks; run-length encoding is not
    // previewed.
    const bool bitFields = compression == 3 && (depth == 16 || depth == 32);
    if (compression != 0 && !bitFields) return PictureCheck::Blank;
    // The colour table the reader fills holds 256 entries; a picture of 8 bits or less
    // uses at most 2^depth of them.
    const std::uint32_t mostColours = depth <= 8 ? 1u << depth : 256;
    if (coloursUsed > mostColours) return PictureCheck::Blank;
    colours = coloursUsed != 0 || depth > 8 ? coloursUsed : 1u << depth;
  }
  if (planes != 1 || !SaneSize(width, height)) return PictureCheck::Blank;

  // The colour table follows the header, with the three channel masks first when a
  // 40-byte header does not hold them.
  std::uint64_t tableEnd = 14ull + headerSize + colours * (core ? 3ull : 4ull);
  if (compression == 3 && headerSize == 40) tableEnd += 12;
  const std::uint64_t pixelsAt = LittleEndian(data + 10, 4);
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
  if (pixelsAt < tableEnd || pixelsAt + rowBytes * static_cast<std::uint64_t>(height) > size) {
    return PictureCheck::Blank;
  }
  return PictureCheck::Bmp;
}

// --- PNG: the reader trusts the size in the header, and its inflater swallows whatever
// follows the picture's data, so the compressed data must inflate to exactly the picture.

// The inflated size of a picture's rows: each row starts with a filter byte, and an
// interlaced picture is stored as seven smaller ones.
std::uint64_t PngDataSize(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel,
                          bool interlaced) {
  struct Pass {
    std::uint64_t x, y, dx, dy;
  };
  static const Pass whole[] = {{0, 0, 1, 1}};
  static const Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass* passes = interlaced ? adam7 : whole;
  const int count = interlaced ? 7 : 1;
  std::uint64_t total = 0;
  for (int i = 0; i < count; i++) {
    const Pass& pass = passes[i];
    if (width <= pass.x || height <= pass.y) continue;
    const std::uint64_t columns = (width - pass.x + pass.dx - 1) / pass.dx;
    const std::uint64_t rows = (height - pass.y + pass.dy - 1) / pass.dy;
    total += rows * (1 + (columns * bitsPerPixel + 7) / 8);
  }
  return total;
}

// Inflates a zlib stream as it comes, piece by piece, counting what it gives but keeping
// none of it.
class Inflation {
 public:
  explicit Inflation(std::uint64_t limit) : limit_(limit), total_(0), ended_(false) {
    std::memset(&stream_, 0, sizeof stream_);
    ok_ = inflateInit(&stream_) == Z_OK;
  }
  ~Inflation() { inflateEnd(&stream_); }

  // False as soon as the stream is broken, goes on past its end, or gives more than limit.
  bool Add(Bytes data, std::size_t length) {
    if (length == 0 || !ok_) return ok_;
    if (ended_) return ok_ = false;
    stream_.next_in = const_cast<unsigned char*>(data);
    stream_.avail_in = static_cast<uInt>(length);
    unsigned char scratch[1 << 14];
    while (ok_ && stream_.avail_in > 0 && !ended_) {
      stream_.next_out = scratch;
      stream_.avail_out = sizeof scratch;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      total_ += sizeof scratch - stream_.avail_out;
      ended_ = result == Z_STREAM_END;
      ok_ = (result == Z_OK || ended_) && total_ <= limit_;
    }
    return ok_ = ok_ && stream_.avail_in == 0;
  }
  // Whether the stream ended, within the limit.
  bool Ended() const { return ok_ && ended_; }
  std::uint64_t total() const { return total_; }

 private:
  z_stream stream_;
  std::uint64_t limit_;
  std::uint64_t total_;
  bool ended_;
  bool ok_;
};

// The compressed part of a text or colour profile chunk: what follows its keyword (which
// ends with a zero byte) and the fields after that; null when the chunk is of another type
// or holds nothing compressed. *broken is set when its fields do not add up.
Bytes CompressedPart(Bytes type, Bytes body, std::size_t length, std::size_t* compressedLength,
                     bool* broken) {
  const bool international = std::memcmp(type, "iTXt", 4) == 0;
  if (!international && std::memcmp(type, "zTXt", 4) != 0 && std::memcmp(type, "iCCP", 4) != 0) {
    return nullptr;
  }
  Bytes end = body + length;
  Bytes at = static_cast<Bytes>(std::memchr(body, 0, length < 80 ? length : 80));
  *broken = !at || end - at < 3;
  if (*broken) return nullptr;
  at++;
  if (international) {
    // A flag, the method, then a language tag and a translated keyword, each ending in 0.
    const bool compressed = at[0] == 1;
    at += 2;
    for (int i = 0; i < 2 && !*broken; i++) {
      at = static_cast<Bytes>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
      *broken = !at;
      if (at) at++;
    }
    if (*broken || !compressed) return nullptr;
  } else {
    at++;  // the method
  }
  *compressedLength = static_cast<std::size_t>(end - at);
  return at;
}

PictureCheck CheckPng(Bytes data, std::size_t size) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 + 12 + 13 || std::memcmp(data, signature, 8) != 0) return PictureCheck::Blank;
  if (BigEndian(data + 8, 4) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    return PictureCheck::Blank;
  }
  Bytes header = data + 16;
  const std::uint32_t width = BigEndian(header, 4);
  const std::uint32_t height = BigEndian(header + 4, 4);
  const int depth = header[8];
  const int colourType = header[9];
  if (!SaneSize(width, height) || header[10] != 0 || header[11] != 0 || header[12] > 1) {
    return PictureCheck::Blank;
  }
  int channels;
  bool depthAllowed;
  switch (colourType) {
    case 0:  // grey
      channels = 1;
      depthAllowed = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:  // palette
      channels = 1;
      depthAllowed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:  // RGB
    case 4:  // grey and alpha
    case 6:  // RGB and alpha
      channels = colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
      depthAllowed = depth == 8 || depth == 16;
      break;
    default:
      return PictureCheck::Blank;
  }
  if (!depthAllowed) return PictureCheck::Blank;

  const std::uint64_t dataSize =
      PngDataSize(width, height, static_cast<std::uint64_t>(depth) * channels, header[12] == 1);
  Inflation pixels(dataSize);
  // The reader inflates text and colour profiles too, each up to megabytes; a picture gets
  // this much of them in all.
  std::uint64_t extrasLeft = 1 << 20;
  enum { Before, Inside, After } pixelData = Before;
  std::size_t at = 8 + 12 + 13;
  for (;;) {
    if (size - at < 12) return PictureCheck::Blank;
    const std::uint32_t length = BigEndian(data + at, 4);
    Bytes type = data + at + 4;
    if (length > size - at - 12) return PictureCheck::Blank;
    for (int i = 0; i < 4; i++) {
      const unsigned char c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return PictureCheck::Blank;
    }
    Bytes body = type + 4;
    at += 12 + length;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      // The picture's data comes in one run of chunks.
      if (pixelData == After || !pixels.Add(body, length)) return PictureCheck::Blank;
      pixelData = Inside;
      continue;
    }
    if (pixelData == Inside) pixelData = After;
    if (std::memcmp(type, "IHDR", 4) == 0) return PictureCheck::Blank;
    std::size_t compressedLength = 0;
    bool broken = false;
    if (Bytes compressed = CompressedPart(type, body, length, &compressedLength, &broken)) {
      Inflation extra(extrasLeft);
      if (!extra.Add(compressed, compressedLength) || !extra.Ended()) return PictureCheck::Blank;
      extrasLeft -= extra.total();
    }
    if (broken) return PictureCheck::Blank;
  }
  return pixels.Ended() && pixels.total() == dataSize ? PictureCheck::Png : PictureCheck::Blank;
}

// --- JPEG: the reader decodes whatever frame the file declares, once for every scan, so
// the frame must be one it supports, of a sane size, with few scans, and the file whole.

PictureCheck CheckJpeg(Bytes data, std::size_t size) {
  if (size < 4 || data[0] != 0xff || data[1] != 0xd8) return PictureCheck::Blank;
  bool frame = false;
  int scans = 0;
  std::size_t at = 2;
  for (;;) {
    if (at >= size || at > previewMaxJpegBytes || data[at] != 0xff) return PictureCheck::Blank;
    while (at < size && data[at] == 0xff) at++;  // fill bytes
    if (at >= size) return PictureCheck::Blank;
    const int marker = data[at++];
    if (marker == 0xd9) return frame && scans > 0 ? PictureCheck::Jpeg : PictureCheck::Blank;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
    if (size - at < 2) return PictureCheck::Blank;
    const std::size_t length = BigEndian(data + at, 2);
    if (length < 2 || length > size - at) return PictureCheck::Blank;
    Bytes segment = data + at + 2;
    const std::size_t bodyLength = length - 2;
    at += length;

    if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
      // Baseline, extended or progressive Huffman-coded, 8 bits, grey or three colours.
      if (frame || bodyLength < 6) return PictureCheck::Blank;
      const int components = segment[5];
      if (segment[0] != 8 || (components != 1 && components != 3) ||
          bodyLength != 6 + 3u * components ||
          !SaneSize(BigEndian(segment + 3, 2), BigEndian(segment + 1, 2))) {
        return PictureCheck::Blank;
      }
      for (int i = 0; i < components; i++) {
        const int sampling = segment[6 + 3 * i + 1];
        const int h = sampling >> 4, v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4 || segment[6 + 3 * i + 2] > 3) {
          return PictureCheck::Blank;
        }
      }
      frame = true;
    } else if (marker == 0xda) {
      if (!frame || ++scans > previewMaxScans || bodyLength < 1) return PictureCheck::Blank;
      const int components = segment[0];
      if (components < 1 || components > 4 || bodyLength != 4 + 2u * components) {
        return PictureCheck::Blank;
      }
      // The coded data runs to the next marker: 0xff not followed by a stuffed zero or
      // a restart marker.
      while (at + 1 < size && !(data[at] == 0xff && data[at + 1] != 0 &&
                                (data[at + 1] < 0xd0 || data[at + 1] > 0xd7))) {
        at++;
      }
      if (at + 1 >= size) return PictureCheck::Blank;
    } else if (marker != 0xc4 && marker != 0xdb && marker != 0xdd && marker != 0xfe &&
               !(marker >= 0xe0 && marker <= 0xef)) {
      // Other frames (lossless, hierarchical, arithmetic-coded), a second start of image,
      // a height given after the fact, reserved markers.
      return PictureCheck::Blank;
    }
  }
}

}  // namespace

PictureCheck CheckPicture(const unsigned char* data, std::size_t size) {
  if (StartsWith(data, size, "BM", 2)) return CheckBmp(data, size);
  if (StartsWith(data, size, "\x89PNG", 4)) return CheckPng(data, size);
  if (StartsWith(data, size, "\xff\xd8", 2)) return CheckJpeg(data, size);
  // GIF and the portable anymaps are not previewed.
  if (StartsWith(data, size, "GIF8", 4)) return PictureCheck::Blank;
  if (size > 0 && data[0] == 'P' && (size == 1 || (data[1] >= '1' && data[1] <= '7'))) {
    return PictureCheck::Blank;
  }
  return PictureCheck::NotAPicture;
}
