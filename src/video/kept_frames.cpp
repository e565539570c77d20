// Frames deflated one by one with zlib at its fastest level, as raw deflate (no checksum):
// a drawn figure on a plain ground shrinks to a few percent of its size, at several hundred
// megabytes a second.
#include "video/kept_frames.h"

#include <climits>
#include <cstdlib>
#include <cstring>

KeptFrames::KeptFrames(int rows, std::size_t rowBytes)
    : rows_(rows), rowBytes_(rowBytes), deflaterReady_(false), size_(0) {
  std::memset(&deflater_, 0, sizeof deflater_);
  deflaterReady_ = deflateInit2(&deflater_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

KeptFrames::~KeptFrames() {
  for (const Block& block : frames_) std::free(block.data);
  if (deflaterReady_) deflateEnd(&deflater_);
}

bool KeptFrames::Add(const unsigned char* first, std::ptrdiff_t step) {
  const std::size_t whole = rowBytes_ * static_cast<std::size_t>(rows_);
  if (!deflaterReady_ || whole > MaxFrameBytes) return false;
  if (scratch_.empty()) scratch_.resize(deflateBound(&deflater_, whole) + rows_ * 8 + 64);
  deflateReset(&deflater_);
  deflater_.next_out = scratch_.data();
  deflater_.avail_out = static_cast<uInt>(scratch_.size());
  for (int y = 0; y < rows_; y++) {
    deflater_.next_in = const_cast<unsigned char*>(first + y * step);
    deflater_.avail_in = static_cast<uInt>(rowBytes_);
    const int status = deflate(&deflater_, y + 1 == rows_ ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    if (deflater_.avail_in != 0) return false;  // the room above is never too small
  }
  const std::size_t size = deflater_.total_out;
  unsigned char* data = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!data) return false;
  std::memcpy(data, scratch_.data(), size);
  frames_.push_back({data, size});
  size_ += size;
  return true;
}

bool KeptFrames::Take(std::size_t index, unsigned char* rows) {
  if (index >= frames_.size() || !frames_[index].data) return false;
  Block& block = frames_[index];
  z_stream inflater;
  std::memset(&inflater, 0, sizeof inflater);
  if (inflateInit2(&inflater, -15) != Z_OK) return false;
  const std::size_t whole = rowBytes_ * static_cast<std::size_t>(rows_);
  inflater.next_in = block.data;
  inflater.avail_in = static_cast<uInt>(block.size);
  inflater.next_out = rows;
  inflater.avail_out = static_cast<uInt>(whole);
  const bool complete = inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.total_out == whole;
  inflateEnd(&inflater);
  std::free(block.data);
  block.data = nullptr;
  size_ -= block.size;
  return complete;
}
