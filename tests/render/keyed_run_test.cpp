// modeler-render turning key poses into frames, a glTF animation and videos, checked as a
// person checks them: each key's frame against the --pose picture of its file, the glTF's
// samples against the frames, the videos through FFmpeg's own tools, and a run split in two
// against the whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/gltf_file.h"
#include "support/key_files.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/video_probe.h"
#include "support/write_failures.h"

namespace {

// A key file's numbers in order: the camera's seven, then the fourteen controls' values.
std::vector<double> Numbers(const char* text) {
  std::istringstream words(text);
  std::vector<double> numbers(21);
  for (int i = 0; i < 7; i++) words >> numbers[i];
  for (int index; words >> index;) words >> numbers[7 + index];
  return numbers;
}

// A position file holding numbers.
std::string PositionText(const std::vector<double>& numbers) {
  char line[64];
  std::string text;
  for (int i = 0; i < 7; i++) {
    std::snprintf(line, sizeof line, "%.9g%c", numbers[i], i < 6 ? ' ' : '\n');
    text += line;
  }
  for (int i = 0; i < 14; i++) {
    std::snprintf(line, sizeof line, "%d %.17g\n", i, numbers[7 + i]);
    text += line;
  }
  return text;
}

class KeyedRun : public testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 3; k++) WriteFile(folder.Path(KeyFileNames[k]), KeyFileTexts[k]);
  }

  // Runs modeler-render, which must succeed; *peakKiB, when given, takes its peak memory.
  void Render(const std::vector<std::string>& args, const std::string& where = "",
              long* peakKiB = nullptr) {
    const ProcessResult result =
        RunProgram(MODELER_RENDER, args, where.empty() ? folder.path() : where);
    ASSERT_EQ(result.status, 0) << result.err;
    if (peakKiB) *peakKiB = result.peakKiB;
  }

  // The keys at frames 0, 4 and 8 of nine.
  std::vector<std::string> Keys(const std::string& folderPrefix = "") const {
    return {"--frames", "9",
            "--key",    folderPrefix + "wave.pos@0",
            "--key",    folderPrefix + "bow.pos@4",
            "--key",    folderPrefix + "jump.pos@8"};
  }

  TempFolder folder;
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(KeyedRun, AKeysFrameIsThePosePictureOfItsFileByteForByte) {
  const std::vector<std::string> size = {"--size", "160x120"};
  const std::vector<std::string> camera = {"--camera", "-0.1,1.5,-60,1,2,3"};
  for (const char* interpolation : {"smooth", "linear"}) {
    for (bool withCamera : {false, true}) {
      SCOPED_TRACE(std::string(interpolation) + (withCamera ? " with --camera" : ""));
      std::vector<std::string> request =
          Join(Join(Keys(), size), {"--interpolation", interpolation, "--png", "f-%d.png"});
      if (withCamera) request = Join(request, camera);
      ASSERT_NO_FATAL_FAILURE(Render(request));
      for (int k = 0; k < 3; k++) {
        std::vector<std::string> pose =
            Join({"--pose", KeyFileNames[k], "--png", "pose.png"}, size);
        if (withCamera) pose = Join(pose, camera);
        ASSERT_NO_FATAL_FAILURE(Render(pose));
        EXPECT_TRUE(ReadFile(folder.Path("f-" + std::to_string(4 * k) + ".png")) ==
                    ReadFile(folder.Path("pose.png")))
            << KeyFileNames[k];
      }
    }
  }
}

// The run in two halves, as over two machines, writes what the whole run writes: the
// frames past the middle hold Animation at 0.5 and must still get the cycle's joints.
TEST_F(KeyedRun, HalvesOfTheRunAreTheWholeRun) {
  ASSERT_EQ(mkdir(folder.Path("whole").c_str(), 0755), 0);
  const std::vector<std::string> outputs = {"--size", "96x72",    "--png", "f-%d.png",
                                            "--ray",  "f-%d.ray", "--obj", "f-%d.obj",
                                            "--gltf", "keys.glb"};
  ASSERT_NO_FATAL_FAILURE(Render(Join(Keys("../"), outputs), folder.Path("whole")));
  ASSERT_EQ(mkdir(folder.Path("split").c_str(), 0755), 0);
  for (const std::vector<std::string>& range :
       std::vector<std::vector<std::string>>{{"--last", "4"}, {"--first", "5"}}) {
    ASSERT_NO_FATAL_FAILURE(Render(Join(Join(Keys("../"), outputs), range), folder.Path("split")));
  }
  const std::string names = ListFolder(folder.Path("whole"));
  ASSERT_EQ(ListFolder(folder.Path("split")), names);
  std::istringstream lines(names);
  for (std::string name; std::getline(lines, name);) {
    EXPECT_TRUE(ReadFile(folder.Path("split/" + name)) == ReadFile(folder.Path("whole/" + name)))
        << name << " differs";
  }
}

