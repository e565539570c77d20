// The figure's fourteen controls: their indices, shared by the control table, the figure,
// the pose and the position files, and the table itself. The order is the order of the
// control list.
#pragma once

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

// One control: its label, the range and step of its slider, and its value at start. Joint
// angles are degrees.
struct FigureControlRow {
  const char* name;
  float minimum;
  float maximum;
  float step;
  float value;
};

// Indexed by FigureControl.
extern const FigureControlRow FigureControls[FigureControlCount];
