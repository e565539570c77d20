/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into values a test can
 * compare. ProbeVideo parses text into a map, DecodeVideo cuts a raw file into frames, and Psnr
 * scores two such frames. A tool that fails is recorded as a test failure without stopping the
 * caller, which gets whatever output there was.
 */
#include "support/video_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/child_process.h"
#include "support/temp_folder.h"

std::map<std::string, std::string> ProbeVideo(const std::string& path) {
  const ProcessResult result = RunProgram(
      MODELER_FFPROBE,
      {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=codec_name,pix_fmt,nb_read_frames,r_frame_rate,avg_frame_rate,color_space,"
       "color_transfer,color_primaries,color_range,width,height:format=duration:"
       "packet=duration_time",
       "-of", "compact=nokey=0", path},
      ".");
  EXPECT_EQ(result.status, 0) << result.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    std::string section;
    while (std::getline(fields, field, '|')) {
      const std::string::size_type equals = field.find('=');
      if (equals == std::string::npos) {
        // A field without an equals sign is the section's name, which opens its line:
        // "stream|width=640" is stored as "s.width" with the value "640".
        section = field.substr(0, 1) + ".";
        continue;
      }
      values[section + field.substr(0, equals)] = field.substr(equals + 1);
      if (section == "p." && field.substr(0, equals) == "duration_time") {
        // The plain key is overwritten by each packet, so the durations are also gathered here,
        // each followed by a space.
        values["durations"] += field.substr(equals + 1) + " ";
      }
    }
  }
  return values;
}

std::vector<std::vector<unsigned char>> DecodeVideo(const std::string& path, bool yuv, int width,
                                                    int height) {
  TempFolder folder;
  const std::string raw = folder.Path("frames.rgb");
  std::vector<std::string> args = {"-v", "error", "-i", path};
  if (yuv) {
    args.insert(args.end(), {"-vf", "scale=in_color_matrix=bt709:in_range=tv:out_range=pc"});
  }
  args.insert(args.end(), {"-pix_fmt", "rgb24", "-f", "rawvideo", raw});
  const ProcessResult result = RunProgram(MODELER_FFMPEG, args, folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string bytes = ReadFile(raw);
  const std::size_t size = 3 * static_cast<std::size_t>(width) * height;
  std::vector<std::vector<unsigned char>> frames;
  // Raw video has no headers, so frames are found by size alone: at 2 x 2 a frame is 12 bytes, and
  // 30 bytes give two frames, the last 6 being dropped.
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    frames.emplace_back(bytes.begin() + at, bytes.begin() + at + size);
  }
  return frames;
}

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  // Pictures that cannot be compared score 0, so a test for a minimum fails.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i++) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  const double mse = sum / a.size();
  // Equal pictures would divide by zero. With every channel off by one the mean square error is 1,
  // which gives about 48.1 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
