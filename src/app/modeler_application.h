// The one process-wide object that joins the model to the user interface: it owns the
// windows, turns the control table into list lines and sliders, and runs the timer.
#pragma once

#include "app/control_spec.h"
#include "app/view_factory.h"

class Fl_Box;
class Fl_Value_Slider;
class Fl_Widget;
struct ModelerWindows;

class ModelerApplication {
 public:
  // The one instance, made on first use.
  static ModelerApplication* Get();
  // Frees the windows object and the two widget arrays; the windows and widgets themselves
  // live on until the process ends. Afterwards Get makes a fresh instance.
  ~ModelerApplication();

  // Builds the windows and one list line, label and slider per control. The label texts
  // point into specs, which must outlive the windows.
  void Initialize(ViewFactory factory, const ControlSpec* specs, int count);
  // Shows the windows, arms the animation timer and runs the event loop; returns the
  // loop's result, or -1 when Initialize has not run.
  int Run();

  // Control access for 0 <= i < ControlCount(). SetValue stores v unchanged (no clamping,
  // no snapping), runs no callback and asks for no view redraw.
  double ControlValue(int i);
  void SetValue(int i, double v);
  unsigned int ControlCount();
  void ShowSlider(int i);
  void HideSlider(int i);

  // Callback of every slider: asks the view to redraw.
  static void OnSliderChanged(Fl_Widget* widget, void* data);
  // Timer callback: redraws the view while animating and re-arms itself every 0.025 s.
  static void AnimationTick(void* data);

  ModelerWindows* windows;
  int controlCount;  // -1 until Initialize has run
  Fl_Box** labels;
  Fl_Value_Slider** sliders;
  bool animating;

 private:
  ModelerApplication();
  ModelerApplication(const ModelerApplication&) = delete;
  ModelerApplication& operator=(const ModelerApplication&) = delete;
};