// The world corners of every mesh, and the camera's place, of a file at one sample, against
// another's still pose. A mesh whose size changes keeps the first sample's corners and takes
// the change as its node's scale, so corners are compared, not the nodes' matrices.
void ExpectSamePlaces(const GltfFile& run, int sample, const GltfFile& still) {
  ASSERT_EQ(run.nodes.size(), still.nodes.size());
  for (std::size_t n = 0; n < run.nodes.size(); n++) {
    SCOPED_TRACE(run.nodes[n].name + " at sample " + std::to_string(sample));
    if (run.nodes[n].camera) {
      for (int e = 0; e < 16; e++) {
        EXPECT_NEAR(run.worlds[sample][n][e], still.worlds[0][n][e], 1e-4) << "element " << e;
      }
    }
    if (run.nodes[n].mesh < 0) continue;
    const std::vector<float>& a = run.positions[run.nodes[n].mesh];
    const std::vector<float>& b = still.positions[still.nodes[n].mesh];
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
      const Matrix& ma = run.worlds[sample][n];
      const Matrix& mb = still.worlds[0][n];
      for (int r = 0; r < 3; r++) {
        const double pa = ma[r] * a[i] + ma[4 + r] * a[i + 1] + ma[8 + r] * a[i + 2] + ma[12 + r];
        const double pb = mb[r] * b[i] + mb[4 + r] * b[i + 1] + mb[8 + r] * b[i + 2] + mb[12 + r];
        ASSERT_NEAR(pa, pb, 1e-4) << "corner " << i / 3;
      }
    }
  }
}

TEST_F(KeyedRun, GltfKeysAreTheFramesPosesAndPassTheValidator) {
  ASSERT_NO_FATAL_FAILURE(Render(Join(Keys(), {"--interpolation", "linear", "--fps", "30", "--size",
                                               "320x240", "--gltf", "keys.glb"})));
  const ProcessResult validated = RunProgram(
      MODELER_NODE,
      {MODELER_TEST_DATA "/support/validate_gltf.js", MODELER_GLTF_VALIDATOR, "keys.glb"},
      folder.path());
  EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  EXPECT_NE(validated.out.find("keys.glb: 0 errors, 0 warnings,"), std::string::npos)
      << validated.out;

  GltfFile run;
  std::string problem;
  ASSERT_TRUE(ReadGltfFile(folder.Path("keys.glb"), &run, &problem)) << problem;
  EXPECT_EQ(run.animations, std::vector<std::string>{"keys"});
  ASSERT_EQ(run.times.size(), 9u);
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(run.times[i], i / 30.0f);
  const int camera = run.Find("camera");
  ASSERT_GE(camera, 0);
  EXPECT_EQ(run.nodes[camera].animated, (std::set<std::string>{"translation", "rotation"}));

  // Each key's sample, and the sample halfway between two keys, is the still glTF of a
  // position file of that frame's numbers: the key's own, or the mean of the two.
  std::vector<std::vector<double>> keys;
  for (const char* text : KeyFileTexts) keys.push_back(Numbers(text));
  for (int frame = 0; frame <= 8; frame += 2) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    std::vector<double> numbers = keys[frame / 4];
    if (frame % 4 != 0) {
      for (std::size_t i = 0; i < numbers.size(); i++) {
        numbers[i] = (keys[frame / 4][i] + keys[frame / 4 + 1][i]) / 2;
      }
    }
    WriteFile(folder.Path("frame.pos"), PositionText(numbers));
    ASSERT_NO_FATAL_FAILURE(
        Render({"--pose", "frame.pos", "--size", "320x240", "--gltf", "frame.glb"}));
    GltfFile still;
    ASSERT_TRUE(ReadGltfFile(folder.Path("frame.glb"), &still, &problem)) << problem;
    ExpectSamePlaces(run, frame, still);
  }
}

