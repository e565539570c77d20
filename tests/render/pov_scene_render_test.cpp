// modeler-render's POV-Ray scene as POV-Ray itself renders it, against the --png picture
// of the same request: the same shapes in the same places seen by the same camera, lit from
// the same directions, and with the shadows that only the ray tracer casts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/image_compare.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace {

// The camera looking down on the figure from the other side, every control set by hand.
const char LookingDown[] =
    "0.9 2.0 -30 0 0 -2 0\n"
    "0 0.3\n1 2.2\n2 40\n3 -25\n4 30\n5 -20\n6 45\n"
    "7 10\n8 15\n9 60\n10 -30\n11 50\n12 20\n13 35\n";
// So far off that the view's far plane, 100 from the eye, cuts off the back of the slab.
const char FarOff[] = "0.35 2.6 -85 0 0.5 1 0\n0 0.3\n4 30\n12 20\n";

struct PovCase {
  const char* name;
  const char* pose;  // written to each file of --pose and --key when given
  std::vector<std::string> args;
  const char* picture;     // the --png file the request writes
  const char* scene;       // the --pov file
  const char* ownPicture;  // what the command in the scene's header writes
};

// clang-format off
const PovCase povCases[] = {
    {"FreshStart",   nullptr,     {"--png", "view.png", "--pov", "view.pov"},                                 "view.png", "view.pov", "view-povray.png"},
    // The first name the command would take is the picture's.
    {"LookingDown",  LookingDown, {"--pose", "pose.pos", "--size", "640x360", "--quality", "high",
                                   "--png", "view-povray.png", "--pov", "view.pov"},                          "view-povray.png", "view.pov", "view-povray-2.png"},
    {"FarPlaneCuts", FarOff,      {"--pose", "pose.pos", "--size", "400x300", "--quality", "low",
                                   "--png", "view.png", "--pov", "view.pov"},                                 "view.png", "view.pov", "view-povray.png"},
    // Animation 0.5, the neck at its longest; another frame's picture, spelt otherwise,
    // has the first name the command would take.
    {"CycleFrame",   nullptr,     {"--size", "320x240", "--frames", "5", "--first", "1", "--last", "2",
                                   "--png", "./f-%d-povray.png", "--pov", "f-%d.pov"},                        "f-2-povray.png",  "f-2.pov", "f-2-povray-2.png"},
    // The request's inputs have the first names the command would take: running it must
    // not replace the pose, nor a key of another frame.
    {"PoseHasTheName", LookingDown, {"--pose", "view-povray.png", "--size", "320x240",
                                   "--png", "view.png", "--pov", "view.pov"},                                 "view.png", "view.pov", "view-povray-2.png"},
    {"KeyHasTheName", LookingDown, {"--size", "320x240", "--frames", "2", "--key", "k-0-povray.png",
                                   "--key", "b.pos", "--png", "k-%d.png", "--pov", "k-%d.pov"},               "k-1.png", "k-1.pov", "k-1-povray-2.png"},
};
// clang-format on

void PrintTo(const PovCase& test, std::ostream* out) {
  *out << test.name;
}

bool IsBackground(const Image& image, std::size_t pixel) {
  const unsigned char* rgb = &image.rgb[3 * pixel];
  return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
}

int Brightness(const Image& image, std::size_t pixel) {
  const unsigned char* rgb = &image.rgb[3 * pixel];
  return rgb[0] + rgb[1] + rgb[2];
}

// Of the pixels where either picture shows something, the share where both do.
double Overlap(const Image& a, const Image& b) {
  long either = 0;
  long both = 0;
  for (std::size_t i = 0; i < a.rgb.size() / 3; i++) {
    const bool inA = !IsBackground(a, i);
    const bool inB = !IsBackground(b, i);
    either += inA || inB;
    both += inA && inB;
  }
  return either == 0 ? 0 : static_cast<double>(both) / either;
}

// The mean difference of a colour channel, in levels of 255, where both pictures show
// something.
double MeanColourDifference(const Image& a, const Image& b) {
  long sum = 0;
  long count = 0;
  for (std::size_t i = 0; i < a.rgb.size() / 3; i++) {
    if (IsBackground(a, i) || IsBackground(b, i)) continue;
    for (int c = 0; c < 3; c++) sum += std::abs(a.rgb[3 * i + c] - b.rgb[3 * i + c]);
    count += 3;
  }
  return count == 0 ? 255 : static_cast<double>(sum) / count;
}

// The share of the picture that is clearly darker with shadows than without.
double ShadowedShare(const Image& shadowed, const Image& unshadowed) {
  long darker = 0;
  const std::size_t pixels = shadowed.rgb.size() / 3;
  for (std::size_t i = 0; i < pixels; i++) {
    darker += Brightness(shadowed, i) + 60 < Brightness(unshadowed, i);
  }
  return static_cast<double>(darker) / pixels;
}

