// The slider of one control: a value slider whose number box shows the value with as many
// decimals as the control's step has.
#pragma once

#include <FL/Fl_Value_Slider.H>

class ControlSlider : public Fl_Value_Slider {
 public:
  ControlSlider(int x, int y, int w, int h);

  // A step of 0.1 arrives widened from a float, as 0.10000000149011612; the toolkit would
  // show nine decimals for it, more than the number box can hold. Read back as a float it
  // is 0.1 again, which is what decides the decimals here.
  int format(char* buffer) override;
};

// The decimals a step needs once read as the float it came from: 1 for 0.1, 3 for 0.001,
// 0 for whole steps; -1 for a step of 0 or one too fine for nine decimals.
int StepDecimals(double step);
