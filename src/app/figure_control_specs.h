// The figure's control table as the application takes it: one ControlSpec per control of
// figure/figure_control.h, in index order.
#pragma once

#include "figure/figure_control.h"

struct ControlSpec;

// Assigns the figure's fourteen control records. The labels of the sliders point into
// the table, so it must outlive the application's windows.
void FillFigureControls(ControlSpec table[FigureControlCount]);
