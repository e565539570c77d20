#include "chooser/chooser_preview_guard.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "chooser/chooser_name_input.h"
#include "chooser/file_preview.h"

namespace {

// The toolkit's chooser previews a name by looking at what it is and then opening it by name,
// blocking; a file swapped for a pipe, or created as one, between the two stops the program
// for good, and no check made before can close that gap. So the chooser's own preview is
// turned off for good, behind a Preview button of the program's that the user never sees,
// and the program shows in the chooser's preview box what the chooser would have shown,
// opening a file only as FilePreviewOf does.

// The parts of the chooser seen last. The toolkit keeps one chooser for the whole run; the
// widgets are watched all the same, so a chooser that goes is never touched.
Fl_File_Chooser* chooser = nullptr;
Fl_Widget* nameField = nullptr;
Fl_Widget* previewBox = nullptr;
Fl_Widget* previewButton = nullptr;  // the one the user sees and clicks
// What the chooser's own preview reads instead: never on, so it never opens anything.
Fl_Check_Button* standIn = nullptr;
bool chooserShown = false;

// The name shown in the preview box, and one waiting for its second to pass.
std::string shownName;
std::string waitingName;
bool waited = false;

void Watch(Fl_Widget** watched, Fl_Widget* widget) {
  if (widget == *watched) return;
  if (*watched) Fl::release_widget_pointer(*watched);
  *watched = widget;
  if (*watched) Fl::watch_widget_pointer(*watched);
}

// The chooser shows its preview in the plain box beside its list of files.
Fl_Widget* FindPreviewBox(Fl_Group* group) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (dynamic_cast<Fl_File_Browser*>(child)) {
      for (int j = 0; j < group->children(); j++) {
        if (group->child(j) != child && dynamic_cast<Fl_Box*>(group->child(j))) {
          return group->child(j);
        }
      }
    }
    if (Fl_Group* inner = child->as_group()) {
      if (Fl_Widget* box = FindPreviewBox(inner)) return box;
    }
  }
  return nullptr;
}

// The box lets go of the picture it showed; every picture it shows is a shared one it holds
// a reference of, as the chooser's own preview leaves it.
void ClearBox() {
  if (Fl_Image* shown = previewBox->image()) static_cast<Fl_Shared_Image*>(shown)->release();
  previewBox->image(nullptr);
}

// A symbol or a word in place of a picture, as the chooser shows it.
void ShowLabel(const char* label) {
  ClearBox();
  previewBox->label(label);
  previewBox->align(FL_ALIGN_CLIP);
  previewBox->labelsize(label[0] == '@' ? 75 : 12);
  previewBox->labelfont(FL_HELVETICA);
  previewBox->redraw();
}

// The picture filed for name, scaled down to the box as the chooser scales one.
void ShowPicture(const char* name) {
  Fl_Shared_Image* picture = Fl_Shared_Image::find(name);
  if (!picture) return;
  ClearBox();
  const int width = previewBox->w() - 20, height = previewBox->h() - 20;
  if ((picture->w() > width || picture->h() > height) && width > 0 && height > 0) {
    int w = width, h = w * picture->h() / picture->w();
    if (h > height) {
      h = height;
      w = h * picture->w() / picture->h();
    }
    previewBox->image(picture->copy(std::max(w, 1), std::max(h, 1)));
    picture->release();
  } else {
    previewBox->image(picture);
  }
  previewBox->align(FL_ALIGN_CLIP);
  previewBox->label(nullptr);
  previewBox->redraw();
}

void PreviewDue(void*);

