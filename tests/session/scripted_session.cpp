// A scripted session of the real program, made to run under valgrind: the application
// is built and run as the program entry does it, with its real event loop; a timer then
// plays the user. It turns on Animate > Enable, drags the "Animation" slider one step per
// frame for a few hundred frames (so the cycle runs) while going through every View mode
// and quality, runs every File command through its plain function and once through its
// menu callback with the chooser answered, and ends with File > Exit. Exits 0 when every
// step did what it should and the event loop ended as Exit ends it.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Value_Slider.H>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/control_spec.h"
#include "app/figure_control_specs.h"
#include "app/figure_view.h"
#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_menu.h"
#include "app/modeler_windows.h"
#include "app/user_dialogs.h"

namespace {

int framesDrawn = 0;
int frameTarget = 300;
int failures = 0;
int alerts = 0;
std::string folder;
std::string chosenPath;

// The figure's own view, counting its frames so the script knows when one was drawn.
class CountingView : public FigureView {
 public:
  using FigureView::FigureView;
  void draw() override {
    FigureView::draw();
    framesDrawn++;
  }
};

ModelerView* MakeCountingView(int x, int y, int w, int h, const char* label) {
  return new CountingView(x, y, w, h, label);
}

const char* ChooseScripted(const char*, const char*) {
  return chosenPath.empty() ? nullptr : chosenPath.c_str();
}

void CountAlert(const char* message) {
  std::fprintf(stderr, "alert: %s\n", message);
  alerts++;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what);
  failures++;
}

std::string InFolder(const char* name) {
  return folder + "/" + name;
}

bool FileHasContent(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool content = std::fgetc(file) != EOF;
  std::fclose(file);
  return content;
}

// Every View menu item, so every primitive runs in every mode and quality.
Fl_Callback* const viewCommands[] = {
    OnDrawWireframe, OnQualityHigh,   OnDrawFlatShaded, OnQualityLow, OnDrawNormal,
    OnQualityPoor,   OnDrawWireframe, OnQualityMedium,  OnDrawNormal,
};

void RunFileCommands(ModelerWindows* windows) {
  Fl_Widget* menu = windows->menuBar;
  Check(ExportRayScene(windows, InFolder("scene.ray").c_str()), "ExportRayScene");
  Check(ExportBitmap(windows, InFolder("view.bmp").c_str()), "ExportBitmap");
  Check(SavePosition(windows, InFolder("pose.pos").c_str()), "SavePosition");
  Check(LoadPosition(windows, InFolder("pose.pos").c_str()), "LoadPosition");
  for (const char* name : {"scene.ray", "view.bmp", "pose.pos"}) {
    Check(FileHasContent(InFolder(name)), name);
  }

  // Failures: a folder that does not exist, and a file that does not exist.
  const int alertsBefore = alerts;
  Check(!ExportRayScene(windows, InFolder("missing/scene.ray").c_str()), "ray to no folder");
  Check(!ExportBitmap(windows, InFolder("missing/view.bmp").c_str()), "bitmap to no folder");
  Check(!SavePosition(windows, InFolder("missing/pose.pos").c_str()), "pos to no folder");
  Check(!LoadPosition(windows, InFolder("missing.pos").c_str()), "load of no file");
  Check(alerts - alertsBefore == 3, "one alert for each failed save");

  // The menu callbacks, once answered and once cancelled.
  Fl_Callback* const commands[] = {SaveRaytracerFile, SaveBitmapFile, SavePositionFile,
                                   LoadPositionFile};
  const char* const names[] = {"menu.ray", "menu.bmp", "menu.pos", "menu.pos"};
  for (int i = 0; i < 4; i++) {
    chosenPath = InFolder(names[i]);
    commands[i](menu, nullptr);
    chosenPath.clear();
    commands[i](menu, nullptr);
  }
  for (const char* name : {"menu.ray", "menu.bmp", "menu.pos"}) {
    Check(FileHasContent(InFolder(name)), name);
  }
}

void Step(void*) {
  ModelerApplication* app = ModelerApplication::Get();
  ModelerWindows* windows = app->windows;
  static int lastFrame = -1;
  static bool filesDone = false;
  if (framesDrawn == lastFrame) {
    // No frame since the last step yet; look again soon.
    Fl::add_timeout(0.001, Step);
    return;
  }
  lastFrame = framesDrawn;

  if (framesDrawn < frameTarget) {
    if (framesDrawn % 40 == 0) {
      const int command = framesDrawn / 40 % (sizeof viewCommands / sizeof *viewCommands);
      viewCommands[command](windows->menuBar, nullptr);
    }
    // One step of a drag on the "Animation" slider.
    Fl_Value_Slider* slider = app->sliders[Animation];
    slider->value(std::fmod(slider->value() + 0.0137, 1.0));
    slider->do_callback();
    Fl::add_timeout(0, Step);
    return;
  }
  if (!filesDone) {
    filesDone = true;
    RunFileCommands(windows);
    windows->view->redraw();
    Fl::add_timeout(0, Step);
    return;
  }
  // The frame after loading the position file has been drawn: leave by File > Exit.
  enableItem->clear();
  OnAnimateEnable(windows->menuBar, nullptr);
  OnExit(windows->menuBar, nullptr);
}

}  // namespace

int main() {
  if (const char* frames = std::getenv("MODELER_SESSION_FRAMES")) {
    if (std::atoi(frames) > 0) frameTarget = std::atoi(frames);
  }
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/modeler-session-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    std::perror("mkdtemp");
    return 1;
  }
  folder = pattern;
  chooseFile = ChooseScripted;
  showAlert = CountAlert;

  // The slider labels point into the table, so it lives until the end of main.
  ControlSpec table[FigureControlCount];
  FillFigureControls(table);
  ModelerApplication* app = ModelerApplication::Get();
  app->Initialize(MakeCountingView, table, FigureControlCount);
  enableItem->set();
  OnAnimateEnable(app->windows->menuBar, nullptr);
  Fl::add_timeout(0, Step);
  const int result = app->Run();
  // The program leaves its windows to the end of the process; free them here, as the
  // process's end would, so that what the leak check reports is only what went astray.
  delete app->windows->controlWindow;
  delete app->windows->modelWindow;
  delete ModelerApplication::Get();

  const std::string command = "rm -rf '" + folder + "'";
  Check(std::system(command.c_str()) == 0, "removing the session's folder");
  Check(result == 0, "the event loop ends with 0 after File > Exit");
  Check(framesDrawn > frameTarget, "every frame was drawn");
  std::printf("scripted session: %d frames drawn, %d failures\n", framesDrawn, failures);
  return failures == 0 ? 0 : 1;
}
