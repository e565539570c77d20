// modeler-render against the modeler itself: for the same pose, view size, draw mode and
// quality, the command run with no display must write exactly what the modeler's File
// commands save, picture by picture and scene by scene, also frame by frame of the cycle.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/figure_control.h"
#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "support/bmp_decode.h"
#include "support/child_process.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "view/modeler_view.h"

namespace {

// A camera moved away from the start, and every control set by hand: the nine animated
// joints to values the cycle never gives at the file's Animation of 0.3, so that a draw
// that skips the cycle, or runs it when it should not, shows.
const char PosedFile[] =
    "0.35 2.6 -42 0 0.5 1 0\n"
    "0 0.3\n1 2.2\n2 40\n3 -25\n4 30\n5 -20\n6 45\n"
    "7 10\n8 15\n9 60\n10 -30\n11 50\n12 20\n13 35\n";

bool ViewHasSize(void* data) {
  const int* size = static_cast<const int*>(data);
  ModelerView* view = TestWindows()->view;
  return view->w() == size[0] && view->h() == size[1];
}

// The toolkit has drawn the view since its last change, as a person would see it before
// doing anything next. What a Flat Shaded or Wireframe picture looks like depends on it:
// those modes keep the material the last Normal draw left in the view's context.
bool ViewUpToDate(void*) {
  Fl::flush();
  ModelerView* view = TestWindows()->view;
  return view->valid() && !view->damage();
}

// A loaded machine may take a while over the first frame of a new GL context.
const double DrawSeconds = 60;

// RGB rows, bottom row first as in a BMP, of a PNG file; empty when it cannot be read.
std::vector<unsigned char> DecodePngPixels(const std::string& path, int* width, int* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), stride, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return rgb;
}

// How many pixels differ, or -1 when the pictures differ in size.
long DifferingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return -1;
  long differing = 0;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    if (std::memcmp(&a[i], &b[i], 3) != 0) differing++;
  }
  return differing;
}

class RenderMatchesModeler : public testing::Test {
 protected:
  void SetUp() override {
    app = StartTestApplication();
    windows = TestWindows();
    ASSERT_TRUE(WaitFor(ViewUpToDate, nullptr, DrawSeconds)) << "the view was never drawn";
  }

  // Sizes the model window as a person would drag it, and waits for the view to follow.
  void SizeView(int width, int height) {
    int size[2] = {width, height};
    windows->modelWindow->size(width, height);
    ASSERT_TRUE(WaitFor(ViewHasSize, size)) << "the view did not take " << width << "x" << height;
    ASSERT_TRUE(WaitFor(ViewUpToDate, nullptr, DrawSeconds)) << "no draw at the new size";
  }

  // Opens the posed file in the modeler, which then redraws.
  void OpenPose() {
    WriteFile(folder.Path("pose.pos"), PosedFile);
    ASSERT_TRUE(LoadPosition(windows, folder.Path("pose.pos").c_str()));
    ASSERT_TRUE(WaitFor(ViewUpToDate, nullptr, DrawSeconds)) << "no draw of the pose";
  }

  void Pick(const char* item) {
    const Fl_Menu_Item* entry = windows->menuBar->find_item(item);
    ASSERT_NE(entry, nullptr) << item;
    windows->menuBar->picked(entry);
    ASSERT_TRUE(WaitFor(ViewUpToDate, nullptr, DrawSeconds)) << "no draw after " << item;
  }

  ProcessResult Render(const std::vector<std::string>& args) {
    return RunProgram(MODELER_RENDER, args, folder.path());
  }

  ModelerApplication* app;
  ModelerWindows* windows;
  TempFolder folder;   // where the command runs and writes
  TempFolder modeler;  // what the modeler saves
};

// --- One picture, over the draw modes and qualities ---

struct PictureCase {
  const char* name;
  bool posed;
  const char* modeItem;
  const char* qualityItem;
  const char* mode;
  const char* quality;
  int width;
  int height;
  bool antialiasOne;  // asks for --antialias 1, which must change nothing
};

// clang-format off
const PictureCase pictureCases[] = {
    {"StartNormalMedium",  false, "View/Normal",      "View/Medium Quality", "normal",    "medium", 800, 600, false},
    {"PosedNormalHigh",    true,  "View/Normal",      "View/High Quality",   "normal",    "high",   801, 451, true},
    {"PosedFlatShadedLow", true,  "View/Flat Shaded", "View/Low Quality",    "flat",      "low",    640, 480, false},
    {"PosedWireframePoor", true,  "View/Wireframe",   "View/Poor Quality",   "wireframe", "poor",   517, 389, true},
};
// clang-format on

void PrintTo(const PictureCase& test, std::ostream* out) {
  *out << test.name;
}

class SamePicture : public RenderMatchesModeler, public testing::WithParamInterface<PictureCase> {};

