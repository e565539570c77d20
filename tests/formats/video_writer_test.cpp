// Video files read back by FFmpeg's own command-line tools: every frame there, in the right
// codec, pixel format, colours and rate, and close to the pictures given; and saved as every
// file is, so that a full disk, a file size limit or a signal leaves nothing half written.
#include "formats/video_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "saving/temporary_files.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/video_probe.h"
#include "support/write_failures.h"

namespace {

const int width = 320;
const int height = 240;

// Frame index of a test clip, top row first: a soft ball crossing a shaded backdrop, as
// a drawn figure is smooth shading on a plain ground, over a row of saturated colour bars,
// which come back far off unless the colours are converted and read back with the same
// matrix. With grain, a fine texture too, which no encoder can shrink much, for files
// larger than a small disk.
std::vector<unsigned char> Frame(int index, bool grain = false) {
  std::vector<unsigned char> rgb(3 * width * height);
  const double ballX = 40 + 8 * index;
  const double ballY = 120 + 40 * std::sin(index * 0.3);
  unsigned seed = 12345u + static_cast<unsigned>(index);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned char* pixel = &rgb[3 * (y * width + x)];
      double r = 30 + 60.0 * y / height;
      double g = 40 + 50.0 * x / width;
      double b = 90 + 80.0 * y / height;
      const double distance = std::hypot(x - ballX, y - ballY);
      if (distance < 50) {
        // Lit from the upper left, its edge blended over two pixels.
        const double light =
            0.45 + 0.55 * std::max(0.0, 1 - std::hypot(x - ballX + 18, y - ballY + 18) / 70);
        const double cover = std::min(1.0, (50 - distance) / 2);
        r += cover * (230 * light - r);
        g += cover * (150 * light - g);
        b += cover * (60 * light - b);
      }
      if (y >= height - 48) {
        static const unsigned char bars[8][3] = {{230, 20, 20},   {20, 210, 30},  {30, 40, 220},
                                                 {230, 220, 30},  {30, 210, 220}, {220, 30, 210},
                                                 {235, 235, 235}, {16, 16, 16}};
        const unsigned char* bar = bars[x / 40];
        r = bar[0];
        g = bar[1];
        b = bar[2];
      }
      if (grain) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 96) - 48;
        r += noise;
        g -= noise;
        b += noise / 2;
      }
      pixel[0] = static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
      pixel[1] = static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
      pixel[2] = static_cast<unsigned char>(std::clamp(b, 0.0, 255.0));
    }
  }
  return rgb;
}

// The same picture, bottom row first.
std::vector<unsigned char> UpsideDown(const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> flipped(rgb.size());
  const std::size_t row = 3 * width;
  for (int y = 0; y < height; y++) {
    std::memcpy(&flipped[y * row], &rgb[(height - 1 - y) * row], row);
  }
  return flipped;
}

// Writes count frames of the test clip; 0, or the writer's errno.
int WriteClip(const std::string& path, VideoFormat format, int fps, int count,
              RowOrder rows = RowOrder::TopDown, bool grain = false) {
  VideoWriter writer;
  if (!writer.Open(path.c_str(), format, width, height, fps)) return writer.error();
  for (int i = 0; i < count; i++) {
    const std::vector<unsigned char> frame = Frame(i, grain);
    const bool added =
        writer.AddFrame(rows == RowOrder::TopDown ? frame.data() : UpsideDown(frame).data(), rows);
    if (!added) return writer.error();
  }
  return writer.Finish() ? 0 : writer.error();
}

// The top-level boxes of an MP4 file, in order, as "ftyp moov mdat ".
std::string TopLevelBoxes(const std::string& bytes) {
  std::string boxes;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    auto byte = [&](std::size_t i) {
      return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i]));
    };
    uint64_t size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    boxes += bytes.substr(at + 4, 4) + " ";
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; i++) size = size << 8 | byte(at + 8 + i);
    }
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

struct ClipCase {
  const char* name;
  VideoFormat format;
  int fps;
  RowOrder rows;
  const char* codec;
  double leastPsnr;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.name;
}

