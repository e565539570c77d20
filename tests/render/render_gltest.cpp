// modeler-render against the modeler itself: for the same pose, view size, draw mode and
// quality, the command run with no display must write exactly what the modeler's File
// commands save, picture by picture and scene by scene, also frame by frame of the cycle.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "figure/figure_control.h"
#include "support/bmp_decode.h"
#include "support/child_process.h"
#include "support/gl_capture.h"
#include "support/gl_test_window.h"
#include "support/gltf_file.h"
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

// The words of --mode and --quality in any case, or as the menu writes them.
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
    {"StartNormalMedium",  false, "View/Normal",      "View/Medium Quality", "normal",      "medium",      800, 600, false},
    {"PosedNormalHigh",    true,  "View/Normal",      "View/High Quality",   "Normal",      "High",        801, 451, true},
    {"PosedFlatShadedLow", true,  "View/Flat Shaded", "View/Low Quality",    "Flat Shaded", "Low Quality", 640, 480, false},
    {"PosedWireframePoor", true,  "View/Wireframe",   "View/Poor Quality",   "WIREFRAME",   "poor",        517, 389, true},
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

// --- The meshes against what OpenGL draws, key by key of the cycle ---

// The camera turned and raised, joints outside the cycle set by hand, and Neck Twist set at
// Animation 0, which the first frame keeps as no cycle runs while Animation stays put.
const char MeshPose[] = "0.5 2.2 -40 0 0.5 1 -0.5\n0 0\n2 30\n4 -20\n8 25\n12 10\n13 40\n";

// The figure's parts in drawing order.
const char* const PartNames[] = {
    "ground",         "torso",           "shoulders",     "neck",
    "head",           "head_post",       "hat",           "left_eye",
    "right_eye",      "mouth",           "left_shoulder", "left_upper_arm",
    "left_elbow",     "left_lower_arm",  "left_hand",     "left_thumb",
    "right_shoulder", "right_upper_arm", "right_elbow",   "right_lower_arm",
    "right_hand",     "right_thumb",     "pelvis",        "left_upper_leg",
    "left_knee",      "left_lower_leg",  "left_foot",     "right_upper_leg",
    "right_knee",     "right_lower_leg", "right_foot"};

struct Point {
  double x[3];
};
using Points = std::vector<Point>;

