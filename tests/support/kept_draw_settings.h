// The process's one drawing record, kept and put back: a fixture that changes the colours,
// the draw mode or the quality gives them back when it ends, so that the next test in the
// same process starts from the record as the program starts with it.
#pragma once

#include "draw/draw_settings.h"

class KeptDrawSettings {
 public:
  KeptDrawSettings() : kept_(*DrawSettings::Get()) {}
  ~KeptDrawSettings() { *DrawSettings::Get() = kept_; }

 private:
  KeptDrawSettings(const KeptDrawSettings&) = delete;
  KeptDrawSettings& operator=(const KeptDrawSettings&) = delete;

  const DrawSettings kept_;
};
