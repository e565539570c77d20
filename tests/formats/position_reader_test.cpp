#include "formats/position_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/temp_folder.h"

// Loading cannot be made to take memory in proportion to the file: a file as large as a
// position file may be, naming one control over and over, reads into one pair holding the
// last value.
TEST(PositionReader, RepeatedIndexKeepsOnePairWithTheLastValue) {
  FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fputs("0.2 3 -50 0 0 0 0\n", in);
  int last = 0;
  while (std::ftell(in) < PositionFileMaxBytes - 32) std::fprintf(in, "3 %d\n7 1\n", ++last);
  std::rewind(in);

  PositionRecord record;
  ASSERT_TRUE(ReadPositionStream(in, 14, &record));
  std::fclose(in);

  ASSERT_EQ(record.pairs.size(), 2u);
  EXPECT_EQ(record.pairs[0].index, 3u);
  EXPECT_EQ(record.pairs[0].value, last);
  EXPECT_EQ(record.pairs[1].index, 7u);
}

namespace {

// How position files were read before the length of a number was bounded: fscanf alone,
// each number within the limit. It stays the measure for every number of a sane length.
bool ReadWithFscanf(FILE* in, unsigned int controlCount, PositionRecord* record, std::string*) {
  record->pairs.clear();
  for (float& number : record->camera) {
    if (std::fscanf(in, "%f", &number) != 1 || !(std::fabs(number) <= PoseNumberLimit)) {
      return false;
    }
  }
  long long index;
  float value;
  while (std::fscanf(in, "%lld", &index) == 1 && std::fscanf(in, "%f", &value) == 1 &&
         std::fabs(value) <= PoseNumberLimit) {
    if (index < 0 || static_cast<unsigned long long>(index) >= controlCount) break;
    bool stored = false;
    for (PositionRecord::Pair& pair : record->pairs) {
      if (pair.index == index) {
        pair.value = value;
        stored = true;
      }
    }
    if (!stored) record->pairs.push_back({static_cast<unsigned int>(index), value});
  }
  return true;
}

using Reader = bool (*)(FILE*, unsigned int, PositionRecord*, std::string*);

// The record text reads into, written out so that two can be compared at a glance.
std::string Read(Reader reader, const std::string& text) {
  std::string buffer = text.empty() ? std::string(" ") : text;
  FILE* in = fmemopen(&buffer[0], buffer.size(), "r");
  PositionRecord record;
  const bool read = reader(in, 14, &record, nullptr);
  std::fclose(in);
  if (!read) return "unreadable";
  char line[256];
  std::string out;
  for (float number : record.camera) {
    std::snprintf(line, sizeof line, "%a ", number);
    out += line;
  }
  for (const PositionRecord::Pair& pair : record.pairs) {
    std::snprintf(line, sizeof line, "| %u %a ", pair.index, pair.value);
    out += line;
  }
  return out;
}

const std::string camera = "0.2 3.141593 -50 0 1e-3 +.5 -0x1p-2\n";

}  // namespace

// Every shape of number fscanf reads, with what follows it, reads as before.
TEST(PositionReader, NumbersReadExactlyAsFscanfReadsThem) {
  // clang-format off
  const std::string texts[] = {
      "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n0 0.000000\n1 1.000000\n",
      camera + "2 45\n3 1.5abc 4 10\n",
      camera + "2 45\n3 1e5x\n",
      camera + "2 45 3 1e\n4 10\n",
      camera + "2 45 3 - 4 10\n",
      camera + "2 45 3 . 4 10\n",
      camera + "2 45 3 0x 4 10\n",
      camera + "2 0x1.8p1 3 1e-50 4 1e39\n",
      camera + "2 inf 3 7\n",
      camera + "2 nan(123) 3 7\n",
      camera + "2 45 3 INFINITY\n",
      camera + "02 0045.5000 +3 -0 13 7 14 1\n",
      camera + "2 45 -1 5\n",
      camera + "99999999999999999999 5\n",
      camera + "2 45\t3\r30\v4\f40\n",
      camera + "2 45" + std::string("\0 3 7", 5),
      camera + "2 0." + std::string(55, '0') + "1 3 7\n",
      camera + "2 " + std::string(63, '1') + " 3 7\n",
      camera + "2 " + std::string(64, '1') + "x 3 7\n",
      camera + "2 1.5" + std::string(100, 'z') + "\n",
      "0.2 3.14 -50 0 0 0\n",
      "1 2 3 4 5 6 nan\n",
      "",
  };
  // clang-format on
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(ReadPositionStream, text), Read(ReadWithFscanf, text));
  }
}

// A number longer than any a position file holds ends the reading, as text that is not a
// number does; the pairs before it stay.
TEST(PositionReader, NumberLongerThanSixtyFourCharactersEndsTheReading) {
  const std::string longDigits(65, '1');
  EXPECT_EQ(Read(ReadPositionStream, camera + "2 45 3 " + longDigits + " 4 10\n"),
            Read(ReadWithFscanf, camera + "2 45\n"));
  EXPECT_EQ(Read(ReadPositionStream, camera + "2 45 " + longDigits + " 10\n"),
            Read(ReadWithFscanf, camera + "2 45\n"));
  EXPECT_EQ(Read(ReadPositionStream, "0.2 3.14 " + longDigits + " 0 0 0 0\n"), "unreadable");
}