struct VideoCase {
  const char* name;
  const char* codec;
  double leastPsnr;
};

TEST_F(KeyedRun, VideosHoldEveryFrameAtTheRateCloseToThePictures) {
  const int width = 320, height = 240, frames = 9, fps = 12;
  const VideoCase videos[] = {
      {"keys.mp4", "h264", 35}, {"keys.webm", "vp9", 35}, {"keys.gif", "gif", 30}};
  for (const VideoCase& video : videos) {
    SCOPED_TRACE(video.name);
    ASSERT_NO_FATAL_FAILURE(Render(Join(Keys(), {"--size", "320x240", "--fps", std::to_string(fps),
                                                 "--png", "f-%d.png", "--video", video.name})));
    std::map<std::string, std::string> probe = ProbeVideo(folder.Path(video.name));
    EXPECT_EQ(probe["s.codec_name"], video.codec);
    EXPECT_EQ(probe["s.nb_read_frames"], std::to_string(frames));
    EXPECT_EQ(probe["s.width"], std::to_string(width));
    const bool gif = std::string(video.codec) == "gif";
    if (gif) {
      std::istringstream durations(probe["durations"]);
      double total = 0;
      for (double delay; durations >> delay;) total += delay;
      EXPECT_NEAR(total, static_cast<double>(frames) / fps, 0.01 * frames);
    } else {
      EXPECT_EQ(probe["s.r_frame_rate"], std::to_string(fps) + "/1");
      EXPECT_EQ(probe["s.avg_frame_rate"], std::to_string(fps) + "/1");
    }
    if (std::string(video.codec) == "h264") {
      EXPECT_EQ(probe["s.pix_fmt"], "yuv420p");
    }
    const std::vector<std::vector<unsigned char>> decoded =
        DecodeVideo(folder.Path(video.name), !gif, width, height);
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(frames));
    for (int frame : {0, 3, 6, 8}) {
      Image picture;
      ASSERT_TRUE(ReadPngImage(folder.Path("f-" + std::to_string(frame) + ".png"), &picture));
      EXPECT_GE(Psnr(decoded[frame], picture.rgb), video.leastPsnr) << "frame " << frame;
    }
  }
}

// Without its module, modeler-render cannot make a video, and says so in one line before it
// draws or writes anything.
TEST_F(KeyedRun, AMissingVideoModuleIsOneLine) {
  ASSERT_EQ(mkdir(folder.Path("bin").c_str(), 0755), 0);
  const std::string copy = folder.Path("bin/modeler-render");
  WriteFile(copy, ReadFile(MODELER_RENDER));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  const ProcessResult result =
      RunProgram(copy, Join(Keys(), {"--png", "f-%d.png", "--video", "keys.mp4"}), folder.path());
  EXPECT_EQ(result.status, 2);
  const std::string start =
      "modeler-render: cannot write keys.mp4: the video module cannot be loaded";
  EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(ListFolder(folder.path()), "bin\nbow.pos\njump.pos\nwave.pos\n");
}