// Shows in the box what the chooser would show for the name in its Filename field: a folder
// and an empty field at once; a file a second after it was named (a click on a line of the
// list names it), as the chooser waits, unless now is set. A name of nothing there yet is
// one being typed, and the box keeps what it showed.
void FollowName(bool now) {
  const char* name = static_cast<Fl_File_Input*>(nameField)->value();
  if (!static_cast<Fl_Check_Button*>(previewButton)->value() || (name == shownName && !now)) {
    return;
  }
  struct stat status;
  const bool exists = *name && stat(name, &status) == 0;
  if (*name && !exists) return;
  if (!*name || S_ISDIR(status.st_mode)) {
    if (*name) {
      ShowLabel("@fileopen");
    } else {
      ClearBox();
      previewBox->redraw();
    }
    shownName = name;
    return;
  }
  if (name != waitingName) {
    waitingName = name;
    waited = false;
    Fl::remove_timeout(PreviewDue);
    if (!now) {
      Fl::add_timeout(1.0, PreviewDue);
      return;
    }
  }
  if (!waited && !now) return;
  shownName = name;
  if (!S_ISREG(status.st_mode)) {
    ShowLabel("@-3refresh");
  } else if (status.st_size == 0) {
    ShowLabel("<empty file>");
  } else {
    // The preview box leaves a margin of 10 pixels round a picture.
    FilePreviewOf(name, std::max(1, previewBox->w() - 20), std::max(1, previewBox->h() - 20));
    ShowPicture(name);
  }
}

void PreviewDue(void*) {
  waited = true;
  if (chooser && nameField && previewBox && previewButton) FollowName(false);
}

// The Preview button the user clicks. The chooser lays its list and box out for the new
// state and keeps it in its preferences; it would also preview the name at once, so its name
// field is empty meanwhile, which it previews as nothing. Then the program previews.
void OnPreviewButton(Fl_Widget*, void*) {
  if (!chooser || !nameField || !previewButton) return;
  Fl_Input* field = static_cast<Fl_Input*>(nameField);
  const std::string name = field->value();
  const int position = field->position(), mark = field->mark();
  field->value("");
  const bool on = static_cast<Fl_Check_Button*>(previewButton)->value();
  chooser->preview(on);
  standIn->value(0);
  field->value(name.c_str());
  field->position(position, mark);
  if (on && previewBox) FollowName(true);
}

// Puts the program's preview in place of the chooser's own, once for the toolkit's chooser.
void TakeOver(Fl_Window* window) {
  Fl_File_Input* field = FindNameField(window);
  Fl_Widget* box = FindPreviewBox(window);
  if (!field || !box) return;
  Fl_File_Chooser* shownChooser = static_cast<Fl_File_Chooser*>(window->user_data());
  if (!standIn) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    standIn = new Fl_Check_Button(0, 0, 0, 0);
    Fl_Group::current(current);
  }
  if (shownChooser->previewButton != standIn) {
    Watch(&previewButton, shownChooser->previewButton);
    shownChooser->previewButton = standIn;
    previewButton->callback(OnPreviewButton);
  }
  chooser = shownChooser;
  Watch(&nameField, field);
  Watch(&previewBox, box);
}

// Runs as one of the toolkit's checks and after every event, which may change the name or
// open a chooser: the chooser is taken over before it could preview anything but the folder
// it opens in, and the box follows the name from then on.
void LookAtChoice(void*) {
  Fl_Window* modal = Fl::modal();
  if (modal && modal->user_data() && (!nameField || nameField->window() != modal)) {
    TakeOver(modal);
  }
  if (!chooser || !nameField || !previewBox || !previewButton) return;
  // Shown again, the chooser shows the preview of its name at once.
  Fl_Window* window = nameField->window();
  const bool shownAgain = window && window->shown() && !chooserShown;
  chooserShown = window && window->shown();
  if (chooserShown) FollowName(shownAgain);
}

Fl_Event_Dispatch earlierDispatch = nullptr;

int DispatchThenLook(int event, Fl_Window* window) {
  const int handled = earlierDispatch ? earlierDispatch(event, window) : Fl::handle_(event, window);
  LookAtChoice(nullptr);
  return handled;
}

}  // namespace

void GuardChooserPreviews() {
  static bool guarding = false;
  if (guarding) return;
  guarding = true;
  Fl::add_check(LookAtChoice);
  earlierDispatch = Fl::event_dispatch();
  Fl::event_dispatch(DispatchThenLook);
}
