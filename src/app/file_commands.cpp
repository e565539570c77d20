#include "app/file_commands.h"

#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "app/shown_pose.h"
#include "app/user_dialogs.h"
#include "chooser/chooser_preview_guard.h"
#include "chooser/preview_handler.h"
#include "formats/bmp_writer.h"
#include "formats/position_file.h"
#include "formats/ray_scene.h"
#include "saving/control_characters.h"
#include "view/modeler_view.h"
#include "view/view_picture.h"

namespace {

// Errors that mean the file could be created but not filled; a pipe's reader may also
// have gone (EPIPE) or stopped taking what is written (ETIMEDOUT).
bool IsWriteError(int error) {
  return error == ENOSPC || error == EFBIG || error == EIO || error == EDQUOT || error == EPIPE ||
         error == ETIMEDOUT;
}

// The file was created but could not be filled. The reason is named only when it is one a
// write gives; a failed rename or close says little a user could act on.
void ReportWriteFailure(int error) {
  std::string message = "Error writing file";
  if (IsWriteError(error)) {
    message += ": ";
    message += std::strerror(error);
  }
  message += ". Any earlier file of that name was kept as it was.";
  showAlert(message.c_str());
}

// Tells the user why a save failed; the previous file at the path is still there.
void ReportSaveFailure(int error) {
  if (IsWriteError(error)) {
    ReportWriteFailure(error);
  } else {
    showAlert("Error opening file.");
  }
}

// Every chooser previews the files it lists; none of them may stop the program.
const char* ChoosePath(const char* title, const char* pattern) {
  GuardChooserPreviews();
  return chooseFile(title, pattern);
}

// A name may hold a newline or a terminal's escapes, which would forge lines of their own.
void ReportUnreadable(const char* path) {
  std::fprintf(stderr, "Error: couldn't read position file %s\n",
               EscapeControlCharacters(path).c_str());
  std::fflush(stderr);
}

}  // namespace

bool ExportRayScene(ModelerWindows* windows, const char* path) {
  if (!BeginRayScene(path)) {
    ReportSaveFailure(errno);
    return false;
  }
  // The scene records the modelview matrices of this draw, so the view's context must be
  // the current one.
  windows->view->make_current();
  windows->view->draw();
  if (!EndRayScene()) {
    ReportWriteFailure(errno);
    return false;
  }
  return true;
}

bool ExportBitmap(ModelerWindows* windows, const char* path) {
  ModelerView* view = windows->view;
  const int width = view->w();
  const int height = view->h();
  windows->modelWindow->show();
  view->make_current();

  // The screen itself is left alone: the picture comes from the back buffer.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  view->draw();
  ReadViewPicture(width, height, pixels.data());

  if (!WriteBmpFile(path, width, height, pixels.data())) {
    ReportSaveFailure(errno);
    return false;
  }
  return true;
}

bool LoadPosition(ModelerWindows* windows, const char* path) {
  ModelerView* view = windows->view;
  PositionRecord record;
  // A file without its seven camera numbers, or no file at all, is not a position file:
  // change nothing.
  if (!ReadPositionFile(path, ModelerApplication::Get()->ControlCount(), &record)) {
    ReportUnreadable(path);
    return false;
  }
  // Over the pose shown: the controls the file does not name keep their values.
  Pose pose = ShownPose(*view);
  ApplyPositionRecord(record, &pose);
  ShowPose(pose, view);
  view->redraw();
  return true;
}

bool SavePosition(ModelerWindows* windows, const char* path) {
  if (!WritePositionFile(path, ShownPose(*windows->view))) {
    ReportSaveFailure(errno);
    return false;
  }
  return true;
}

void SaveRaytracerFile(Fl_Widget* widget, void*) {
  const char* path = ChoosePath("Save RAY File", "*.ray");
  if (path) ExportRayScene(WindowsOf(widget), path);
}

void SaveBitmapFile(Fl_Widget* widget, void*) {
  GuardPicturePreviews();
  fl_register_images();
  const char* path = ChoosePath("Save BMP File", "*.bmp");
  if (path) ExportBitmap(WindowsOf(widget), path);
}

void LoadPositionFile(Fl_Widget* widget, void*) {
  const char* path = ChoosePath("Open .pos File", "*.pos");
  if (path) LoadPosition(WindowsOf(widget), path);
}

void SavePositionFile(Fl_Widget* widget, void*) {
  const char* path = ChoosePath("Save .pos File", "*.pos");
  if (path) SavePosition(WindowsOf(widget), path);
}
