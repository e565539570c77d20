/*
 * Builds the user interface from the control table and then runs the event loop. Initialize must
 * come before Run and before any control access, since it makes the label and slider arrays that
 * those methods index. A moved slider or a timer tick only asks the view to redraw; the view then
 * reads the values back through ControlValue.
 */
#include "app/modeler_application.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>

#include <cstdio>

#include "app/control_slider.h"
#include "app/modeler_windows.h"
#include "view/modeler_view.h"

namespace {

// Set by Get and cleared by the destructor, so a later Get never returns the deleted object.
ModelerApplication* instance = nullptr;

// Gives at most 40 ticks a second.
const double TickSeconds = 0.025;

// The slider of one control, made in the toolkit group that is current, hidden.
Fl_Value_Slider* MakeControlSlider(const ControlSpec& spec, int width) {
  Fl_Value_Slider* slider = new ControlSlider(0, 0, width, 20);
  slider->type(FL_HOR_SLIDER);
  slider->minimum(spec.minimum);
  slider->maximum(spec.maximum);
  slider->step(static_cast<double>(spec.step));
  slider->value(spec.value);
  slider->hide();
  slider->callback(ModelerApplication::OnSliderChanged);
  return slider;
}

}  // namespace

ModelerApplication* ModelerApplication::Get() {
  if (!instance) instance = new ModelerApplication();
  return instance;
}

ModelerApplication::ModelerApplication()
    : windows(nullptr), controlCount(-1), labels(nullptr), sliders(nullptr), animating(false) {}

ModelerApplication::~ModelerApplication() {
  // The windows and their widgets are left to the end of the process, which follows.
  delete windows;
  delete[] labels;
  delete[] sliders;
  if (instance == this) instance = nullptr;
}

void ModelerApplication::Initialize(ViewFactory factory, const ControlSpec* specs, int count) {
  animating = false;
  controlCount = count;
  windows = new ModelerWindows();
  labels = new Fl_Box*[count];
  sliders = new Fl_Value_Slider*[count];

  const int width = windows->sliderPack->w();
  // While the pack is current, each new label and slider becomes its child. Adding them in pairs
  // puts a label directly above its slider.
  windows->sliderPack->begin();
  for (int i = 0; i < controlCount; i++) {
    // Browser lines count from 1, so control i is line i + 1.
    windows->controlList->add(specs[i].name);

    Fl_Box* label = new Fl_Box(0, 0, width, 20, specs[i].name);
    label->labelsize(10);
    label->hide();
    label->box(FL_FLAT_BOX);
    labels[i] = label;

    sliders[i] = MakeControlSlider(specs[i], width);
  }
  windows->sliderPack->end();

  ModelerView* placeholder = windows->view;
  if (placeholder) {
    windows->modelWindow->remove(placeholder);
    delete placeholder;
  }

  windows->modelWindow->begin();
  // The sliders must exist by now, because FigureView's constructor reads the Animation control.
  windows->view = factory(0, 0, windows->modelWindow->w(), windows->modelWindow->h(), nullptr);
  // The window's resizable was the placeholder deleted above, so it has to be pointed at the new
  // view.
  windows->modelWindow->resizable(windows->view);
  windows->modelWindow->end();
}

int ModelerApplication::Run() {
  if (controlCount == -1) {
    std::fprintf(stderr, "ERROR: ModelerApplication must be initialized before Run()!\n");
    return -1;
  }
  Fl::visual(FL_DOUBLE);
  windows->Show();
  Fl::add_timeout(0, AnimationTick);
  // The loop ends once no window is shown, which is what File > Exit brings about.
  return Fl::run();
}

double ModelerApplication::ControlValue(int i) {
  return sliders[i]->value();
}

void ModelerApplication::SetValue(int i, double v) {
  sliders[i]->value(v);
}

unsigned int ModelerApplication::ControlCount() {
  return controlCount;
}

void ModelerApplication::ShowSlider(int i) {
  // Change both widgets before KeepSlidersInView, which measures only the visible ones.
  labels[i]->show();
  sliders[i]->show();
  windows->KeepSlidersInView();
  windows->controlWindow->redraw();
}

void ModelerApplication::HideSlider(int i) {
  labels[i]->hide();
  sliders[i]->hide();
  windows->KeepSlidersInView();
  windows->controlWindow->redraw();
}

void ModelerApplication::OnSliderChanged(Fl_Widget*, void*) {
  Get()->windows->view->redraw();
}

void ModelerApplication::AnimationTick(void*) {
  ModelerApplication* app = Get();
  // The timer runs even while animation is off, so setting the flag is enough to start it.
  if (app->animating) app->windows->view->redraw();
  Fl::add_timeout(TickSeconds, AnimationTick);
}
