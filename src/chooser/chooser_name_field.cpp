#include "chooser/chooser_name_field.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>

#include <cstring>
#include <string>

#include "chooser/chooser_focus.h"
#include "chooser/chooser_name_input.h"

namespace {

// The chooser's own handler of its Filename field, which the wrap runs.
Fl_Callback* chooserHandler = nullptr;
// Whether the opening of the chooser being watched has been seen to.
bool openingSeen = false;

// The chooser is the user data of its window, as the toolkit's own callbacks find it.
Fl_File_Chooser* ChooserOf(Fl_Widget* widget) {
  Fl_Window* window = widget->top_window();
  return static_cast<Fl_File_Chooser*>(window->user_data());
}

void MendAroundChooser(Fl_Widget* widget, void* data) {
  Fl_Input* field = static_cast<Fl_Input*>(widget);
  const char* folder = ChooserOf(field)->directory();
  PlaceNameInFolder(field, folder ? folder : "");
  // The chooser rewrites the text, so keep a copy of what the change made of it.
  const std::string typed = field->value();
  const int typedPosition = field->position();
  chooserHandler(widget, data);
  MendNameField(field, typed.c_str(), typedPosition);
}

// The name the chooser held when it was last closed: the name chosen then, or what was left
// in its field when it was cancelled.
std::string lastChosen;
// The chooser's name field while it is watched; the toolkit clears it if the chooser goes.
Fl_Widget* watchedField = nullptr;

// The nearest folder at or above the absolute path folder that exists; the root at worst.
std::string NearestFolder(std::string folder) {
  while (folder.size() > 1 && !fl_filename_isdir(folder.c_str())) {
    if (folder.back() == '/') folder.pop_back();
    folder.erase(folder.rfind('/') + 1);
  }
  return folder;
}

// The chooser means to open in the folder of the last file: it holds the name chosen last
// for the same file type, else that folder itself, which it takes for a file name in its
// parent. Open it in that folder, with the field all selected as on the first opening, so
// that a name typed over it lands there. The toolkit selects it only when the last chooser
// was closed with Enter; after OK, a double-click on a file or Cancel it leaves the
// insertion point at the end, and a name typed there would join the last one. A folder that
// does not exist (a name was typed into one, or it was removed since) would show an empty
// list and take every name typed into it: open in the nearest folder above it instead.
void OpenInLastFolder(Fl_Input* field) {
  const std::string shown = field->value();
  if (shown.empty() || shown[0] != '/') return;
  const bool folderShown = shown.back() == '/';
  const bool lastName = !folderShown && shown == lastChosen;
  const std::string folder =
      folderShown || lastName ? shown.substr(0, shown.rfind('/') + 1) : shown;
  if (!fl_filename_isdir(folder.c_str())) {
    ChooserOf(field)->directory(NearestFolder(folder).c_str());
  } else if (!folderShown && !lastName) {
    ChooserOf(field)->directory(folder.c_str());
  }
  field->position(0, field->size());
}

// Runs before every wait of the chooser's event loop, so the chooser is seen to before the
// first key reaches it.
void SeeToShownChooser(void*) {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    Fl_File_Input* field = FindNameField(window);
    if (!field) continue;
    if (!openingSeen) {
      openingSeen = true;
      if (watchedField) Fl::release_widget_pointer(watchedField);
      watchedField = field;
      Fl::watch_widget_pointer(watchedField);
      OpenInLastFolder(field);
      KeepChooserFocusOn(field);
    }
    if (field->callback() == MendAroundChooser) continue;
    // Only the toolkit's one chooser is wrapped; its handler is kept for it alone.
    if (chooserHandler && field->callback() != chooserHandler) continue;
    chooserHandler = field->callback();
    field->callback(MendAroundChooser);
  }
}

bool EndsWith(const std::string& text, const char* end) {
  const std::size_t length = std::strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

}  // namespace

void WatchForFileChooser() {
  openingSeen = false;
  Fl::add_check(SeeToShownChooser);
}

void StopWatchingForFileChooser() {
  Fl::remove_check(SeeToShownChooser);
  if (watchedField) lastChosen = static_cast<Fl_Input*>(watchedField)->value();
  ForgetChooserFocus();
}

void PlaceNameInFolder(Fl_Input* field, const char* folder) {
  const char* name = field->value();
  // Names from the root, the home folder or a variable are the chooser's to expand.
  if (folder[0] == '\0' || name[0] == '\0' || std::strchr("/~$", name[0])) return;
  std::string prefix = folder;
  if (prefix.back() != '/') prefix += '/';
  const int shift = static_cast<int>(prefix.size());
  const int position = field->position();
  const int mark = field->mark();
  field->value((prefix + name).c_str());
  field->position(position + shift, mark + shift);
}

void MendNameField(Fl_Input* field, const char* typed, int typedPosition) {
  const std::string now = field->value();
  // A '/' over the folder sends the chooser to the list of file systems, which empties the
  // field; the user is starting a whole path, so give the text back.
  if (typed[0] != '\0' && now.empty()) {
    field->value(typed);
    field->position(typedPosition);
    return;
  }
  const bool expanded = typed[0] != '\0' && typed[0] != '/' && now[0] == '/';
  // A completion the chooser offers is selected up to the insertion point: placed right.
  if (!expanded || field->position() > field->mark()) return;
  // The chooser expanded the name and left the insertion point at the start: put it after
  // the same typed character, which is the end when the user types at the end.
  int position = static_cast<int>(now.size());
  if (EndsWith(now, typed)) {
    position = typedPosition + static_cast<int>(now.size() - std::strlen(typed));
  }
  field->position(position);
}
