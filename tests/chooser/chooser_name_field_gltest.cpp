// The toolkit's own file chooser, opened as the File commands open it, with its Filename
// field mended.
#include "chooser/chooser_name_field.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/user_dialogs.h"
#include "chooser/chooser_name_input.h"
#include "support/temp_folder.h"

namespace {

Fl_File_Input* ShownNameField() {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (Fl_File_Input* field = FindNameField(window)) return field;
  }
  return nullptr;
}

// The chooser keeps its preferences in the home folder: keep them out of the user's.
class ToolkitChooser : public testing::Test {
 protected:
  void SetUp() override { setenv("HOME", home.path().c_str(), 1); }
  TempFolder home;
  TempFolder folder;
};

TEST_F(ToolkitChooser, TheChooserIsTheUserDataOfItsWindow) {
  // The mends reach the chooser this way, as the toolkit's own callbacks do.
  Fl_File_Chooser chooser(folder.path().c_str(), "*.pos", Fl_File_Chooser::CREATE, "Choose");
  chooser.show();
  Fl_File_Input* field = ShownNameField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->top_window()->user_data(), &chooser);
  chooser.hide();
}

// What the chooser showed once it was open, and the path it is then answered with.
struct Opening {
  std::string answer;
  std::string shown;
  int position = -1;
  int mark = -1;
  std::string folder;
};

// Runs after the mends' own check, which was added later and so runs first.
void AnswerOnceShown(void* data) {
  Fl_File_Input* field = ShownNameField();
  if (!field) return;
  Opening* opening = static_cast<Opening*>(data);
  opening->shown = field->value();
  opening->position = field->position();
  opening->mark = field->mark();
  opening->folder = static_cast<Fl_File_Chooser*>(field->top_window()->user_data())->directory();
  Fl::remove_check(AnswerOnceShown, data);
  // Confirmed as a person confirms a name: Enter in the field.
  field->value(opening->answer.c_str());
  Fl::e_keysym = FL_Enter;
  field->do_callback();
}

std::string Choose(const char* title, const char* pattern, Opening* opening) {
  Fl::add_check(AnswerOnceShown, opening);
  const char* path = chooseFile(title, pattern);
  return path ? path : "(cancelled)";
}

TEST_F(ToolkitChooser, OpenedForAnotherTypeTheChooserStaysInTheLastFolder) {
  Opening first;
  first.answer = folder.Path("pose.pos");
  EXPECT_EQ(Choose("Save .pos File", "*.pos", &first), first.answer);

  // The toolkit would show the folder's parent, with the folder's name as the file name.
  Opening second;
  second.answer = folder.Path("scene.ray");
  EXPECT_EQ(Choose("Save RAY File", "*.ray", &second), second.answer);
  EXPECT_EQ(second.folder, folder.path());
  EXPECT_EQ(second.shown, folder.path() + "/");
  EXPECT_EQ(second.position, 0);
  EXPECT_EQ(second.mark, static_cast<int>(second.shown.size()));
}

// Clicks the chooser's Cancel button, as a person closes it.
bool PressCancel(Fl_Group* group) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (child->label() && std::strcmp(child->label(), "Cancel") == 0) {
      child->do_callback();
      return true;
    }
    if (child->as_group() && PressCancel(child->as_group())) return true;
  }
  return false;
}

// Runs once the chooser is open. On a busy machine the toolkit may show the chooser with the
// keyboard on the chooser's window rather than on its Filename field, and the window system's
// focus changes of the opening (focus leaving the program's window and coming back) arrive
// only now; then where a typed key would go is noted and the chooser cancelled. Opened again
// after a choice, the toolkit runs the checks inside its show() as it fills the preview: a
// chooser cancelled there must stay closed, as the toolkit would show it again.
void FocusChurnOnceShown(void* data) {
  Fl_File_Input* field = ShownNameField();
  if (!field) return;
  Fl::remove_check(FocusChurnOnceShown, data);
  Fl_Window* chooser = field->top_window();
  Fl::focus(chooser);
  Fl::handle(FL_UNFOCUS, chooser);
  Fl::handle(FL_FOCUS, chooser);
  *static_cast<bool*>(data) = Fl::focus() == field;
  EXPECT_TRUE(PressCancel(chooser));
}

TEST_F(ToolkitChooser, LateWindowFocusChangesLeaveTheKeyboardOnTheFilenameField) {
  // Opened once for a choice first, as in a session.
  Opening first;
  first.answer = folder.Path("scene.ray");
  EXPECT_EQ(Choose("Save RAY File", "*.ray", &first), first.answer);

  bool keyboardOnField = false;
  Fl::add_check(FocusChurnOnceShown, &keyboardOnField);
  EXPECT_EQ(chooseFile("Save RAY File", "*.ray"), nullptr);
  EXPECT_TRUE(keyboardOnField) << "the first keys typed would miss the Filename field";
  EXPECT_EQ(Fl::first_window(), nullptr) << "a chooser cancelled while it opened is shown again";
}
}  // namespace
