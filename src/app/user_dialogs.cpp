#include "app/user_dialogs.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include "chooser/chooser_name_field.h"

namespace {

const char* AskForFile(const char* title, const char* pattern) {
  // The toolkit's chooser loses typed names unless its Filename field is mended.
  WatchForFileChooser();
  const char* path = fl_file_chooser(title, pattern, nullptr, 0);
  StopWatchingForFileChooser();
  return path;
}

// The message is never used as a format: a path may hold a '%'.
void AlertBox(const char* message) {
  fl_alert("%s", message);
}

}  // namespace

const char* (*chooseFile)(const char* title, const char* pattern) = AskForFile;
void (*showAlert)(const char* message) = AlertBox;
