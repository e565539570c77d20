#include "app/control_spec.h"

#include <cstring>

namespace {

// Bounded copy that fills the rest of dest with zeros, cutting a longer name to 127
// characters so that it stays terminated.
void CopyName(char (&dest)[128], const char* source) {
  std::size_t length = 0;
  if (source) {
    while (length < sizeof dest - 1 && source[length])
      length++;
    std::memcpy(dest, source, length);
  }
  std::memset(dest + length, 0, sizeof dest - length);
}

}  // namespace

ControlSpec::ControlSpec() : minimum(0), maximum(1), step(0.1f), value(0) {
  name[0] = '\0';
}

ControlSpec::ControlSpec(const char* name_, float minimum_, float maximum_, float step_,
                         float value_)
    : minimum(minimum_), maximum(maximum_), step(step_), value(value_) {
  CopyName(name, name_);
}

ControlSpec::ControlSpec(const ControlSpec& other) {
  *this = other;
}

ControlSpec& ControlSpec::operator=(const ControlSpec& other) {
  if (this == &other)
    return *this;
  CopyName(name, other.name);
  minimum = other.minimum;
  maximum = other.maximum;
  step = other.step;
  value = other.value;
  return *this;
}