// A number beyond the limit either way is unreadable, however it is written: in the camera
// it makes the file unreadable, as a pair it ends the reading. At the limit it is read.
TEST(PositionReader, NumbersBeyondTheLimitAreUnreadable) {
  const std::string pairs = "2 45 3 ";
  const std::string after = " 4 10\n";
  // clang-format off
  const struct { const char* number; bool readable; } cases[] = {
      {"1000000",               true},
      {"-1e6",                  true},
      {"1000000.000000",        true},
      {"1000000.1",             false},  // a float just past the limit
      {"-1000001",              false},
      {"1e38",                  false},
      {"-3.4e38",               false},
      {"0x1p127",               false},
      {"inf",                   false},
      {"-nan",                  false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string asValue = Read(ReadPositionStream, camera + pairs + c.number + after);
    EXPECT_EQ(asValue == Read(ReadPositionStream, camera + "2 45\n"), !c.readable) << asValue;
    EXPECT_EQ(
        Read(ReadPositionStream, std::string("0.2 3 ") + c.number + " 0 0 0 0\n") == "unreadable",
        !c.readable);
  }
}

// A stream that never ends with a digit, as a program writing into a pipe can make one:
// reading takes what one number may hold and stops, where fscanf would take it all.
TEST(PositionReader, EndlessNumberIsReadOnlyAsFarAsANumberGoes) {
  struct Digits {
    std::size_t given = 0;
    static ssize_t Give(void* cookie, char* buffer, size_t size) {
      Digits* digits = static_cast<Digits*>(cookie);
      if (digits->given > (1u << 30)) return 0;
      std::memset(buffer, '1', size);
      digits->given += size;
      return static_cast<ssize_t>(size);
    }
  } digits;
  FILE* in = fopencookie(&digits, "r", {Digits::Give, nullptr, nullptr, nullptr});
  ASSERT_NE(in, nullptr);
  PositionRecord record;
  std::string problem;
  EXPECT_FALSE(ReadPositionStream(in, 14, &record, &problem));
  std::fclose(in);
  EXPECT_EQ(problem, "File too large");
  // Up to the size limit, and one buffer of the stream past it at most.
  EXPECT_LE(digits.given, static_cast<std::size_t>(PositionFileMaxBytes) + (1u << 16));
}

// A stream past the size limit is refused as a file of that size is, though it starts with
// a pose: a pose, then pairs without end, as a program writing into standard input can give.
TEST(PositionReader, StreamPastTheSizeLimitIsRefused) {
  struct Pairs {
    std::size_t given = 0;
    static ssize_t Give(void* cookie, char* buffer, size_t size) {
      Pairs* pairs = static_cast<Pairs*>(cookie);
      if (pairs->given >= (64u << 20)) return 0;
      static const std::string pose = "0.2 3.141593 -50 0 0 0 0\n";
      std::size_t put = 0;
      for (; put + 6 <= size; put += 6) std::memcpy(buffer + put, "3 0.5\n", 6);
      if (pairs->given == 0) std::memcpy(buffer, pose.data(), pose.size());
      pairs->given += put;
      return static_cast<ssize_t>(put);
    }
  } pairs;
  FILE* in = fopencookie(&pairs, "r", {Pairs::Give, nullptr, nullptr, nullptr});
  ASSERT_NE(in, nullptr);
  PositionRecord record;
  std::string problem;
  EXPECT_FALSE(ReadPositionStream(in, 14, &record, &problem));
  std::fclose(in);
  EXPECT_EQ(problem, "File too large");
  EXPECT_LE(pairs.given, static_cast<std::size_t>(PositionFileMaxBytes) + (1u << 16));
}

// A file past the size limit is refused before it is read, whatever it starts with: here a
// gigabyte, all of it a hole but the pose at its start. A file at the limit is read.
TEST(PositionReader, FilePastTheSizeLimitIsRefusedUnread) {
  TempFolder folder;
  const std::string pose = "0.2 3.141593 -50 0 0 0 0\n2 45\n";
  // clang-format off
  const struct { const char* name; off_t size; const char* problem; } cases[] = {
      {"at-limit.pos",  PositionFileMaxBytes,      ""},
      {"past-limit.pos", PositionFileMaxBytes + 1, "File too large"},
      {"gigabyte.pos",  off_t{1} << 30,            "File too large"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(c.name);
    // White space after the pose up to the size, or a hole read as zero bytes.
    WriteFile(path,
              c.size > PositionFileMaxBytes ? pose : pose + std::string(c.size - pose.size(), ' '));
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    PositionRecord record;
    std::string problem;
    EXPECT_EQ(ReadPositionFile(path.c_str(), 14, &record, &problem), *c.problem == '\0');
    EXPECT_EQ(problem, c.problem);
  }
}

// A pipe, a device or a folder is not opened for reading as a file: nothing waits for a
// writer that never comes, nothing reads a device that never ends.
TEST(PositionReader, OnlyARegularFileIsRead) {
  TempFolder folder;
  const std::string pipe = folder.Path("pose.pos");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string device = folder.Path("zero.pos");
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  const std::string file = folder.Path("file.pos");
  WriteFile(file, camera);
  PositionRecord record;
  // An alarm ends the test if opening the pipe waits.
  alarm(120);
  const std::string text = folder.Path("text.pos");
  WriteFile(text, "a pose\n");
  // clang-format off
  const struct { std::string path; const char* problem; } refused[] = {
      {pipe,                        "not a regular file"},
      {device,                      "not a regular file"},
      {folder.path(),               "Is a directory"},
      {folder.Path("missing.pos"),  "No such file or directory"},
      {text,                        "not a position file"},
  };
  // clang-format on
  for (const auto& c : refused) {
    std::string problem;
    EXPECT_FALSE(ReadPositionFile(c.path.c_str(), 14, &record, &problem)) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
  }
  alarm(0);
  EXPECT_TRUE(ReadPositionFile(file.c_str(), 14, &record));
  EXPECT_FLOAT_EQ(record.camera[4], 0.001f);
}