Point Transform(const Matrix& m, const double* p) {
  Point out;
  for (int r = 0; r < 3; r++)
    out.x[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// The corners of every triangle OpenGL draws in one draw of the view, in eye space, by
// primitive in drawing order.
std::vector<Points> DrawnCorners(ModelerView* view) {
  view->make_current();
  StartGlCapture();
  view->draw();
  std::vector<Points> corners;
  for (const CapturedRun& run : StopGlCapture()) {
    if (run.primitive < 0) continue;
    if (corners.size() <= static_cast<std::size_t>(run.primitive))
      corners.resize(run.primitive + 1);
    for (const EyeTriangle& triangle : EyeTriangles(run)) {
      for (const EyeCorner& corner : triangle.corners) {
        corners[run.primitive].push_back(
            {{corner.position[0], corner.position[1], corner.position[2]}});
      }
    }
  }
  return corners;
}

double Diagonal(const Points& points) {
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Point& p : points) {
    for (int k = 0; k < 3; k++) {
      low[k] = std::min(low[k], p.x[k]);
      high[k] = std::max(high[k], p.x[k]);
    }
  }
  return std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
}

// How far the point of `from` farthest from every point of `to` is from its nearest one.
double Farthest(const Points& from, Points to) {
  if (to.empty()) return from.empty() ? 0 : HUGE_VAL;
  auto byX = [](const Point& a, const Point& b) { return a.x[0] < b.x[0]; };
  std::sort(to.begin(), to.end(), byX);
  double farthest = 0;
  for (const Point& p : from) {
    const auto at = std::lower_bound(to.begin(), to.end(), p, byX);
    double nearest = HUGE_VAL;
    for (auto q = at; q != to.end() && q->x[0] - p.x[0] < nearest; ++q) {
      nearest = std::min(nearest, std::hypot(q->x[0] - p.x[0], q->x[1] - p.x[1], q->x[2] - p.x[2]));
    }
    for (auto q = at; q != to.begin() && p.x[0] - (q - 1)->x[0] < nearest; --q) {
      const Point& r = *(q - 1);
      nearest = std::min(nearest, std::hypot(r.x[0] - p.x[0], r.x[1] - p.x[1], r.x[2] - p.x[2]));
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// Each object's corners ("v" lines) of an OBJ file, by name.
std::map<std::string, Points> ObjObjects(const std::string& path) {
  std::map<std::string, Points> objects;
  std::istringstream lines(ReadFile(path));
  Points* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "o") {
      std::string name;
      words >> name;
      current = &objects[name];
    } else if (word == "v" && current) {
      Point p;
      words >> p.x[0] >> p.x[1] >> p.x[2];
      current->push_back(p);
    }
  }
  return objects;
}

TEST_F(RenderMatchesModeler, GltfCycleAndObjFramesHoldWhatTheModelerDrawsAtEveryKey) {
  const int frames = 5;
  WriteFile(folder.Path("pose.pos"), MeshPose);
  ASSERT_NO_FATAL_FAILURE(Pick("View/Low Quality"));
  ASSERT_TRUE(LoadPosition(windows, folder.Path("pose.pos").c_str()));
  ASSERT_TRUE(WaitFor(ViewUpToDate, nullptr, DrawSeconds)) << "no draw of the pose";

  const ProcessResult result =
      Render({"--pose", "pose.pos", "--quality", "low", "--size", "320x240", "--frames",
              std::to_string(frames), "--gltf", "walk.glb", "--obj", "walk-%d.obj"});
  ASSERT_EQ(result.status, 0) << result.err;
  GltfFile file;
  std::string problem;
  ASSERT_TRUE(ReadGltfFile(folder.Path("walk.glb"), &file, &problem)) << problem;
  ASSERT_EQ(file.worlds.size(), static_cast<std::size_t>(frames));
  const int camera = file.Find("camera");
  ASSERT_GE(camera, 0);

  for (int key = 0; key < frames; key++) {
    SCOPED_TRACE("key " + std::to_string(key));
    // The person drags Animation to the key's value; the modeler draws.
    app->SetValue(Animation, key / double(frames - 1));
    const std::vector<Points> drawn = DrawnCorners(windows->view);
    ASSERT_EQ(drawn.size(), std::size(PartNames));
    // Both files' places are the model's; the glTF camera takes them to the eye's.
    const Matrix toEye = Inverse(file.worlds[key][camera]);
    const std::map<std::string, Points> obj =
        ObjObjects(folder.Path("walk-" + std::to_string(key) + ".obj"));
    for (std::size_t p = 0; p < drawn.size(); p++) {
      SCOPED_TRACE(PartNames[p]);
      const int node = file.Find(PartNames[p]);
      ASSERT_GE(node, 0);
      ASSERT_GE(file.nodes[node].mesh, 0);
      const Matrix meshToEye = Multiply(toEye, file.worlds[key][node]);
      const std::vector<float>& positions = file.positions[file.nodes[node].mesh];
      Points gltf;
      for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        const double local[3] = {positions[i], positions[i + 1], positions[i + 2]};
        gltf.push_back(Transform(meshToEye, local));
      }
      ASSERT_EQ(obj.count(PartNames[p]), 1u);
      Points objEye;
      for (const Point& q : obj.at(PartNames[p])) objEye.push_back(Transform(toEye, q.x));

      const double tolerance = 1e-4 * Diagonal(drawn[p]);
      EXPECT_LE(Farthest(gltf, drawn[p]), tolerance) << "a glTF corner OpenGL does not draw";
      EXPECT_LE(Farthest(drawn[p], gltf), tolerance) << "a corner OpenGL draws, not in the glTF";
      EXPECT_LE(Farthest(objEye, drawn[p]), tolerance) << "an OBJ corner OpenGL does not draw";
      EXPECT_LE(Farthest(drawn[p], objEye), tolerance) << "a corner OpenGL draws, not in the OBJ";
    }
  }
}

}  // namespace
