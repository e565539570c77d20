// Indices of the figure's controls, shared by the control table, the figure and the
// position files. The order is the order of the control list.
#pragma once

struct ControlSpec;

enum FigureControl : int {
  Animation = 0,
  NeckHeight = 1,
  NeckTwist = 2,
  TorsoTwist = 3,
  LeftUpperArmX = 4,
  LeftUpperArmY = 5,
  LeftLowerArmX = 6,
  RightUpperArmX = 7,
  RightUpperArmY = 8,
  RightLowerArmX = 9,
  LeftUpperLegX = 10,
  LeftLowerLegX = 11,
  RightUpperLegX = 12,
  RightLowerLegX = 13,
};

const int FigureControlCount = 14;

// Assigns the figure's fourteen control records. The labels of the sliders point into
// the table, so it must outlive the application's windows.
void FillFigureControls(ControlSpec table[FigureControlCount]);
