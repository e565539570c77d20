// modeler.Pose: a pose as a Python value, its controls reached by the control list's labels
// or by index, its camera's numbers by name; compared, copied and pickled.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "figure/pose.h"

void BindPose(pybind11::module_& module);

// The text of a number out of a pose's bounds, as --camera words it.
std::string NumberBeyondLimit(const std::string& what, double value);
