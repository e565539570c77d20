#include "formats/position_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The longest number a position file is read with. "%f" writes the largest float, with its
// sign, in 47 characters; this leaves room for hand-written digits. A longer number ends the
// reading as text that is not a number does.
constexpr int longestNumber = 64;

// Reads the numbers of a stream one by one with the same conversions fscanf would use, but
// holds at most longestNumber characters of one; fscanf itself keeps every character of a
// number in memory, so an endless run of digits from a pipe or a huge file would take
// memory without bound.
class NumberScanner {
 public:
  explicit NumberScanner(FILE* in) : in_(in), length_(0), taken_(0) {}

  bool ReadFloat(float* number) {
    int used = 0;
    return Next() && std::sscanf(run_, "%f%n", number, &used) == 1 && Keep(used);
  }
  bool ReadIndex(long long* index) {
    int used = 0;
    return Next() && std::sscanf(run_, "%lld%n", index, &used) == 1 && Keep(used);
  }

  // Reads on to the end of the stream, but no further than one byte past the size a
  // position stream may have; true when the stream holds no more than that.
  bool WithinSizeLimit() {
    while (taken_ <= PositionFileMaxBytes && Get() != EOF) {
    }
    return taken_ <= PositionFileMaxBytes;
  }

 private:
  // Fills run_ with the next characters that hold no white space, after skipping white
  // space as fscanf does: first what the last read left, then from the stream, up to one
  // character more than a number may take. So every number that fits converts exactly as
  // fscanf would convert it. False at the end of the input.
  bool Next() {
    int c = 0;
    if (length_ == 0) {
      do {
        c = Get();
      } while (c != EOF && std::isspace(c) && taken_ <= PositionFileMaxBytes);
      if (c == EOF || taken_ > PositionFileMaxBytes) return false;
      run_[length_++] = static_cast<char>(c);
    }
    while (length_ < longestNumber + 1 && (c = Get()) != EOF) {
      if (std::isspace(c)) {
        std::ungetc(c, in_);
        taken_--;
        break;
      }
      run_[length_++] = static_cast<char>(c);
    }
    run_[length_] = '\0';
    return true;
  }

  // Keeps what follows the used characters for the next read; false for a number too long.
  bool Keep(int used) {
    if (used > longestNumber) return false;
    length_ -= used;
    std::memmove(run_, run_ + used, static_cast<std::size_t>(length_));
    return true;
  }

  // Counts what is taken from the stream: past the size limit, nothing more is read.
  int Get() {
    const int c = std::getc(in_);
    if (c != EOF) taken_++;
    return c;
  }

  FILE* in_;
  char run_[longestNumber + 2];
  int length_;
  long taken_;  // characters taken from the stream and not put back
};

// "nan" and "inf" are readable by %f, but a camera or joint that is not finite cannot be
// drawn, and no drag brings the camera back from it; nor can a huge finite one, whose
// matrices overflow and which "%f" saves with forty digits that read back as infinity. So
// whatever lies beyond the limit counts as unreadable.
bool ReadNumber(NumberScanner* scanner, float* number) {
  return scanner->ReadFloat(number) && std::fabs(*number) <= PoseNumberLimit;
}

// Only the last value of an index counts, so a repeated index updates its pair: however
// long the file, the record holds at most one pair per control.
void Store(PositionRecord* record, unsigned int index, float value) {
  for (PositionRecord::Pair& pair : record->pairs) {
    if (pair.index == index) {
      pair.value = value;
      return;
    }
  }
  record->pairs.push_back({index, value});
}

}  // namespace

bool ReadPositionStream(FILE* in, unsigned int controlCount, PositionRecord* record,
                        std::string* problem) {
  std::string unused;
  if (!problem) problem = &unused;
  record->pairs.clear();
  NumberScanner scanner(in);
  bool read = true;
  for (float& number : record->camera) {
    if (!(read = ReadNumber(&scanner, &number))) break;
  }
  // The index is read signed and wide: read as unsigned, some negative numbers would
  // wrap around into range and name a control, where every negative index must stop.
  long long index;
  float value;
  while (read && scanner.ReadIndex(&index) && ReadNumber(&scanner, &value)) {
    if (index < 0 || static_cast<unsigned long long>(index) >= controlCount) break;
    Store(record, static_cast<unsigned int>(index), value);
  }
  if (!scanner.WithinSizeLimit()) {
    *problem = std::strerror(EFBIG);
    errno = EFBIG;
    return false;
  }
  if (std::ferror(in)) {
    *problem = std::strerror(errno);
    return false;
  }
  if (!read) *problem = "not a position file";
  return read;
}

bool ReadPositionFile(const char* path, unsigned int controlCount, PositionRecord* record,
                      std::string* problem) {
  std::string unused;
  if (!problem) problem = &unused;
  // Without O_NONBLOCK, opening a pipe that has no writer waits for one.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  struct stat status;
  const char* refusal = nullptr;
  // Why, for a caller that tells system errors from bad content by errno (0: not a system
  // error).
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    refusal = "not a regular file";
  } else if (status.st_size > PositionFileMaxBytes) {
    // Refused before reading a byte, however long reading it would take.
    error = EFBIG;
  }
  FILE* in = refusal || error ? nullptr : fdopen(fd, "r");
  if (!in) {
    if (!refusal && !error) error = errno;
    *problem = refusal ? refusal : std::strerror(error);
    close(fd);
    errno = error;
    return false;
  }
  const bool read = ReadPositionStream(in, controlCount, record, problem);
  std::fclose(in);
  return read;
}
