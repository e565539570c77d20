// The two windows and the menu bar as the user sees them in the running application, and
// the View, Animate and Exit commands picked through the toolkit.
#include "app/modeler_windows.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>

#include "app/figure_view.h"
#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_menu.h"
#include "draw/draw_settings.h"
#include "support/gl_test_window.h"
#include "support/test_application.h"
#include "view/modeler_view.h"

namespace {

void ExpectRectangle(const Fl_Widget* widget, int x, int y, int w, int h) {
  EXPECT_EQ(widget->x(), x);
  EXPECT_EQ(widget->y(), y);
  EXPECT_EQ(widget->w(), w);
  EXPECT_EQ(widget->h(), h);
}

// A std::string cannot be built from a null pointer, so a widget without a label gives "(none)"
// and fails the comparison readably.
std::string Label(const Fl_Widget* widget) {
  return widget->label() ? widget->label() : "(none)";
}

TEST(ModelerWindows, ControlWindowHoldsMenuListAndSliderArea) {
  StartTestApplication();
  ModelerWindows* windows = TestWindows();
  Fl_Window* control = windows->controlWindow;

  EXPECT_TRUE(control->shown());
  EXPECT_EQ(Label(control), "Tolvan Modeler (SP04)");
  EXPECT_EQ(control->w(), 395);
  EXPECT_EQ(control->h(), 326);
  EXPECT_EQ(control->callback(), OnWindowClose);
  EXPECT_EQ(control->user_data(), windows);
  EXPECT_EQ(control->when(), FL_WHEN_NEVER);
  // The list takes the width gained when the window grows; the slider area to its right moves
  // along but keeps its own width.
  EXPECT_EQ(control->resizable(), windows->controlList);
  // Stops the test on a wrong count, because child() below is called with indexes 0 to 2.
  ASSERT_EQ(control->children(), 3);
  EXPECT_EQ(control->child(0), windows->menuBar);
  EXPECT_EQ(control->child(1), windows->controlList);
  EXPECT_EQ(control->child(2), windows->sliderScroll);

  ExpectRectangle(windows->menuBar, 0, 0, 395, 25);
  EXPECT_EQ(windows->menuBar->label(), nullptr);
  // In place, so the radio and toggle states live in the shared table.
  EXPECT_EQ(windows->menuBar->menu(), modelerMenu);

  Fl_Browser* list = windows->controlList;
  // Made only to supply the toolkit's default when(), so the check follows the toolkit instead of
  // a fixed number.
  Fl_Browser defaultBrowser(0, 0, 10, 10);
  ExpectRectangle(list, 0, 25, 140, 300);
  EXPECT_EQ(Label(list), "Controls");
  EXPECT_EQ(list->type(), FL_MULTI_BROWSER);
  EXPECT_EQ(list->textsize(), 10);
  EXPECT_EQ(list->callback(), OnControlList);
  EXPECT_EQ(list->user_data(), nullptr);
  EXPECT_EQ(list->when(), defaultBrowser.when());

  Fl_Scroll* scroll = windows->sliderScroll;
  // The columns meet the window's edge: the list ends at 140, a gap of 5 follows, and 145 + 250 =
  // 395, the window's width.
  ExpectRectangle(scroll, 145, 25, 250, 300);
  EXPECT_EQ(scroll->label(), nullptr);
  EXPECT_EQ(scroll->type(), Fl_Scroll::VERTICAL_ALWAYS);
  EXPECT_EQ(scroll->when(), FL_WHEN_CHANGED);

  Fl_Pack* pack = windows->sliderPack;
  EXPECT_EQ(pack->parent(), scroll);
  EXPECT_EQ(pack->label(), nullptr);
  EXPECT_EQ(pack->x(), 145);
  EXPECT_EQ(pack->y(), 25);
  // 25 of the scroll area's 250 pixels stay free for the vertical scrollbar, which is on at all
  // times.
  EXPECT_EQ(pack->w(), 225);  // its height follows the controls it shows
  EXPECT_EQ(pack->type(), Fl_Pack::VERTICAL);
  EXPECT_EQ(pack->spacing(), 0);

  // Every group was ended: nothing made later would land in a window by accident.
  EXPECT_EQ(Fl_Group::current(), nullptr);
}

TEST(ModelerWindows, ModelWindowHoldsOnlyTheModelsView) {
  StartTestApplication();
  ModelerWindows* windows = TestWindows();
  Fl_Window* model = windows->modelWindow;

  EXPECT_TRUE(model->shown());
  EXPECT_EQ(Label(model), "Model");
  EXPECT_EQ(model->w(), 800);
  EXPECT_EQ(model->h(), 600);
  EXPECT_EQ(model->callback(), OnWindowClose);
  EXPECT_EQ(model->user_data(), windows);
  EXPECT_EQ(model->when(), FL_WHEN_NEVER);

  // The placeholder is gone; the factory's view fills the window and has no label.
  ASSERT_EQ(model->children(), 1);
  EXPECT_EQ(model->child(0), windows->view);
  // The cast gives null for a view of another class, so this shows which class the factory made.
  EXPECT_NE(dynamic_cast<FigureView*>(windows->view), nullptr);
  EXPECT_EQ(model->resizable(), windows->view);
  ExpectRectangle(windows->view, 0, 0, 800, 600);
  EXPECT_EQ(windows->view->label(), nullptr);
  EXPECT_EQ(windows->view->children(), 0);
  EXPECT_TRUE(windows->view->shown());
}

// Only the fields that differ from entry to entry; the loop in the test checks the others against
// values common to all labelled or all closing entries.
struct MenuEntry {
  const char* label;
  int flags;
  Fl_Callback* callback;
};

TEST(ModelerWindows, MenuTableHasEveryEntryWithItsFlags) {
  // The order is that of the flat menu table. The null entries at 6, 15 and 18 close the File,
  // View and Animate submenus, and the one at 19 ends the table.
  const MenuEntry expected[20] = {
      {"File", FL_SUBMENU, nullptr},
      {"Save Raytracer File", 0, SaveRaytracerFile},
      {"Save Bitmap File", FL_MENU_DIVIDER, SaveBitmapFile},
      {"Open Position File", 0, LoadPositionFile},
      {"Save Position File", FL_MENU_DIVIDER, SavePositionFile},
      {"Exit", 0, OnExit},
      {nullptr, 0, nullptr},
      {"View", FL_SUBMENU, nullptr},
      {"Normal", FL_MENU_RADIO | FL_MENU_VALUE, OnDrawNormal},
      {"Flat Shaded", FL_MENU_RADIO, OnDrawFlatShaded},
      {"Wireframe", FL_MENU_RADIO | FL_MENU_DIVIDER, OnDrawWireframe},
      {"High Quality", FL_MENU_RADIO, OnQualityHigh},
      {"Medium Quality", FL_MENU_RADIO | FL_MENU_VALUE, OnQualityMedium},
      {"Low Quality", FL_MENU_RADIO, OnQualityLow},
      {"Poor Quality", FL_MENU_RADIO, OnQualityPoor},
      {nullptr, 0, nullptr},
      {"Animate", FL_SUBMENU, nullptr},
      {"Enable", FL_MENU_TOGGLE, OnAnimateEnable},
      {nullptr, 0, nullptr},
      {nullptr, 0, nullptr},
  };
  StartTestApplication();
  const Fl_Menu_Item* menu = TestWindows()->menuBar->menu();
  // The toolkit's size() counts the closing entries too, the last one included, hence 20 for 13
  // labelled commands and titles plus the rest.
  EXPECT_EQ(TestWindows()->menuBar->size(), 20);
  for (int i = 0; i < 20; i++) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const Fl_Menu_Item& item = menu[i];
    // Closing entries are zero in every field.
    const bool labelled = expected[i].label != nullptr;
    if (labelled) {
      ASSERT_NE(item.label(), nullptr);
      EXPECT_STREQ(item.label(), expected[i].label);
    } else {
      EXPECT_EQ(item.label(), nullptr);
    }
    // The flags hold the live on/off state as well as the kind of item, so this matches only while
    // Normal and Medium Quality are on and Enable is off.
    EXPECT_EQ(item.flags, expected[i].flags);
    EXPECT_EQ(item.callback(), expected[i].callback);
    EXPECT_EQ(item.shortcut(), 0);
    EXPECT_EQ(item.user_data(), nullptr);
    EXPECT_EQ(item.labeltype(), labelled ? FL_NORMAL_LABEL : 0);
    EXPECT_EQ(item.labelfont(), 0);
    EXPECT_EQ(item.labelsize(), labelled ? 14 : 0);
    EXPECT_EQ(item.labelcolor(), 0u);
  }
  // A pointer into the table itself, not a copy: an entry added before Enable moves it away from
  // index 17.
  EXPECT_EQ(enableItem, &modelerMenu[17]);
}