// A folder's listing, one name a line in order, with name added.
std::string InsertLine(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  std::set<std::string> names = {name};
  for (std::string line; std::getline(lines, line);) names.insert(line);
  std::string result;
  for (const std::string& line : names) result += line + "\n";
  return result;
}

class PovSceneRender : public testing::TestWithParam<PovCase> {
 protected:
  // Renders the scene with POV-Ray at the picture's size, as a person would from a shell
  // with no display; its home is the test's folder, so nothing outside it is touched.
  // Quality 3 leaves out shadows; POV-Ray's own default, 9, casts them.
  Image RenderScene(const std::string& scene, int width, int height, int quality) {
    const std::string out = "povray-q" + std::to_string(quality) + ".png";
    const ProcessResult result =
        RunProgram("/usr/bin/env",
                   {"HOME=" + folder.path(), "povray", "-D", "+Q" + std::to_string(quality),
                    "+W" + std::to_string(width), "+H" + std::to_string(height), "+O" + out, scene},
                   folder.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("Warning:"), std::string::npos) << result.err;
    Image image;
    EXPECT_TRUE(ReadPngImage(folder.Path(out), &image)) << "POV-Ray wrote no picture";
    return image;
  }

  // Keeps the pictures where a failed test's pictures go, to look at.
  void KeepPictures(const std::vector<std::pair<std::string, Image>>& pictures) {
    if (!HasFailure()) return;
    mkdir("image-failures", 0777);
    for (const auto& [name, image] : pictures) {
      const std::string path =
          std::string("image-failures/pov-") + GetParam().name + "-" + name + ".ppm";
      if (WritePpm(path, image)) std::fprintf(stderr, "kept %s\n", path.c_str());
    }
  }

  TempFolder folder;
};

TEST_P(PovSceneRender, ShowsWhatThePictureShowsWithShadows) {
  const PovCase& test = GetParam();
  for (std::size_t i = 0; test.pose && i + 1 < test.args.size(); i++) {
    if (test.args[i] == "--pose" || test.args[i] == "--key") {
      WriteFile(folder.Path(test.args[i + 1]), test.pose);
    }
  }
  const ProcessResult made = RunProgram(MODELER_RENDER, test.args, folder.path());
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  Image view;
  ASSERT_TRUE(ReadPngImage(folder.Path(test.picture), &view));
  const std::string request = ListFolder(folder.path());
  const std::string picture = ReadFile(folder.Path(test.picture));

  // The scene says how to render it, and that command writes a picture of its own, beside
  // the request's files: POV-Ray's own choice of name would have been the --png's.
  const std::string text = ReadFile(folder.Path(test.scene));
  const std::string::size_type line = text.find("\n//   povray ");
  ASSERT_NE(line, std::string::npos) << text;
  std::istringstream command(text.substr(line + 6, text.find('\n', line + 1) - line - 6));
  std::vector<std::string> words = {"HOME=" + folder.path(), "povray", "-D"};
  for (std::string word; command >> word;) {
    if (word != "povray") words.push_back(word);
  }
  const std::vector<std::string> expected = {"+W" + std::to_string(view.width),
                                             "+H" + std::to_string(view.height),
                                             std::string("+O") + test.ownPicture, test.scene};
  ASSERT_EQ(std::vector<std::string>(words.begin() + 3, words.end()), expected);
  const ProcessResult result = RunProgram("/usr/bin/env", words, folder.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(folder.Path(test.picture)), picture) << "the scene's command replaced it";
  EXPECT_EQ(ListFolder(folder.path()), InsertLine(request, test.ownPicture));
  Image shadowed;
  ASSERT_TRUE(ReadPngImage(folder.Path(test.ownPicture), &shadowed)) << "POV-Ray wrote no picture";

  const Image unshadowed = RenderScene(test.scene, view.width, view.height, 3);
  ASSERT_EQ(shadowed.rgb.size(), view.rgb.size());
  ASSERT_EQ(unshadowed.rgb.size(), view.rgb.size());

  // The same figure and slab, seen alike: a camera, a field or a shape that is off moves
  // whole edges.
  EXPECT_GE(Overlap(shadowed, view), 0.99);
  // Lit alike: without shadows, the colours are the view's but for the ray tracer's exact
  // shapes and its shading at every pixel. Lights from other directions are 15 levels off
  // and more.
  EXPECT_LE(MeanColourDifference(unshadowed, view), 6);
  // And the lights cast shadows, on the slab and on the figure itself.
  EXPECT_GE(ShadowedShare(shadowed, unshadowed), 0.005);
  KeepPictures({{"view", view}, {"povray", shadowed}, {"povray-no-shadows", unshadowed}});
}

INSTANTIATE_TEST_SUITE_P(Requests, PovSceneRender, testing::ValuesIn(povCases),
                         [](const testing::TestParamInfo<PovCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