TEST_P(SamePicture, AsSaveBitmapFileSavesIt) {
  const PictureCase& test = GetParam();
  ASSERT_NO_FATAL_FAILURE(SizeView(test.width, test.height));
  if (test.posed) {
    ASSERT_NO_FATAL_FAILURE(OpenPose());
  }
  ASSERT_NO_FATAL_FAILURE(Pick(test.modeItem));
  ASSERT_NO_FATAL_FAILURE(Pick(test.qualityItem));
  const std::string saved = modeler.Path("view.bmp");
  ASSERT_TRUE(ExportBitmap(windows, saved.c_str()));

  std::vector<std::string> args = {
      "--size",    std::to_string(test.width) + "x" + std::to_string(test.height),
      "--mode",    test.mode,
      "--quality", test.quality,
      "--bmp",     "render.bmp",
      "--png",     "render.png"};
  if (test.posed) args.insert(args.end(), {"--pose", "pose.pos"});
  if (test.antialiasOne) args.insert(args.end(), {"--antialias", "1"});
  const ProcessResult result = Render(args);

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string bmp = ReadFile(folder.Path("render.bmp"));
  const std::vector<unsigned char> modelerPixels = DecodeBmpPixels(ReadFile(saved));
  const std::vector<unsigned char> renderPixels = DecodeBmpPixels(bmp);
  EXPECT_EQ(DifferingPixels(renderPixels, modelerPixels), 0) << "pixels differ from the modeler's";
  EXPECT_TRUE(bmp == ReadFile(saved)) << "the BMP files differ";
  int width = 0;
  int height = 0;
  EXPECT_EQ(
      DifferingPixels(DecodePngPixels(folder.Path("render.png"), &width, &height), modelerPixels),
      0)
      << "the PNG holds another picture";
  EXPECT_EQ(width, test.width);
  EXPECT_EQ(height, test.height);
}

INSTANTIATE_TEST_SUITE_P(Views, SamePicture, testing::ValuesIn(pictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The scene file ---

TEST_F(RenderMatchesModeler, SceneIsSaveRaytracerFilesByteForByte) {
  ASSERT_NO_FATAL_FAILURE(OpenPose());
  const std::string saved = modeler.Path("scene.ray");
  ASSERT_TRUE(ExportRayScene(windows, saved.c_str()));

  const ProcessResult result = Render({"--pose", "pose.pos", "--ray", "render.ray"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Ray file format output is buggy (vrim)\n");
  const std::string scene = ReadFile(folder.Path("render.ray"));
  EXPECT_EQ(scene.rfind("KRV-raytracer 1.0\n", 0), 0u);
  EXPECT_TRUE(scene == ReadFile(saved)) << "the scenes differ";
}

// --- Frames of the animation cycle ---

// The heights of the scene's cones in file order: the torso, the shoulder cap, then the
// neck, whose height is the Neck Height control times 1.5.
std::vector<double> ConeHeights(const std::string& scene) {
  std::vector<double> heights;
  const std::string key = "cone { height=";
  for (std::size_t at = scene.find(key); at != std::string::npos; at = scene.find(key, at + 1)) {
    heights.push_back(std::atof(scene.c_str() + at + key.size()));
  }
  return heights;
}

TEST_F(RenderMatchesModeler, FramesAreTheCycleAsTheModelerSavesIt) {
  const int frames = 5;
  ASSERT_NO_FATAL_FAILURE(SizeView(320, 240));
  ASSERT_NO_FATAL_FAILURE(OpenPose());

  const ProcessResult result =
      Render({"--pose", "pose.pos", "--size", "320x240", "--frames", std::to_string(frames),
              "--ray", "walk-%02d.ray", "--png", "walk-%02d.png"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ListFolder(folder.path()),
            "pose.pos\nwalk-00.png\nwalk-00.ray\nwalk-01.png\nwalk-01.ray\nwalk-02.png\n"
            "walk-02.ray\nwalk-03.png\nwalk-03.ray\nwalk-04.png\nwalk-04.ray\n");
  // Neck Height over the cycle: 3 - 2 cos(6 pi t) at t = 0, 1/4, 1/2, 3/4 and 1.
  const double neckHeights[frames] = {1, 3, 5, 3, 1};
  for (int i = 0; i < frames; i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::string name = "walk-0" + std::to_string(i);
    // The person drags Animation to the frame's value and saves both files.
    app->SetValue(Animation, i / double(frames - 1));
    const std::string scene = modeler.Path(name + ".ray");
    const std::string picture = modeler.Path(name + ".bmp");
    ASSERT_TRUE(ExportRayScene(windows, scene.c_str()));
    ASSERT_TRUE(ExportBitmap(windows, picture.c_str()));

    const std::string rendered = ReadFile(folder.Path(name + ".ray"));
    EXPECT_TRUE(rendered == ReadFile(scene)) << "the scenes differ";
    const std::vector<double> cones = ConeHeights(rendered);
    ASSERT_GE(cones.size(), 3u);
    EXPECT_NEAR(cones[2], 1.5 * neckHeights[i], 1e-5) << "the neck is not the cycle's";
    int width = 0;
    int height = 0;
    EXPECT_EQ(DifferingPixels(DecodePngPixels(folder.Path(name + ".png"), &width, &height),
                              DecodeBmpPixels(ReadFile(picture))),
              0)
        << "the pictures differ";
  }
}

}  // namespace
