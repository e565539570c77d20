#include "app/control_slider.h"

#include <gtest/gtest.h>

#include <string>

TEST(ControlSlider, NumberBoxShowsTheDecimalsOfTheStepAsTheControlTableGivesIt) {
  struct Case {
    float step;  // as the control table holds it, widened on its way to the slider
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {0.1f, -37.3, "-37.3"},  // the joints: nine decimals would overflow the box
      {0.1f, 90, "90.0"},     {0.001f, 0.294, "0.294"},  // Animation
      {1, 12, "12"},          {0.25f, 0.5, "0.50"},
      {0, 1.5, "1.5"},  // no step: as short as the value allows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ControlSlider slider(0, 0, 225, 20);
    slider.step(static_cast<double>(c.step));
    slider.value(c.value);
    char buffer[128];
    slider.format(buffer);
    EXPECT_EQ(std::string(buffer), c.shown);
  }
}