// A module cut short, as by a copy that ran out of room, would be mapped as if whole and
// end the program with SIGBUS when touched past its end: it is found out first, and the
// run refused in one line, before anything is drawn.
TEST_F(KeyedRun, ADamagedVideoModuleIsOneLine) {
  ASSERT_EQ(mkdir(folder.Path("bin").c_str(), 0755), 0);
  const std::string copy = folder.Path("bin/modeler-render");
  WriteFile(copy, ReadFile(MODELER_RENDER));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  // Where the program looks for its module, relative to itself.
  const std::string module = folder.Path("bin/" MODELER_VIDEO_MODULE);
  ASSERT_EQ(system(("mkdir -p \"$(dirname '" + module + "')\"").c_str()), 0);
  const std::string whole = ReadFile(MODELER_VIDEO_MODULE_BUILT);
  for (const std::size_t length :
       {std::size_t{1000}, std::size_t{5000}, std::size_t{30000}, whole.size() - 1}) {
    SCOPED_TRACE(length);
    WriteFile(module, whole.substr(0, length));
    const ProcessResult result =
        RunProgram(copy, Join(Keys(), {"--png", "f-%d.png", "--video", "keys.mp4"}), folder.path());
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("the video module "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" is damaged"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  EXPECT_EQ(ListFolder(folder.path()), "bin\nbow.pos\njump.pos\nlib\nwave.pos\n");
}

// A GIF keeps its frames on disk, not in memory, until its palette is made: a run ten times
// as long takes no more memory (the most each run had resident, from the kernel's account
// of that run alone), where keeping them in memory took some 50 KB more a
// frame at 800x600, 55 MB more here.
TEST_F(KeyedRun, ALongGifIsWrittenWithinAMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back, so the program's grows";
#endif
  const std::vector<std::string> keys = {"--key",   "wave.pos", "--key",
                                         "bow.pos", "--key",    "jump.pos"};
  long shortRun = 0;
  long longRun = 0;
  ASSERT_NO_FATAL_FAILURE(
      Render(Join(keys, {"--frames", "100", "--video", "short.gif"}), "", &shortRun));
  ASSERT_NO_FATAL_FAILURE(
      Render(Join(keys, {"--frames", "1200", "--video", "long.gif"}), "", &longRun));
  EXPECT_LE(longRun, shortRun + 20 * 1024) << "short run " << shortRun << " KiB";
  EXPECT_EQ(ProbeVideo(folder.Path("long.gif"))["s.nb_read_frames"], "1200");
  EXPECT_EQ(ListFolder(folder.path()), "bow.pos\njump.pos\nlong.gif\nshort.gif\nwave.pos\n");
}

// Where the GIF's folder has no room for its kept frames, the run is refused in one line
// before anything is drawn.
TEST_F(KeyedRun, AGifWithoutRoomForItsFramesIsRefusedBeforeDrawing) {
  const std::string small = folder.Path("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  PrivateTmpfs tmpfs(small);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const ProcessResult result =
      RunProgram(MODELER_RENDER, Join(Keys(), {"--png", "f-%d.png", "--video", "small/keys.gif"}),
                 folder.path());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err,
            "modeler-render: cannot write small/keys.gif: a GIF keeps its 9 frames on disk until "
            "its palette is made, some 810 KB, and its folder has 66 KB free\n");
  EXPECT_EQ(ListFolder(folder.path()), "bow.pos\njump.pos\nsmall\nwave.pos\n");
  EXPECT_EQ(ListFolder(small), "");
}

// A folder shared by all with the sticky bit, as /tmp: another user's file there that anyone
// may write may not be replaced, so the video is written in place once it is whole; one that
// may not be written is refused before anything is drawn. Run as the user nobody, since root
// may replace any file.
TEST_F(KeyedRun, AnotherUsersFileInAStickyFolderIsWrittenInPlaceOrRefusedBeforeDrawing) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root, to run the program as another user with setpriv";
  }
  const std::string shared = folder.Path("shared");
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  struct Case {
    const char* name;
    mode_t mode;
    int status;
  };
  for (const Case& c : {Case{"shared/open.mp4", 0666, 0}, Case{"shared/closed.mp4", 0644, 2}}) {
    SCOPED_TRACE(c.name);
    WriteFile(folder.Path(c.name), "old");
    ASSERT_EQ(chmod(folder.Path(c.name).c_str(), c.mode), 0);
    const ProcessResult result =
        RunProgram("/usr/bin/setpriv",
                   Join({"--reuid=nobody", "--regid=nogroup", "--clear-groups", MODELER_RENDER},
                        Join(Keys(), {"--size", "64x48", "--video", c.name})),
                   folder.path());
    EXPECT_EQ(result.status, c.status) << result.err;
    struct stat file;
    ASSERT_EQ(stat(folder.Path(c.name).c_str(), &file), 0);
    EXPECT_EQ(file.st_uid, 0u) << "the file is still its owner's";
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(ProbeVideo(folder.Path(c.name))["s.nb_read_frames"], "9");
    } else {
      EXPECT_EQ(result.err,
                std::string("modeler-render: cannot write ") + c.name + ": Permission denied\n");
      EXPECT_EQ(ReadFile(folder.Path(c.name)), "old");
    }
  }
  EXPECT_EQ(ListFolder(shared), "closed.mp4\nopen.mp4\n");
}

}  // namespace
