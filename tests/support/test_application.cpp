/*
 * Starts the real application inside a test and drives its sliders. StartTestApplication has to
 * come first, since the other functions use the windows and sliders of the application it
 * initialized. A view that is never drawn is recorded as a test failure, yet the application is
 * still returned.
 */
#include "support/test_application.h"

#include <FL/Fl_Value_Slider.H>
#include <gtest/gtest.h>

#include "app/control_spec.h"
#include "app/figure_control_specs.h"
#include "app/figure_view.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "support/gl_test_window.h"
#include "view/modeler_view.h"

namespace {

// The slider labels point into the table, so it lives as long as the process.
ControlSpec table[FigureControlCount];

// FLTK sets valid() once a GL window has been drawn.
bool ViewDrawn(void* data) {
  return static_cast<ModelerView*>(data)->valid();
}

}  // namespace

ModelerApplication* StartTestApplication(ViewFactory factory) {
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
