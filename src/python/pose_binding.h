// modeler.Pose: a pose as a Python value, its controls reached by the control list's labels
// or by index, its camera's numbers by name; compared, copied and pickled.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "figure/pose.h"

void BindPose(pybind11::module_& module);

// A path given as str or os.PathLike; TypeError for anything else.
std::string PathOf(const pybind11::object& path);

// The text of a number out of a pose's bounds, as --camera words it.
std::string NumberBeyondLimit(const std::string& what, double value);