// Picks an item as a click on it would, by its path in the menu bar.
void Pick(const char* path) {
  Fl_Menu_Bar* bar = TestWindows()->menuBar;
  const Fl_Menu_Item* item = bar->find_item(path);
  // A failed assertion here returns from Pick only; the calling test goes on, with the failure
  // recorded.
  ASSERT_NE(item, nullptr) << path;
  // The toolkit first updates the radio or toggle state and then runs the callback, so a command
  // can read the new state from its item.
  bar->picked(item);
}

// The items of the View menu that are on, as a string of their labels.
std::string ViewItemsOn() {
  std::string on;
  // In the flat table the entry after the "View" title is the submenu's first item, and the null
  // label of its closing entry ends the walk before Animate.
  for (const Fl_Menu_Item* item = TestWindows()->menuBar->find_item("View") + 1; item->label();
       item++) {
    // Labels are joined in table order, so the draw mode comes before the quality, as in
    // "Wireframe, Poor Quality".
    if (item->value()) on += std::string(on.empty() ? "" : ", ") + item->label();
  }
  return on;
}

// The toolkit treats neighbouring radio items as one group up to a divider. The divider on
// Wireframe is therefore what keeps a quality pick from switching the draw mode off.
TEST(ModelerWindows, ViewRadioItemsFormTwoGroups) {
  StartTestApplication();
  ModelerView* view = TestWindows()->view;
  DrawSettings* settings = DrawSettings::Get();
  EXPECT_EQ(ViewItemsOn(), "Normal, Medium Quality");

  // Each row changes one group and expects the other as the row before left it, so the order
  // matters. The seven picks cover each View item once and end at the starting state.
  const struct {
    const char* path;
    const char* itemsOn;
    DrawMode mode;
    Quality quality;
  } picks[] = {
      {"View/Wireframe", "Wireframe, Medium Quality", Wireframe, Medium},
      {"View/Poor Quality", "Wireframe, Poor Quality", Wireframe, Poor},
      {"View/Flat Shaded", "Flat Shaded, Poor Quality", FlatShaded, Poor},
      {"View/High Quality", "Flat Shaded, High Quality", FlatShaded, High},
      {"View/Low Quality", "Flat Shaded, Low Quality", FlatShaded, Low},
      {"View/Normal", "Normal, Low Quality", Normal, Low},
      {"View/Medium Quality", "Normal, Medium Quality", Normal, Medium},
  };
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.path);
    // Clears the damage left by the previous pick, so that damage seen after this one comes from
    // its own command.
    DrawPending();
    ASSERT_EQ(view->damage(), 0);
    Pick(pick.path);
    EXPECT_EQ(ViewItemsOn(), pick.itemsOn);
    EXPECT_EQ(settings->drawMode, pick.mode);
    EXPECT_EQ(settings->quality, pick.quality);
    EXPECT_NE(view->damage(), 0);
  }

  // An item already on still runs its command.
  SelectDrawMode(Wireframe);
  // Normal is still marked in the menu while the settings say Wireframe, so the mode can return to
  // Normal only if the callback runs without a change of mark.
  Pick("View/Normal");
  EXPECT_EQ(settings->drawMode, Normal);
  EXPECT_EQ(ViewItemsOn(), "Normal, Medium Quality");
}

