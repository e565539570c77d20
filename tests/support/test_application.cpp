#include "support/test_application.h"

#include <FL/Fl.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <memory>

#include "app/control_spec.h"
#include "app/figure_control_specs.h"
#include "app/figure_view.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "support/gl_test_window.h"
#include "support/kept_draw_settings.h"
#include "view/modeler_view.h"

namespace {

// The slider labels point into the table, so it lives as long as the process.
ControlSpec table[FigureControlCount];

// FLTK sets valid() once a GL window has been drawn.
bool ViewDrawn(void* data) {
  return static_cast<ModelerView*>(data)->valid();
}

// The application and the drawing record live as long as the process, as in the program.
// When a test that started the application ends, what it changed is given back: every
// window it left open is closed, the animation timer stops, and the drawing record (colours,
// draw mode, quality) is as it was before, so that the next test in the same process starts
// as the first one did.
class GiveBackApplication : public testing::EmptyTestEventListener {
 public:
  void Keep() {
    if (!settings_) settings_ = std::make_unique<KeptDrawSettings>();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    if (!settings_) return;
    while (Fl_Window* window = Fl::first_window()) window->hide();
    Fl::remove_timeout(ModelerApplication::AnimationTick);
    ModelerApplication::Get()->animating = false;
    settings_.reset();
  }

 private:
  std::unique_ptr<KeptDrawSettings> settings_;
};

GiveBackApplication* giveBack = nullptr;

}  // namespace

ModelerApplication* StartTestApplication(ViewFactory factory) {
  if (!giveBack) {
    giveBack = new GiveBackApplication();
    testing::UnitTest::GetInstance()->listeners().Append(giveBack);
  }
  giveBack->Keep();
  FillFigureControls(table);
  ModelerApplication* app = ModelerApplication::Get();
  app->Initialize(factory ? factory : MakeFigureView, table, FigureControlCount);
  app->windows->Show();
  if (!WaitFor(ViewDrawn, app->windows->view))
    ADD_FAILURE() << "The model window's view was never drawn";
  return app;
}

ModelerWindows* TestWindows() {
  return ModelerApplication::Get()->windows;
}

void MoveSlider(int control, double value) {
  Fl_Value_Slider* slider = ModelerApplication::Get()->sliders[control];
  // Setting a value from code does not run the callback in FLTK.
  slider->value(value);
  slider->do_callback();
}
