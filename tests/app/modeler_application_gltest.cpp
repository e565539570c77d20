// The application's controls, timer and event loop, in the real windows.
#include "app/modeler_application.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/modeler_windows.h"
#include "support/gl_test_window.h"
#include "support/test_application.h"
#include "view/modeler_view.h"

namespace {

struct ControlRow {
  const char* name;
  float minimum, maximum, step, value;
};

const ControlRow Controls[14] = {
    {"Animation", 0, 1, 0.001f, 0},
    {"Neck Height", 0.25f, 4, 0.1f, 1},
    {"Neck Twist", -90, 90, 0.1f, 0},
    {"Torso Twist", -90, 90, 0.1f, 0},
    {"Left Upper Arm X-Rot", -90, 90, 0.1f, 0},
    {"Left Upper Arm Y-Rot", -90, 90, 0.1f, 0},
    {"Left Lower Arm X-Rot", 0, 90, 0.1f, 0},
    {"Right Upper Arm X-Rot", -90, 90, 0.1f, 0},
    {"Right Upper Arm Y-Rot", -90, 90, 0.1f, 0},
    {"Right Lower Arm X-Rot", 0, 90, 0.1f, 0},
    {"Left Upper Leg X-Rot", -90, 90, 0.1f, 0},
    {"Left Lower Leg X-Rot", 0, 90, 0.1f, 0},
    {"Right Upper Leg X-Rot", -90, 90, 0.1f, 0},
    {"Right Lower Leg X-Rot", 0, 90, 0.1f, 0},
};

TEST(ModelerApplication, EachControlHasAListLineAHiddenLabelAndAHiddenSlider) {
  ModelerApplication* app = StartTestApplication();
  ModelerWindows* windows = TestWindows();
  ASSERT_EQ(app->ControlCount(), 14u);
  EXPECT_FALSE(app->animating);
  ASSERT_EQ(windows->controlList->size(), 14);
  ASSERT_EQ(windows->sliderPack->children(), 28);
  Fl_Box defaultBox(0, 0, 10, 10);
  Fl_Value_Slider defaultSlider(0, 0, 10, 10);

  for (int i = 0; i < 14; i++) {
    const ControlRow& row = Controls[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(windows->controlList->text(i + 1), row.name);
    EXPECT_FALSE(windows->controlList->selected(i + 1));

    Fl_Box* label = app->labels[i];
    EXPECT_EQ(windows->sliderPack->child(2 * i), label);
    EXPECT_STREQ(label->label(), row.name);
    EXPECT_EQ(label->w(), 225);
    EXPECT_EQ(label->h(), 20);
    EXPECT_EQ(label->labelsize(), 10);
    EXPECT_EQ(label->box(), FL_FLAT_BOX);
    EXPECT_EQ(label->align(), defaultBox.align());
    EXPECT_FALSE(label->visible());

    Fl_Value_Slider* slider = app->sliders[i];
    EXPECT_EQ(windows->sliderPack->child(2 * i + 1), slider);
    EXPECT_EQ(slider->label(), nullptr);
    EXPECT_EQ(slider->w(), 225);
    EXPECT_EQ(slider->h(), 20);
    EXPECT_EQ(slider->type(), FL_HOR_SLIDER);
    EXPECT_EQ(slider->minimum(), static_cast<double>(row.minimum));
    EXPECT_EQ(slider->maximum(), static_cast<double>(row.maximum));
    EXPECT_NEAR(slider->step(), row.step, 1e-7);
    EXPECT_EQ(slider->value(), static_cast<double>(row.value));
    EXPECT_EQ(app->ControlValue(i), static_cast<double>(row.value));
    EXPECT_EQ(slider->callback(), ModelerApplication::OnSliderChanged);
    EXPECT_EQ(slider->user_data(), nullptr);
    // Left at the toolkit's defaults, so the view follows every step of a drag.
    EXPECT_EQ(slider->when(), defaultSlider.when());
    EXPECT_EQ(slider->textsize(), defaultSlider.textsize());
    EXPECT_FALSE(slider->visible());
  }
}

// Selects list lines as a click would and runs the list's callback, as the toolkit does
// after a click; then lets the window draw, which is when the pack lays out its children.
void SelectLines(std::initializer_list<int> lines, bool selected) {
  Fl_Browser* list = TestWindows()->controlList;
  for (int line : lines) {
    list->select(line, selected);
    list->do_callback();
  }
  DrawPending();
}

TEST(ModelerApplication, SelectedControlsStandInIndexOrder) {
  ModelerApplication* app = StartTestApplication();
  ModelerWindows* windows = TestWindows();
  const int top = windows->sliderPack->y();

  // "Neck Twist" first, then "Neck Height": the pack keeps index order.
  SelectLines({3, 2}, true);
  for (int i = 0; i < 14; i++) {
    const bool shown = i == 1 || i == 2;
    EXPECT_EQ(app->labels[i]->visible() != 0, shown) << i;
    EXPECT_EQ(app->sliders[i]->visible() != 0, shown) << i;
  }
  const Fl_Widget* stack[] = {app->labels[1], app->sliders[1], app->labels[2], app->sliders[2]};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(stack[k]->x(), 145) << k;
    EXPECT_EQ(stack[k]->y(), top + 20 * k) << k;
    EXPECT_EQ(stack[k]->w(), 225) << k;
  }

  // All fourteen pairs take 560 pixels, more than the scroll area shows.
  SelectLines({1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true);
  EXPECT_EQ(windows->sliderPack->h(), 560);
  EXPECT_TRUE(windows->sliderScroll->scrollbar.visible());
  EXPECT_EQ(app->sliders[13]->y(), top + 540);

  SelectLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, false);
  for (int i = 0; i < 14; i++) {
    EXPECT_FALSE(app->labels[i]->visible()) << i;
    EXPECT_FALSE(app->sliders[i]->visible()) << i;
  }
}

// How far down the slider column is scrolled.
int ScrolledTo() {
  return TestWindows()->sliderScroll->yposition();
}

TEST(ModelerApplication, HidingSlidersKeepsTheColumnScrolledWithinWhatIsShown) {
  ModelerApplication* app = StartTestApplication();
  ModelerWindows* windows = TestWindows();
  Fl_Scroll* scroll = windows->sliderScroll;
  const int all[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

  // All fourteen, scrolled to the bottom as the wheel or the scrollbar leaves them:
  // 560 - 300 = 260 pixels down.
  SelectLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true);
  scroll->scroll_to(0, 260);
  DrawPending();
  ASSERT_EQ(app->sliders[13]->y() + 20, scroll->y() + scroll->h());

  // One line alone: 40 pixels to show, so the column goes back to the top.
  for (int line : all) windows->controlList->select(line, line == 6);
  windows->controlList->do_callback();
  DrawPending();
  EXPECT_EQ(ScrolledTo(), 0);
  EXPECT_EQ(app->labels[5]->y(), scroll->y());

  // Thirteen from the bottom: the last slider stays at the bottom edge.
  SelectLines({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}, true);
  scroll->scroll_to(0, 260);
  SelectLines({1}, false);
  EXPECT_EQ(ScrolledTo(), 220);
  EXPECT_EQ(app->sliders[13]->y() + 20, scroll->y() + scroll->h());

  // Showing more never moves the column.
  SelectLines({1}, true);
  EXPECT_EQ(ScrolledTo(), 220);
  SelectLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, false);
  EXPECT_EQ(ScrolledTo(), 0);
}