// Two picks take the toggle from off to on and back, and the application's flag must follow it
// both times.
TEST(ModelerWindows, EnableCopiesTheToggleIntoAnimating) {
  ModelerApplication* app = StartTestApplication();
  EXPECT_FALSE(app->animating);
  EXPECT_FALSE(enableItem->value());

  Pick("Animate/Enable");
  EXPECT_TRUE(enableItem->value());
  EXPECT_TRUE(app->animating);

  Pick("Animate/Enable");
  EXPECT_FALSE(enableItem->value());
  EXPECT_FALSE(app->animating);
}

// Sends a key press to a window the way the toolkit's X handler does.
void PressKey(Fl_Window* window, int key, const char* text) {
  // The toolkit's handlers read the key from these globals, not from arguments, so they must be
  // set before Fl::handle. A state of 0 means no modifier keys, and the length of 1 fits only
  // one-byte texts.
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = 1;
  Fl::handle(FL_KEYBOARD, window);
}

// Both requests reach the window's own callback, which must leave the window open; the toolkit's
// default callback would hide it. Exit comes last, since it takes away the windows the earlier
// checks need.
TEST(ModelerWindows, CloseRequestsAreIgnoredAndExitHidesBoth) {
  StartTestApplication();
  ModelerWindows* windows = TestWindows();

  for (Fl_Window* window : {windows->controlWindow, windows->modelWindow}) {
    // What the title bar's close button sends, then Escape.
    Fl::handle(FL_CLOSE, window);
    PressKey(window, FL_Escape, "\033");
  }
  // Lets the toolkit handle whatever the requests left pending before the windows are checked.
  Fl::check();
  EXPECT_TRUE(windows->controlWindow->shown());
  EXPECT_TRUE(windows->modelWindow->shown());

  Pick("File/Exit");
  EXPECT_FALSE(windows->controlWindow->shown());
  EXPECT_FALSE(windows->modelWindow->shown());
  // With no window shown the toolkit's event loop has nothing to wait for and ends, which is how
  // Exit finishes the program.
  EXPECT_EQ(Fl::first_window(), nullptr);
}

}  // namespace
