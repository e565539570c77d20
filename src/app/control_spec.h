// The description of one slider control: its label, range, step and starting value.
#pragma once

struct ControlSpec {
  // minimum 0, maximum 1, step 0.1, value 0 and an empty name; a table's records are
  // assigned complete records before use.
  ControlSpec();
  // The name is cut to 127 characters so that it always stays zero-terminated; a null
  // name is taken as empty.
  ControlSpec(const char* name, float minimum, float maximum, float step, float value);
  ControlSpec(const ControlSpec& other);
  ControlSpec& operator=(const ControlSpec& other);

  char name[128];
  float minimum;
  float maximum;
  float step;
  float value;
};
