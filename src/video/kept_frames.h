// Pictures kept aside, each deflated on its own, until they can be used: a GIF's frames wait
// there until the palette made from all of them is known.
#pragma once

#include <sys/types.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The frames are kept in a file of no name in a folder, not in memory, so that a run of any
// length needs no more memory than a few frames and its index: 16 bytes a frame. A file of
// no name goes with the process, however it ends, so nothing is ever left behind.
class KeptFrames {
 public:
  // The largest frame kept, which zlib takes in one piece.
  static constexpr std::size_t MaxFrameBytes = 1u << 30;

  // Frames of rows rows of rowBytes bytes each, kept in a file in the folder open as folder.
  KeptFrames(int rows, std::size_t rowBytes, int folder);
  ~KeptFrames();

  // Keeps a frame whose first row is at first, the next step bytes on (a negative step for a
  // picture stored bottom row first): its rows are kept in that order. False, with error()
  // set, when the file cannot take it (a full disk), or the frame is larger than
  // MaxFrameBytes.
  bool Add(const unsigned char* first, std::ptrdiff_t step);
  // Restores frame index into rows of rowBytes bytes, without gaps. False, with error() set,
  // when it cannot.
  bool Take(std::size_t index, unsigned char* rows);
  std::size_t count() const { return frames_.size(); }
  // The bytes the kept frames take on disk.
  std::uint64_t size() const { return static_cast<std::uint64_t>(end_); }
  // The errno of the first failure, 0 if none.
  int error() const { return error_; }

 private:
  KeptFrames(const KeptFrames&) = delete;
  KeptFrames& operator=(const KeptFrames&) = delete;

  bool Fail(int code);

  struct Block {
    off_t offset;
    std::size_t size;
  };

  int rows_;
  std::size_t rowBytes_;
  int fd_;  // the file the frames are kept in, -1 when it could not be made
  off_t end_;
  z_stream deflater_;
  bool deflaterReady_;
  std::vector<unsigned char> scratch_;  // one frame's worst case, reused both ways
  std::vector<Block> frames_;
  int error_;
};