// clang-format off
const ClipCase clipCases[] = {
    {"clip.mp4",  VideoFormat::Mp4,  24,   RowOrder::BottomUp, "h264", 35},
    {"CLIP.Mp4",  VideoFormat::Mp4,  1000, RowOrder::TopDown,  "h264", 35},
    {"clip.webm", VideoFormat::WebM, 30,   RowOrder::TopDown,  "vp9",  35},
    {"clip.gif",  VideoFormat::Gif,  24,   RowOrder::BottomUp, "gif",  30},
    {"fast.gif",  VideoFormat::Gif,  50,   RowOrder::TopDown,  "gif",  30},
    {"slow.gif",  VideoFormat::Gif,  7,    RowOrder::TopDown,  "gif",  30},
};
// clang-format on

class VideoClip : public testing::TestWithParam<ClipCase> {};

TEST_P(VideoClip, HoldsEveryFrameInItsCodecAtItsRateCloseToThePictures) {
  const ClipCase& c = GetParam();
  const int count = 30;
  TempFolder folder;
  const std::string path = folder.Path(c.name);
  VideoFormat format;
  ASSERT_TRUE(VideoFormatOfName(path, &format));
  ASSERT_EQ(format, c.format);
  ASSERT_EQ(WriteClip(path, c.format, c.fps, count, c.rows), 0);
  EXPECT_EQ(ListFolder(folder.path()), std::string(c.name) + "\n");

  std::map<std::string, std::string> probe = ProbeVideo(path);
  EXPECT_EQ(probe["s.codec_name"], c.codec);
  EXPECT_EQ(probe["s.nb_read_frames"], std::to_string(count));
  EXPECT_EQ(probe["s.width"], std::to_string(width));
  EXPECT_EQ(probe["s.height"], std::to_string(height));
  if (c.format == VideoFormat::Gif) {
    // Each delay a whole number of hundredths next to 100 / fps, and the whole within a
    // hundredth of count / fps.
    std::istringstream durations(probe["durations"]);
    double delay = 0;
    double total = 0;
    int delays = 0;
    while (durations >> delay) {
      EXPECT_GE(delay * 100, std::floor(100.0 / c.fps) - 1e-6) << delay;
      EXPECT_LE(delay * 100, std::ceil(100.0 / c.fps) + 1e-6) << delay;
      total += delay;
      delays++;
    }
    EXPECT_EQ(delays, count);
    EXPECT_NEAR(total, static_cast<double>(count) / c.fps, 0.01);
  } else {
    EXPECT_EQ(probe["s.pix_fmt"], "yuv420p");
    EXPECT_EQ(probe["s.r_frame_rate"], std::to_string(c.fps) + "/1");
    EXPECT_EQ(probe["s.avg_frame_rate"], std::to_string(c.fps) + "/1");
    EXPECT_EQ(probe["s.color_space"], "bt709");
    EXPECT_EQ(probe["s.color_transfer"], "bt709");
    EXPECT_EQ(probe["s.color_primaries"], "bt709");
    EXPECT_EQ(probe["s.color_range"], "tv");
  }
  if (c.format == VideoFormat::Mp4) {
    // The index before the media, for a browser to play the file as it arrives.
    const std::string boxes = TopLevelBoxes(ReadFile(path));
    EXPECT_EQ(boxes.find("ftyp moov "), 0u) << boxes;
    EXPECT_NE(boxes.find("mdat"), std::string::npos) << boxes;
  }

  const std::vector<std::vector<unsigned char>> decoded =
      DecodeVideo(path, c.format != VideoFormat::Gif, width, height);
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; i++) {
    EXPECT_GE(Psnr(decoded[i], Frame(i)), c.leastPsnr) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoClip, testing::ValuesIn(clipCases),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name + "_" + std::to_string(info.param.fps);
                         });

