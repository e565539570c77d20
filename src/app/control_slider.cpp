#include "app/control_slider.h"

#include <cstdio>
#include <cstdlib>

ControlSlider::ControlSlider(int x, int y, int w, int h) : Fl_Value_Slider(x, y, w, h) {}

int ControlSlider::format(char* buffer) {
  // The toolkit hands over a buffer of 128 bytes.
  const int decimals = StepDecimals(step());
  if (decimals < 0) return std::snprintf(buffer, 128, "%g", value());
  return std::snprintf(buffer, 128, "%.*f", decimals, value());
}

int StepDecimals(double step) {
  const float rounded = static_cast<float>(step);
  if (rounded == 0) return -1;
  // The fewest decimals that read back as the same float.
  for (int decimals = 0; decimals <= 9; decimals++) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(rounded));
    if (static_cast<float>(std::strtod(text, nullptr)) == rounded) return decimals;
  }
  return -1;
}
