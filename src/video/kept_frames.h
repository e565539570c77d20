// Pictures kept in memory, each deflated on its own, until they can be used: a GIF's frames
// wait there until the palette made from all of them is known.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <vector>

class KeptFrames {
 public:
  // The largest frame kept, which zlib takes in one piece.
  static constexpr std::size_t MaxFrameBytes = 1u << 30;

  // Frames of rows rows of rowBytes bytes each.
  KeptFrames(int rows, std::size_t rowBytes);
  ~KeptFrames();

  // Keeps a frame whose first row is at first, the next step bytes on (a negative step for a
  // picture stored bottom row first): its rows are kept in that order. False when memory
  // runs out, or the frame is larger than MaxFrameBytes.
  bool Add(const unsigned char* first, std::ptrdiff_t step);
  // Restores frame index into rows of rowBytes bytes, without gaps, and lets go of its memory.
  // False when it cannot.
  bool Take(std::size_t index, unsigned char* rows);
  std::size_t count() const { return frames_.size(); }
  // The bytes the kept frames take.
  std::size_t size() const { return size_; }

 private:
  KeptFrames(const KeptFrames&) = delete;
  KeptFrames& operator=(const KeptFrames&) = delete;

  struct Block {
    unsigned char* data;
    std::size_t size;
  };

  int rows_;
  std::size_t rowBytes_;
  z_stream deflater_;
  bool deflaterReady_;
  std::vector<unsigned char> scratch_;  // one frame's worst case, reused
  std::vector<Block> frames_;
  std::size_t size_;
};