int callbackRuns = 0;
void CountRun(Fl_Widget*, void*) {
  callbackRuns++;
}

TEST(ModelerApplication, SetValueStoresTheValueWithoutRunningTheCallback) {
  ModelerApplication* app = StartTestApplication();
  ModelerView* view = TestWindows()->view;
  Fl_Value_Slider* slider = app->sliders[2];

  // A drag on the slider runs its callback, which asks the view to redraw.
  DrawPending();
  ASSERT_EQ(view->damage(), 0);
  slider->value(30);
  slider->do_callback();
  EXPECT_EQ(app->ControlValue(2), 30.0);
  EXPECT_NE(view->damage(), 0);

  slider->callback(CountRun);
  DrawPending();
  // Out of range and off the step: stored as given, no callback, no view redraw.
  app->SetValue(2, 123.456789);
  EXPECT_EQ(app->ControlValue(2), 123.456789);
  EXPECT_EQ(slider->value(), 123.456789);
  EXPECT_EQ(callbackRuns, 0);
  EXPECT_EQ(view->damage(), 0);
  // The slider itself shows the new value.
  EXPECT_NE(slider->damage(), 0);
}

TEST(ModelerApplication, AnimationTickRearmsAndRedrawsOnlyWhileAnimating) {
  ModelerApplication* app = StartTestApplication();
  ModelerView* view = TestWindows()->view;

  for (bool animating : {false, true, false}) {
    SCOPED_TRACE(animating ? "animating" : "still");
    app->animating = animating;
    Fl::remove_timeout(ModelerApplication::AnimationTick);
    DrawPending();
    ASSERT_EQ(view->damage(), 0);
    ModelerApplication::AnimationTick(nullptr);
    EXPECT_TRUE(Fl::has_timeout(ModelerApplication::AnimationTick));
    EXPECT_EQ(view->damage() != 0, animating);
  }
  Fl::remove_timeout(ModelerApplication::AnimationTick);
}

// A view that counts its frames.
int frames = 0;
class CountingView : public ModelerView {
 public:
  CountingView(int x, int y, int w, int h, const char* label) : ModelerView(x, y, w, h, label) {}
  void draw() override {
    ModelerView::draw();
    frames++;
  }
};
ModelerView* MakeCountingView(int x, int y, int w, int h, const char* label) {
  return new CountingView(x, y, w, h, label);
}

struct LoopWatch {
  int framesAtStart;
  std::chrono::steady_clock::time_point deadline;
  bool sawTimer;
  bool exitedInTime;
};

// Inside the event loop: once animation has redrawn the view a few times, or the deadline
// has passed, picks File > Exit.
void WatchLoop(void* data) {
  LoopWatch* watch = static_cast<LoopWatch*>(data);
  watch->sawTimer = watch->sawTimer || Fl::has_timeout(ModelerApplication::AnimationTick);
  const bool animated = frames >= watch->framesAtStart + 3;
  if (animated || std::chrono::steady_clock::now() > watch->deadline) {
    watch->exitedInTime = animated;
    Fl_Menu_Bar* bar = TestWindows()->menuBar;
    bar->picked(bar->find_item("File/Exit"));
    return;
  }
  Fl::repeat_timeout(0.01, WatchLoop, data);
}

TEST(ModelerApplication, RunAnimatesUntilExitThenReturnsZero) {
  ModelerApplication* app = StartTestApplication(MakeCountingView);
  app->animating = true;
  LoopWatch watch = {frames, std::chrono::steady_clock::now() + std::chrono::seconds(60), false,
                     false};
  Fl::add_timeout(0.01, WatchLoop, &watch);

  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(watch.sawTimer);
  EXPECT_TRUE(watch.exitedInTime) << "the view was not redrawn while animating";
  EXPECT_FALSE(TestWindows()->controlWindow->shown());
  EXPECT_FALSE(TestWindows()->modelWindow->shown());
}

}  // namespace
