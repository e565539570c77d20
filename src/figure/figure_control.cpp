#include "figure/figure_control.h"

// clang-format off
const FigureControlRow FigureControls[FigureControlCount] = {
    // name                     minimum  maximum  step    value
    {"Animation",               0,       1,       0.001f, 0},
    {"Neck Height",             0.25f,   4,       0.1f,   1},
    {"Neck Twist",              -90,     90,      0.1f,   0},
    {"Torso Twist",             -90,     90,      0.1f,   0},
    {"Left Upper Arm X-Rot",    -90,     90,      0.1f,   0},
    {"Left Upper Arm Y-Rot",    -90,     90,      0.1f,   0},
    {"Left Lower Arm X-Rot",    0,       90,      0.1f,   0},
    {"Right Upper Arm X-Rot",   -90,     90,      0.1f,   0},
    {"Right Upper Arm Y-Rot",   -90,     90,      0.1f,   0},
    {"Right Lower Arm X-Rot",   0,       90,      0.1f,   0},
    {"Left Upper Leg X-Rot",    -90,     90,      0.1f,   0},
    {"Left Lower Leg X-Rot",    0,       90,      0.1f,   0},
    {"Right Upper Leg X-Rot",   -90,     90,      0.1f,   0},
    {"Right Lower Leg X-Rot",   0,       90,      0.1f,   0},
};
// clang-format on