TEST(VideoWriter, FormatComesFromTheExtensionAndRequestsItCannotMakeAreRefused) {
  struct NameCase {
    const char* path;
    bool known;
    VideoFormat format;
  };
  // clang-format off
  const NameCase names[] = {
      {"walk.mp4",        true,  VideoFormat::Mp4},
      {"out/WALK.MP4",    true,  VideoFormat::Mp4},
      {"walk.webm",       true,  VideoFormat::WebM},
      {"walk.GiF",        true,  VideoFormat::Gif},
      {"walk.mp4.png",    false, VideoFormat::Mp4},
      {"walk.mkv",        false, VideoFormat::Mp4},
      {"mp4",             false, VideoFormat::Mp4},
      {"out/.gif",        false, VideoFormat::Mp4},
      {"walk.gif/",       false, VideoFormat::Mp4},
  };
  // clang-format on
  for (const NameCase& c : names) {
    VideoFormat format = VideoFormat::Mp4;
    EXPECT_EQ(VideoFormatOfName(c.path, &format), c.known) << c.path;
    if (c.known) {
      EXPECT_EQ(format, c.format) << c.path;
    }
  }

  struct RequestCase {
    VideoFormat format;
    int width;
    int height;
    int fps;
    const char* complaint;  // empty: made
  };
  // clang-format off
  const RequestCase requests[] = {
      {VideoFormat::Mp4,  321, 240, 24,   "an MP4 needs an even width and height, not 321x240"},
      {VideoFormat::Mp4,  320, 241, 24,   "an MP4 needs an even width and height, not 320x241"},
      {VideoFormat::WebM, 321, 241, 24,   ""},
      {VideoFormat::Gif,  321, 241, 24,   ""},
      {VideoFormat::Gif,  320, 240, 50,   ""},
      {VideoFormat::Gif,  320, 240, 51,   "a GIF plays at most 50 frames a second"},
      {VideoFormat::Mp4,  320, 240, 1000, ""},
      {VideoFormat::Mp4,  320, 240, 1001, "a video plays at 1 to 1000 frames a second, not 1001"},
      {VideoFormat::WebM, 320, 240, 0,    "a video plays at 1 to 1000 frames a second, not 0"},
      {VideoFormat::Gif,  320, 240, -24,  "a video plays at 1 to 1000 frames a second, not -24"},
  };
  // clang-format on
  for (const RequestCase& c : requests) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.fps));
    const std::string problem = VideoRequestProblem(c.format, c.width, c.height, c.fps);
    EXPECT_EQ(problem.find(c.complaint), 0u) << problem;
    EXPECT_EQ(problem.empty(), !*c.complaint) << problem;
    if (!problem.empty()) {
      TempFolder folder;
      VideoWriter writer;
      EXPECT_FALSE(writer.Open(folder.Path("clip.x").c_str(), c.format, c.width, c.height, c.fps));
      EXPECT_EQ(writer.error(), EINVAL);
      EXPECT_EQ(writer.reason(), problem);
      EXPECT_EQ(ListFolder(folder.path()), "");
    }
  }
}

TEST(VideoWriter, EarlierFileStaysUntilTheVideoIsFinishedAndAfterAnyFailure) {
  const VideoFormat formats[] = {VideoFormat::Mp4, VideoFormat::WebM, VideoFormat::Gif};
  for (const VideoFormat format : formats) {
    SCOPED_TRACE(static_cast<int>(format));
    TempFolder folder;
    const std::string path = folder.Path("clip");
    WriteFile(path, "earlier");
    const std::vector<unsigned char> frame = Frame(0);
    {
      // Dropped part-way.
      VideoWriter writer;
      ASSERT_TRUE(writer.Open(path.c_str(), format, width, height, 24));
      ASSERT_TRUE(writer.AddFrame(frame.data(), RowOrder::TopDown));
      EXPECT_EQ(ReadFile(path), "earlier");
    }
    EXPECT_EQ(ListFolder(folder.path()), "clip\n");
    EXPECT_EQ(ReadFile(path), "earlier");
    // Finished without a frame.
    VideoWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), format, width, height, 24));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(writer.error(), EINVAL);
    EXPECT_FALSE(writer.AddFrame(frame.data(), RowOrder::TopDown));
    EXPECT_EQ(ListFolder(folder.path()), "clip\n");
    EXPECT_EQ(ReadFile(path), "earlier");
    // Finished.
    ASSERT_TRUE(writer.Open(path.c_str(), format, width, height, 24));
    ASSERT_TRUE(writer.AddFrame(frame.data(), RowOrder::TopDown));
    ASSERT_TRUE(writer.Finish()) << writer.reason();
    EXPECT_EQ(writer.frameCount(), 1);
    EXPECT_EQ(ListFolder(folder.path()), "clip\n");
    EXPECT_NE(ReadFile(path), "earlier");
  }
}

