// The animation cycle: the Animation control rewrites nine joints whenever it changes, and
// only then, inside a real draw of the figure in the running application.
#include <FL/Fl.H>
#include <FL/Fl_Value_Slider.H>
#include <gtest/gtest.h>

#include "app/figure_view.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "figure/figure_control.h"
#include "support/gl_test_window.h"
#include "support/test_application.h"

namespace {

// The nine joints the cycle writes, in the order it writes them.
const FigureControl Animated[9] = {RightLowerArmX, RightUpperArmX, TorsoTwist,
                                   LeftLowerArmX,  LeftUpperArmY,  LeftUpperLegX,
                                   LeftLowerLegX,  NeckTwist,      NeckHeight};
// The joints it leaves to the user.
const FigureControl HandOnly[4] = {LeftUpperArmX, RightUpperArmY, RightUpperLegX, RightLowerLegX};

double Value(int control) {
  return ModelerApplication::Get()->ControlValue(control);
}

// Lets the toolkit run the draws that the callbacks asked for.
void DrawRequested() {
  DrawPending();
}

int drawCount = 0;

// The figure, counting the draws the toolkit runs.
class CountingFigureView : public FigureView {
 public:
  using FigureView::FigureView;
  void draw() override {
    FigureView::draw();
    drawCount++;
  }
};

ModelerView* MakeCountingFigureView(int x, int y, int w, int h, const char* label) {
  return new CountingFigureView(x, y, w, h, label);
}

bool DrawnFiveMoreTimes(void* start) {
  return drawCount >= *static_cast<int*>(start) + 5;
}

TEST(AnimationCycle, WritesTheNineJointsForEachBranchAndLeavesTheOthers) {
  StartTestApplication();
  // Expected values in the order of Animated. The neck's two columns follow from 4 pi and
  // 6 pi built from single-precision pi; a double pi misses them by more than 1e-7.
  const struct {
    double t;
    double values[9];
  } rows[] = {
      {0.1, {36, 0, -9, 18, 0, 18, 0, 85.59508744, 3.618034089}},
      {0.2, {72, 0, -18, 36, 0, 36, 0, 52.90066761, 4.618033865}},
      {0.25, {90, 0, -22.5, 45, 0, 45, 0, -7.8680502e-06, 2.999999738}},
      {0.4, {90, 54, -36, 72, 0, 72, 0, -85.59508258, 2.38196641}},
      // NeckHeight 5 lies above its slider's maximum of 4 and is stored as it is.
      {0.5, {90, 90, -45, 90, 0, 90, 0, 1.57361004e-05, 5}},
      {0.6, {90, 90, -54, 90, 9, 90, 9, 85.5950923, 2.381965413}},
      {0.75, {90, 90, -67.5, 90, 22.5, 90, 22.5, -2.36041506e-05, 3.000000787}},
      {0.9, {36, 90, -81, 90, 36, 90, 36, -85.59507771, 3.618033091}},
      {1, {0, 90, -90, 90, 45, 90, 45, 3.14722008e-05, 1}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  int row = 0;
  for (const auto& expected : rows) {
    SCOPED_TRACE(testing::Message() << "t = " << expected.t);
    // Hand-set values first, which the cycle must replace or keep.
    for (FigureControl joint : Animated) MoveSlider(joint, 2.5);
    for (int i = 0; i < 4; i++) MoveSlider(HandOnly[i], 10 * i + row);

    MoveSlider(Animation, expected.t);
    DrawRequested();

    for (int i = 0; i < 9; i++) {
      EXPECT_NEAR(Value(Animated[i]), expected.values[i], 1e-7) << "joint " << Animated[i];
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(Value(HandOnly[i]), 10 * i + row);
    EXPECT_EQ(Value(Animation), expected.t);
    row++;
  }
}

TEST(AnimationCycle, HandMovedJointsSurviveRedrawsUntilAnimationChanges) {
  ModelerApplication* app = StartTestApplication(MakeCountingFigureView);
  ModelerView* view = TestWindows()->view;

  // Right after start Animation still holds the value the view was made with, so the
  // first draws leave every joint alone.
  MoveSlider(RightLowerArmX, 12.3);
  MoveSlider(NeckHeight, 2.2);
  MoveSlider(LeftUpperArmX, 15);
  const int before = drawCount;
  for (int i = 0; i < 5; i++) {
    view->redraw();
    DrawRequested();
  }
  ASSERT_EQ(drawCount, before + 5);
  EXPECT_EQ(Value(RightLowerArmX), 12.3);
  EXPECT_EQ(Value(NeckHeight), 2.2);

  // After the cycle has run once, joints moved by hand stay through the redraws that
  // Animate > Enable makes.
  MoveSlider(Animation, 0.3);
  DrawRequested();
  MoveSlider(RightLowerArmX, 12.3);
  MoveSlider(NeckHeight, 2.2);
  app->animating = true;
  Fl::add_timeout(0, ModelerApplication::AnimationTick);
  int start = drawCount;
  ASSERT_TRUE(WaitFor(DrawnFiveMoreTimes, &start));
  EXPECT_EQ(Value(RightLowerArmX), 12.3);
  EXPECT_EQ(Value(NeckHeight), 2.2);

  // A new Animation value overwrites the animated joints, hand-set or not, and only them.
  MoveSlider(Animation, 0.1);
  start = drawCount;
  ASSERT_TRUE(WaitFor(DrawnFiveMoreTimes, &start));
  EXPECT_EQ(Value(RightLowerArmX), 36);
  EXPECT_NEAR(Value(NeckHeight), 3.618034089, 1e-7);
  EXPECT_EQ(Value(LeftUpperArmX), 15);
  Fl::remove_timeout(ModelerApplication::AnimationTick);
}

TEST(AnimationCycle, ViewStartsFromTheAnimationValueItIsMadeWith) {
  ModelerApplication* app = StartTestApplication();
  app->SetValue(Animation, 0.4);
  Fl_Group::current(nullptr);
  FigureView view(0, 0, 100, 100, nullptr);
  EXPECT_EQ(view.lastAnimation, 0.4);
}

}  // namespace
