/*
 * Pins the defaults of the single shared drawing record, so they hold only if nothing earlier in
 * the same process has changed a mode, quality or colour.
 */
#include "draw/draw_settings.h"

#include <gtest/gtest.h>

TEST(DrawSettings, FreshRecordDrawsNormallyAtMediumQualityWithGreyDiffuse) {
  const DrawSettings* settings = DrawSettings::Get();
  EXPECT_EQ(DrawSettings::Get(), settings);
  EXPECT_EQ(settings->rayFile, nullptr);
  EXPECT_EQ(settings->drawMode, Normal);
  EXPECT_EQ(settings->quality, Medium);
  const float ambient[4] = {0, 0, 0, 1};
  const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(settings->ambient[i], ambient[i]) << i;
    EXPECT_EQ(settings->diffuse[i], diffuse[i]) << i;
  }
}