TEST(VideoWriter, PipesAndDevicesAreRefusedUntouched) {
  TempFolder folder;
  const std::string pipe = folder.Path("pipe.mp4");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& path : {pipe, std::string("/dev/null")}) {
    VideoWriter writer;
    EXPECT_FALSE(writer.Open(path.c_str(), VideoFormat::Mp4, width, height, 24));
    EXPECT_EQ(writer.error(), ESPIPE) << path;
  }
  char received[16];
  EXPECT_LE(read(reader, received, sizeof received), 0);
  close(reader);
  EXPECT_EQ(ListFolder(folder.path()), "pipe.mp4\n");
}

// A disk that fills part-way through the frames: the failure is told at the frame that met
// it, or at the end, as "No space left on device", and the disk holds what it held before.
TEST(VideoWriter, FullDiskIsToldAndLeavesTheEarlierFileAlone) {
  TempFolder folder;
  const std::string disk = folder.Path("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  PrivateTmpfs tmpfs(disk);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  for (const char* name : {"clip.mp4", "clip.webm", "clip.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = disk + "/" + name;
    WriteFile(path, "earlier");
    VideoFormat format;
    ASSERT_TRUE(VideoFormatOfName(path, &format));
    // Far more than the disk's 64 KiB.
    EXPECT_EQ(WriteClip(path, format, 24, 30, RowOrder::TopDown, true), ENOSPC);
    EXPECT_EQ(ReadFile(path), "earlier");
    EXPECT_EQ(ListFolder(disk), std::string(name) + "\n");
    unlink(path.c_str());
  }
}

// The MP4's second pass, which moves the index to the front, is the last thing to grow the
// file: a size limit just short of the finished file fails it there.
TEST(VideoWriter, FailureInTheSecondPassOfAnMp4LeavesNothing) {
  TempFolder folder;
  const std::string done = folder.Path("done.mp4");
  ASSERT_EQ(WriteClip(done, VideoFormat::Mp4, 24, 30), 0);
  struct stat finished;
  ASSERT_EQ(stat(done.c_str(), &finished), 0);
  const std::string path = folder.Path("clip.mp4");
  WriteFile(path, "earlier");
  EXPECT_EXIT(
      {
        alarm(60);
        LimitFileSize(static_cast<rlim_t>(finished.st_size - 16));
        std::exit(WriteClip(path, VideoFormat::Mp4, 24, 30));
      },
      testing::ExitedWithCode(EFBIG), "");
  EXPECT_EQ(ReadFile(path), "earlier");
  EXPECT_EQ(ListFolder(folder.path()), "clip.mp4\ndone.mp4\n");
}

// Ended by a signal while frames go in, as by Ctrl+C or `kill`: the temporary file goes and
// the earlier file stays.
TEST(VideoWriter, SignalDuringTheFramesRemovesTheTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.Path("clip.mp4");
  WriteFile(path, "earlier");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(120);
    RemoveTemporaryFilesOnSignals();
    VideoWriter writer;
    if (!writer.Open(path.c_str(), VideoFormat::Mp4, width, height, 24)) _exit(1);
    for (int i = 0;; i++) {
      if (!writer.AddFrame(Frame(i % 30).data(), RowOrder::TopDown)) _exit(2);
    }
  }
  // Waits until the temporary file beside the target has frames in it.
  bool growing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!growing && std::chrono::steady_clock::now() < deadline) {
    std::istringstream names(ListFolder(folder.path()));
    std::string name;
    while (std::getline(names, name)) {
      struct stat status;
      growing = growing || (name[0] == '.' && stat(folder.Path(name).c_str(), &status) == 0 &&
                            status.st_size > 100000);
    }
    if (!growing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(growing) << ListFolder(folder.path());
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadFile(path), "earlier");
  EXPECT_EQ(ListFolder(folder.path()), "clip.mp4\n");
}

}  // namespace
