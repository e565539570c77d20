// Frames deflated one by one with zlib at its fastest level, as raw deflate (no checksum):
// a drawn figure on a plain ground shrinks to a few percent of its size, at several hundred
// megabytes a second.
#include "video/kept_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// A file of no name in folder, for this process alone: O_TMPFILE where the file system has
// it, else a hidden name removed at once.
int MakeNamelessFile(int folder) {
  const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errors mean that the file system or kernel lacks O_TMPFILE, so a named file is
  // tried; any other is a real failure, passed on with errno untouched for the constructor to
  // record.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    const std::string name =
        ".gif-frames." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
    const int named = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (named >= 0) {
      unlinkat(folder, name.c_str(), 0);
      return named;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

KeptFrames::KeptFrames(int rows, std::size_t rowBytes, int folder)
    : rows_(rows), rowBytes_(rowBytes), fd_(-1), end_(0), deflaterReady_(false), error_(0) {
  std::memset(&deflater_, 0, sizeof deflater_);
  // The negative window bits select raw deflate with a 32 KB window; Take must inflate with the
  // same value.
  deflaterReady_ = deflateInit2(&deflater_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  fd_ = MakeNamelessFile(folder);
  if (fd_ < 0) Fail(errno);
}

KeptFrames::~KeptFrames() {
  if (fd_ >= 0) close(fd_);
  if (deflaterReady_) deflateEnd(&deflater_);
}

bool KeptFrames::Fail(int code) {
  // Later failures never replace the first, and a code of 0 becomes EIO so that error() cannot
  // read as success after a failure.
  if (error_ == 0) error_ = code ? code : EIO;
  return false;
}

bool KeptFrames::Add(const unsigned char* first, std::ptrdiff_t step) {
  const std::size_t whole = rowBytes_ * static_cast<std::size_t>(rows_);
  if (fd_ < 0) return Fail(error_);
  if (!deflaterReady_) return Fail(ENOMEM);
  if (whole > MaxFrameBytes) return Fail(EFBIG);
  // Sized once, at the first Add, since every frame has the same dimensions. Take reads into this
  // same buffer, so the two must not run at once on one object.
  if (scratch_.empty()) scratch_.resize(deflateBound(&deflater_, whole) + rows_ * 8 + 64);
  // Starting a new stream for each frame lets Take restore any of them without those before it.
  deflateReset(&deflater_);
  deflater_.next_out = scratch_.data();
  deflater_.avail_out = static_cast<uInt>(scratch_.size());
  for (int y = 0; y < rows_; y++) {
    deflater_.next_in = const_cast<unsigned char*>(first + y * step);
    deflater_.avail_in = static_cast<uInt>(rowBytes_);
    // Only the last row ends the stream; until then zlib may hold input back and find matches
    // across rows.
    const int status = deflate(&deflater_, y + 1 == rows_ ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return Fail(ENOMEM);
    if (deflater_.avail_in != 0) return Fail(EIO);  // the room above is never too small
  }
  const std::size_t size = deflater_.total_out;
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = pwrite(fd_, scratch_.data() + done, size - done, end_ + done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written == 0 ? EIO : errno);
    done += static_cast<std::size_t>(written);
  }
  // The index and end_ change only once the whole frame is written, so a failed Add leaves no
  // entry and the next one writes over its partial bytes. Frames of 500 and 300 bytes give {0,
  // 500} and {500, 300}, with end_ at 800.
  frames_.push_back({end_, size});
  end_ += static_cast<off_t>(size);
  return true;
}

bool KeptFrames::Take(std::size_t index, unsigned char* rows) {
  if (index >= frames_.size() || scratch_.size() < frames_[index].size) return Fail(EINVAL);
  const Block& block = frames_[index];
  for (std::size_t done = 0; done < block.size;) {
    const ssize_t got = pread(fd_, scratch_.data() + done, block.size - done, block.offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Fail(got == 0 ? EIO : errno);
    done += static_cast<std::size_t>(got);
  }
  z_stream inflater;
  std::memset(&inflater, 0, sizeof inflater);
  if (inflateInit2(&inflater, -15) != Z_OK) return Fail(ENOMEM);
  const std::size_t whole = rowBytes_ * static_cast<std::size_t>(rows_);
  inflater.next_in = scratch_.data();
  inflater.avail_in = static_cast<uInt>(block.size);
  inflater.next_out = rows;
  inflater.avail_out = static_cast<uInt>(whole);
  // avail_out keeps inflate within the caller's buffer, and the total must match exactly, so a
  // short frame fails too.
  const bool complete = inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.total_out == whole;
  inflateEnd(&inflater);
  return complete || Fail(EIO);
}
